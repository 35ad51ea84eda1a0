// Text through fontconfig and FreeType.

#include "Text.h"

#include "platform/Exception.h"
#include "platform/fontconfig/FontLoader.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <utility>

namespace {

FT_Library Library() {
  // Started at the first call; if that throws, the next call tries again.
  static FT_Library Lib = [] {
    FT_Library L = nullptr;
    if (FT_Init_FreeType(&L) != 0)
      throw Exception("FreeType cannot start");
    return L;
  }();
  return Lib;
}

// The face fontconfig picks for a family and weight, loaded once and kept.
FT_Face FaceFor(const std::string &Family, bool Bold) {
  static std::map<std::pair<std::string, bool>, FT_Face> Faces;
  const auto Key = std::make_pair(Family, Bold);
  if (const auto Found = Faces.find(Key); Found != Faces.end())
    return Found->second;
  WaitForFonts(); // fontconfig is the loader thread's until it is done
  FcPattern *Pattern = FcPatternCreate();
  FcPatternAddString(Pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(Family.c_str()));
  FcPatternAddInteger(Pattern, FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  // Both substitutions must precede the match: the first applies the configuration's rules, the
  // second fills in what the pattern leaves unset.
  FcConfigSubstitute(nullptr, Pattern, FcMatchPattern);
  FcDefaultSubstitute(Pattern);
  FcResult Result = FcResultNoMatch;
  FcPattern *Match = FcFontMatch(nullptr, Pattern, &Result);
  FcPatternDestroy(Pattern);
  FcChar8 *File = nullptr;
  int Index = 0;
  FT_Face Face = nullptr;
  // File points into Match, so Match is destroyed only after FreeType has opened the face.
  if (Match && FcPatternGetString(Match, FC_FILE, 0, &File) == FcResultMatch) {
    FcPatternGetInteger(Match, FC_INDEX, 0, &Index);
    if (FT_New_Face(Library(), reinterpret_cast<const char *>(File), Index, &Face) != 0)
      Face = nullptr;
  }
  if (Match)
    FcPatternDestroy(Match);
  // A failure is not kept in Faces, so a later call searches again.
  if (!Face)
    throw Exception("No font for " + Family);
  Faces.emplace(Key, Face);
  return Face;
}

// Styles that differ only in height share one face, so the size is set again before each use.
FT_Face Sized(const TTextStyle &Style) {
  FT_Face Face = FaceFor(Style.Face, Style.Bold);
  FT_Set_Pixel_Sizes(Face, 0, static_cast<FT_UInt>(std::max(1, Style.PixelHeight)));
  return Face;
}

// Blends one 8-bit channel, rounding to nearest: from 192 to 0 at coverage 128 gives (192 * 127 +
// 0 + 127) / 255 = 96. Coverage 0 keeps From, 255 gives To.
std::uint8_t Mix(std::uint32_t From, std::uint32_t To, int Shift, unsigned Coverage) {
  const unsigned A = (From >> Shift) & 0xFF, B = (To >> Shift) & 0xFF;
  return static_cast<std::uint8_t>((A * (255 - Coverage) + B * Coverage + 127) / 255);
}

} // namespace

TTextExtent MeasureText(const TTextStyle &Style, const std::string &Text) {
  FT_Face Face = Sized(Style);
  TTextExtent Extent;
  // FreeType's metrics are in 64ths of a pixel, and adding 63 rounds up: 833 becomes 14. The
  // descender is negative below the baseline, hence the sign change.
  Extent.Ascent = static_cast<int>((Face->size->metrics.ascender + 63) >> 6);
  Extent.Descent = static_cast<int>((-Face->size->metrics.descender + 63) >> 6);
  long Advance = 0;
  for (const unsigned char C : Text)
    if (FT_Load_Char(Face, C, FT_LOAD_DEFAULT) == 0)
      Advance += Face->glyph->advance.x;
  // The advances are summed in 64ths and rounded once, to the nearest pixel, so rounding errors do
  // not add up.
  Extent.Width = static_cast<int>((Advance + 32) >> 6);
  return Extent;
}

void DrawText(TWindow &Window, const TTextStyle &Style, const std::string &Text, int X, int Baseline,
              std::uint32_t Colour, const TArea &Clip) {
  FT_Face Face = Sized(Style);
  long PenX = long(X) << 6;
  for (const unsigned char C : Text) {
    if (FT_Load_Char(Face, C, FT_LOAD_RENDER) != 0)
      continue;
    const FT_GlyphSlot G = Face->glyph;
    // bitmap_top counts upwards from the baseline while rows count downwards: baseline 20 and
    // bitmap_top 12 start at row 8.
    const int Left = static_cast<int>((PenX + 32) >> 6) + G->bitmap_left, Top = Baseline - G->bitmap_top;
    for (unsigned Row = 0; Row < G->bitmap.rows; ++Row)
      for (unsigned Column = 0; Column < G->bitmap.width; ++Column) {
        const int Px = Left + int(Column), Py = Top + int(Row);
        // Rows are pitch bytes apart, which may be more than the width.
        const unsigned Coverage = G->bitmap.buffer[Row * G->bitmap.pitch + Column];
        // Clip may reach past the image, so the window's own bounds are tested too.
        if (!Coverage || !Clip.Contains(Px, Py) || Px >= Window.Width() || Py >= Window.Height() || Px < 0 ||
            Py < 0)
          continue;
        std::uint32_t &P = Window.Pixel(Px, Py);
        // Blending starts from the pixel already there, so drawing the same text twice thickens
        // its soft edges.
        P = DevicePixel(Mix(P, Colour, 16, Coverage), Mix(P, Colour, 8, Coverage), Mix(P, Colour, 0, Coverage));
      }
    PenX += G->advance.x;
  }
}
