#include "Fonts.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xft/Xft.h>

#include <fontconfig/fontconfig.h>

#include <deque>
#include <string>

Fl_Font FontNamed(const char *Name, bool Bold) {
  // FLTK keeps the name's pointer, so the names live as long as the process.
  // A leading 'B' asks FLTK's font layer for the bold weight of the face.
  static std::deque<std::string> Names;
  std::string Wanted(1, Bold ? 'B' : ' ');
  Wanted += Name;
  for (std::size_t I = 0; I < Names.size(); ++I)
    if (Names[I] == Wanted)
      return static_cast<Fl_Font>(FL_FREE_FONT + I);
  Names.push_back(Wanted);
  const auto Font = static_cast<Fl_Font>(FL_FREE_FONT + Names.size() - 1);
  Fl::set_font(Font, Names.back().c_str());
  return Font;
}

void SuitTextToScreen() {
  // On a screen of indexed colours (8-bit PseudoColor and the like) the
  // Render extension blends text into a box of wrong colours around the
  // glyphs, and the captions cannot be read. Drawn with the core protocol,
  // glyphs take the text's own colour and nothing else changes.
  if (fl_visual->c_class == TrueColor || fl_visual->c_class == DirectColor)
    return;
  WaitForFonts(); // fontconfig is the loader thread's until it is done
  FcPattern *Defaults = FcPatternCreate();
  FcPatternAddBool(Defaults, XFT_RENDER, FcFalse);
  XftDefaultSet(fl_display, Defaults); // takes the pattern
}
