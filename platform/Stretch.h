#pragma once
// Stretching a picture by dropping or repeating whole rows and columns, with
// no smoothing, and what a picture control shows where its picture does not
// reach: the same pixels on every window system. Each window system only
// turns the pixels into its own layout and sends them.

#include "TArea.h"
#include "TColor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The source row (or column) that target row (or column) Target shows when
// Source rows are stretched over Targets rows. 0 <= Target < Targets.
inline int StretchedFrom(int Target, int Source, int Targets) {
  return static_cast<int>(std::int64_t(Target) * Source / Targets);
}

// A decoded picture: Height rows of Width RGB triples at Rgb; Rgb null when
// there is none to show.
struct TPictureRows {
  const std::uint8_t *Rgb = nullptr;
  int Width = 0, Height = 0;
};

// The pixels of part of a picture control Width x Height. Stretched, the
// picture covers the control; unstretched it lies at its own size in the top
// left corner. Where the picture does not reach (unstretched and smaller
// than the control), and everywhere when there is no picture, the control
// shows Background, the form's colour, as a window shows its client area
// where nothing is painted.
//
// The columns' sources are worked out once, as it is made, for all the rows
// filled later.
class TStretchedPicture {
public:
  // Clip: the part to fill, in the control's own coordinates; what lies
  // outside the control is dropped from it (Clip() says what is left).
  TStretchedPicture(const TPictureRows &Picture, int Width, int Height, bool Stretch, const TArea &Clip,
                    TColor Background)
      : Picture(Picture.Rgb ? Picture : TPictureRows{}), FClip(Intersection(Clip, {0, 0, Width, Height})),
        Background(Background) {
    const bool Shown = this->Picture.Rgb != nullptr;
    const int Tw = !Shown ? 0 : Stretch ? Width : this->Picture.Width;
    Th = !Shown ? 0 : Stretch ? Height : this->Picture.Height;
    for (int X = FClip.Left; X < FClip.Left + std::min(FClip.Width, Tw - FClip.Left); ++X)
      Columns.push_back(std::size_t(StretchedFrom(X, this->Picture.Width, Tw)) * 3);
  }

  // The part filled: within the control, empty when nothing of it is.
  const TArea &Clip() const { return FClip; }

  // Fills Rows rows of the clip from its row First (0: the clip's top), each
  // Clip().Width pixels at Out, the next row Stride pixels further on. Device
  // turns 8-bit red, green and blue into the window system's pixel.
  template <class TDevice>
  void Fill(int First, int Rows, TDevice Device, std::uint32_t *Out, std::size_t Stride) const {
    const std::uint32_t Past = Device(RedOf(Background), GreenOf(Background), BlueOf(Background));
    for (int R = 0; R < Rows; ++R, Out += Stride) {
      const int Row = FClip.Top + First + R;
      std::uint32_t *At = Out;
      if (Row < Th) {
        const std::uint8_t *Line =
            Picture.Rgb + std::size_t(StretchedFrom(Row, Picture.Height, Th)) * std::size_t(Picture.Width) * 3;
        for (const std::size_t Column : Columns) {
          const std::uint8_t *P = Line + Column;
          *At++ = Device(P[0], P[1], P[2]);
        }
      }
      std::fill(At, Out + FClip.Width, Past);
    }
  }

private:
  TPictureRows Picture;
  TArea FClip;
  TColor Background;
  int Th = 0; // the rows the picture covers
  // The byte offset in a source row of each of the clip's columns the
  // picture covers, from its left; those past it show Background.
  std::vector<std::size_t> Columns;
};
