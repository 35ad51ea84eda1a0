// The rasteriser: which pixels a line writes, in which order, in which colour,
// and where it leaves the dash mask.

#include "DrawingFixture.h"

#include "render/DashState.h"
#include "render/PatternLine.h"

#include <cstdint>
#include <vector>

namespace {

struct TShapeCase {
  const char *Name;
  TPoint From, To;
  std::vector<TPoint> Expected;
};

// One case per octant, both axes' ties, and the straight and diagonal lines.
const TShapeCase ShapeCases[] = {
    {"ShallowRightDownTiesStepMinor", {0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
    {"ShallowRightUp", {0, 0}, {4, -2}, {{0, 0}, {1, -1}, {2, -1}, {3, -2}, {4, -2}}},
    {"ShallowLeftDown", {0, 0}, {-4, 2}, {{0, 0}, {-1, 1}, {-2, 1}, {-3, 2}, {-4, 2}}},
    {"ShallowLeftUp", {0, 0}, {-4, -2}, {{0, 0}, {-1, -1}, {-2, -1}, {-3, -2}, {-4, -2}}},
    {"SteepDownRight", {0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
    {"SteepDownLeft", {0, 0}, {-2, 5}, {{0, 0}, {0, 1}, {-1, 2}, {-1, 3}, {-2, 4}, {-2, 5}}},
    {"SteepUpRight", {0, 0}, {2, -5}, {{0, 0}, {0, -1}, {1, -2}, {1, -3}, {2, -4}, {2, -5}}},
    {"SteepUpLeft", {0, 0}, {-2, -5}, {{0, 0}, {0, -1}, {-1, -2}, {-1, -3}, {-2, -4}, {-2, -5}}},
    // Reversing a line is not mirroring it: ties step the minor axis first
    // from whichever end the line starts.
    {"ReversedIsNotMirrored", {4, 2}, {0, 0}, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
    {"DiagonalStepsBoth", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {"DiagonalBackwards", {3, 3}, {0, 0}, {{3, 3}, {2, 2}, {1, 1}, {0, 0}}},
    {"VerticalDown", {5, 0}, {5, 3}, {{5, 0}, {5, 1}, {5, 2}, {5, 3}}},
    {"VerticalUp", {5, 3}, {5, 0}, {{5, 3}, {5, 2}, {5, 1}, {5, 0}}},
    {"HorizontalRight", {-1, 7}, {2, 7}, {{-1, 7}, {0, 7}, {1, 7}, {2, 7}}},
    {"HorizontalLeft", {2, 7}, {-1, 7}, {{2, 7}, {1, 7}, {0, 7}, {-1, 7}}},
    {"SinglePoint", {3, 3}, {3, 3}, {{3, 3}}},
};

// Named in test listings by the case's name instead of its bytes.
void PrintTo(const TShapeCase &C, std::ostream *Out) { *Out << C.Name; }

class TShapeTest : public TDrawingTest, public ::testing::WithParamInterface<TShapeCase> {};

TEST_P(TShapeTest, WritesExactlyThesePixelsInOrder) {
  const TShapeCase &C = GetParam();
  DrawPatternLine(Canvas, C.From.X, C.From.Y, C.To.X, C.To.Y);
  EXPECT_EQ(Positions(Canvas.Writes), C.Expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, TShapeTest, ::testing::ValuesIn(ShapeCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

struct TColourCase {
  const char *Name;
  TPoint From, To;
  int Phase;
  const char *Expected;       // 'R' on, 'W' off, in drawing order
  std::uint32_t MaskAfter;
};

const TColourCase ColourCases[] = {
    {"PhaseZeroTie", {0, 0}, {4, 2}, 0, "RRRRR", 0x04000000},
    {"Phase31WrapsToBit31", {0, 0}, {3, 3}, 31, "WRRR", 0x10000000},
    {"Phase8StartsOff", {0, 0}, {17, 0}, 8, "WWWWWWWWRRRRRRRRWW", 0x00000020},
    {"FortyPixelsWrapTheMask", {0, 0}, {39, 0}, 0,
     "RRRRRRRRWWWWWWWWRRRRRRRRWWWWWWWWRRRRRRRR", 0x00800000},
    {"Phase32ActsAsZero", {0, 0}, {9, 0}, 32, "RRRRRRRRWW", 0x00200000},
    {"Phase40ActsAsZero", {0, 0}, {9, 0}, 40, "RRRRRRRRWW", 0x00200000},
    {"NegativePhaseActsAsZero", {0, 0}, {9, 0}, -1, "RRRRRRRRWW", 0x00200000},
    // One point is drawn on whatever the bit (bit 0 is off) and uses no bit.
    {"SinglePointIsOnAndKeepsMask", {3, 3}, {3, 3}, 31, "R", 0x00000001},
    {"SinglePointAtAnOffBit", {3, 3}, {3, 3}, 8, "R", 0x00800000},
};

void PrintTo(const TColourCase &C, std::ostream *Out) { *Out << C.Name; }

class TColourTest : public TDrawingTest, public ::testing::WithParamInterface<TColourCase> {};

TEST_P(TColourTest, ColoursFollowThePatternFromThePhase) {
  const TColourCase &C = GetParam();
  SetDashPhase(C.Phase);
  DrawPatternLine(Canvas, C.From.X, C.From.Y, C.To.X, C.To.Y);
  EXPECT_EQ(Colours(Canvas.Writes), C.Expected);
  EXPECT_EQ(DashMask, C.MaskAfter);
}

INSTANTIATE_TEST_SUITE_P(Lines, TColourTest, ::testing::ValuesIn(ColourCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(TDrawingTest, PhaseSelectsBit31MinusPhase) {
  for (int Phase = 0; Phase <= 31; ++Phase) {
    SetDashPhase(Phase);
    EXPECT_EQ(DashMask, 0x80000000u >> Phase) << "phase " << Phase;
  }
}

TEST_F(TDrawingTest, PatternRunsOnFromLineToLine) {
  // A closed path with a one-point line in the middle: the k-th pixel of the
  // path (one-point lines not counted) is on exactly when (p + k) mod 16 < 8.
  const TPoint Path[] = {{0, 0}, {13, 4}, {13, 4}, {2, 30}, {-7, 30}, {-7, -3}, {0, 0}};
  for (int Phase : {0, 5, 13, 31}) {
    SetDashPhase(Phase);
    Canvas.Writes.clear();
    std::string Counted;
    for (std::size_t I = 0; I + 1 < std::size(Path); ++I) {
      const std::size_t Before = Canvas.Writes.size();
      DrawPatternLine(Canvas, Path[I].X, Path[I].Y, Path[I + 1].X, Path[I + 1].Y);
      if (Path[I] == Path[I + 1])
        EXPECT_EQ(Colours({Canvas.Writes.begin() + Before, Canvas.Writes.end()}), "R");
      else
        Counted += Colours({Canvas.Writes.begin() + Before, Canvas.Writes.end()});
    }
    EXPECT_EQ(Counted, DashColours(Phase, static_cast<int>(Counted.size()))) << "phase " << Phase;
  }
}

TEST_F(TDrawingTest, LineLengthIsTheLongerExtentPlusOne) {
  // One pixel on each row (steep) or column (shallow) the line spans, both
  // ends included, counted here by hand.
  const struct {
    TPoint From, To;
    std::size_t Pixels;
  } Lines[] = {
      {{10, 10}, {300, 400}, 391},   // rows 10 to 400: the "One Step" line
      {{445, 194}, {392, 321}, 128}, // rows 194 to 321, drawn leftwards: an octagon side
      {{-3, 8}, {1000, -2}, 1004},   // columns -3 to 1000, upwards
  };
  for (const auto &L : Lines) {
    SCOPED_TRACE(::testing::PrintToString(L.From) + " to " + ::testing::PrintToString(L.To));
    Canvas.Writes.clear();
    DrawPatternLine(Canvas, L.From.X, L.From.Y, L.To.X, L.To.Y);
    ASSERT_EQ(Canvas.Writes.size(), L.Pixels);
    EXPECT_EQ(Positions(Canvas.Writes).front(), L.From);
    EXPECT_EQ(Positions(Canvas.Writes).back(), L.To);
  }
}

} // namespace
