// The rasteriser against a slow model that is correct by construction
// (PatternLineModel.h).

#include "DrawingFixture.h"
#include "PatternLineModel.h"

#include "render/DashState.h"
#include "render/PatternLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>

namespace {

TEST_F(TDrawingTest, MatchesTheModelOnRandomLinesDrawnBackToBack) {
  // GoogleTest's seed, new every run: --gtest_random_seed=N draws the same again.
  const int Seed = ::testing::UnitTest::GetInstance()->random_seed();
  SCOPED_TRACE("seed " + std::to_string(Seed) + " (--gtest_random_seed=" + std::to_string(Seed) +
               " draws the same)");
  std::mt19937 Random(static_cast<std::mt19937::result_type>(Seed));
  std::uniform_int_distribution<int> Coordinate(-3000, 3000), Small(-6, 6), Phase(0, 31), Count(1, 8);

  for (int Figure = 0; Figure < 300; ++Figure) {
    const int P = Phase(Random);
    SetDashPhase(P);
    TPatternLineModel Model{31 - P};
    std::vector<TPixelWrite> Expected;
    Canvas.Writes.clear();
    // Mostly long lines, some short ones where ties and octant edges are dense;
    // each line starts where the last one ended, as in a figure.
    const bool Short = Figure % 3 == 0;
    int X = Coordinate(Random), Y = Coordinate(Random);
    for (int L = Count(Random); L > 0; --L) {
      const int X2 = Short ? X + Small(Random) : Coordinate(Random);
      const int Y2 = Short ? Y + Small(Random) : Coordinate(Random);
      DrawPatternLine(Canvas, X, Y, X2, Y2);
      Model.Line(Expected, X, Y, X2, Y2);
      X = X2;
      Y = Y2;
    }
    const auto [Got, Want] = std::mismatch(Canvas.Writes.begin(), Canvas.Writes.end(),
                                           Expected.begin(), Expected.end());
    ASSERT_TRUE(Got == Canvas.Writes.end() && Want == Expected.end())
        << "figure " << Figure << ", write " << (Got - Canvas.Writes.begin()) << " of "
        << Canvas.Writes.size() << " (model: " << Expected.size() << "): "
        << (Got == Canvas.Writes.end() ? std::string("none") : ::testing::PrintToString(*Got))
        << " where the model has "
        << (Want == Expected.end() ? std::string("none") : ::testing::PrintToString(*Want));
    ASSERT_EQ(DashMask, 1u << Model.Bit) << "figure " << Figure;
  }
}

} // namespace
