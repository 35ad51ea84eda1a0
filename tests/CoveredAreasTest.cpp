// Where the form's canvas leaves its pixels alone: on its buttons, edges
// included, and nowhere else, not even between two buttons.

#include "platform/TCoveredAreas.h"

#include <gtest/gtest.h>

namespace {

TEST(CoveredAreasTest, CoversTheButtonsAndNothingBetweenThem) {
  // Two buttons side by side with a gap, and one of no size.
  TCoveredAreas Covered;
  Covered.Add({10, 400, 80, 25});
  Covered.Add({0, 0, 0, 0});
  Covered.Add({200, 410, 60, 25});
  const struct {
    int X, Y;
    bool Expected;
    const char *Where;
  } Points[] = {
      {10, 400, true, "the first button's top left pixel"},
      {89, 424, true, "its bottom right pixel"},
      {90, 410, false, "just right of it"},
      {9, 410, false, "just left of it"},
      {50, 399, false, "just above it"},
      {50, 425, false, "just below it"},
      {150, 412, false, "between the buttons, inside the box round both"},
      {200, 430, true, "the second button, below the first's bottom"},
      {100, 402, false, "right of the first, above the second"},
      {259, 434, true, "the second button's bottom right pixel"},
      {0, 0, false, "where the button of no size is"},
  };
  for (const auto &P : Points)
    EXPECT_EQ(Covered.Contains(P.X, P.Y), P.Expected) << P.Where << " (" << P.X << ", " << P.Y << ")";

  Covered.Clear();
  EXPECT_FALSE(Covered.Contains(10, 400)) << "cleared, nothing is covered";
}

} // namespace
