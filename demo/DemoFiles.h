#pragma once
// What the demo driver leaves in its folder, for script/run to turn into
// pictures and for the demo's test to check: one PPM per frame, numbered from
// 00 so that they sort in order, and the buttons' places, whose faces the
// drawing code does not decide.

#include "ExpectedPictures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline std::filesystem::path FrameFile(const std::filesystem::path &Folder, int Frame) {
  char Name[32];
  std::snprintf(Name, sizeof Name, "frame-%02d.ppm", Frame);
  return Folder / Name;
}

inline std::filesystem::path ButtonsFile(const std::filesystem::path &Folder) {
  return Folder / "buttons.txt";
}

// One line per button: left, top, width, height in the frame's coordinates.
inline void WriteButtons(const std::filesystem::path &File, const std::vector<TRect> &Buttons) {
  std::ofstream Out(File);
  for (const TRect &B : Buttons)
    Out << B.Left << ' ' << B.Top << ' ' << B.Width << ' ' << B.Height << '\n';
}

inline std::vector<TRect> ReadButtons(const std::filesystem::path &File) {
  std::ifstream In(File);
  std::vector<TRect> Buttons;
  for (TRect B; In >> B.Left >> B.Top >> B.Width >> B.Height;)
    Buttons.push_back(B);
  return Buttons;
}
