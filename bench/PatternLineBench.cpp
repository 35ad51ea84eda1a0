// How fast the rasteriser writes pixels, against the cost of the writes alone.
//
// Both benchmarks write the same number of pixels into the same in-memory
// canvas through the same pixel write; the baseline only stores, so the ratio
// printed at the end is what the line walk and the dash pattern add.

#include "MemoryCanvas.h"

#include "render/DashState.h"
#include "render/PatternLine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

constexpr int CanvasSize = 512;

struct TLine {
  int X1, Y1, X2, Y2;
};

// The program's own lines, every octant, both axes: the "One Step" line and
// a ring of lines through (256, 256).
constexpr TLine Lines[] = {
    {10, 10, 300, 400},   {445, 194, 392, 321}, {392, 321, 265, 374}, {265, 374, 137, 321},
    {137, 321, 85, 193},  {85, 193, 137, 66},   {137, 66, 265, 14},   {265, 14, 392, 66},
    {392, 66, 445, 194},  {130, 250, 130, 280}, {130, 280, 400, 280}, {400, 280, 400, 250},
    {256, 256, 500, 300}, {256, 256, 10, 200},  {256, 256, 300, 10},  {256, 256, 200, 500},
};

int PixelsPerPass() {
  int Pixels = 0;
  for (const TLine &L : Lines)
    Pixels += std::max(std::abs(L.X2 - L.X1), std::abs(L.Y2 - L.Y1)) + 1;
  return Pixels;
}

void BM_DrawPatternLine(benchmark::State &State) {
  TMemoryCanvas Canvas(CanvasSize, CanvasSize);
  TCanvas &Target = Canvas;
  for (auto _ : State) {
    SetDashPhase(0);
    for (const TLine &L : Lines)
      DrawPatternLine(Target, L.X1, L.Y1, L.X2, L.Y2);
    benchmark::DoNotOptimize(Canvas.Bits.data());
    benchmark::ClobberMemory();
  }
  State.counters["pixels"] = PixelsPerPass();
}

void BM_StoreOnly(benchmark::State &State) {
  TMemoryCanvas Canvas(CanvasSize, CanvasSize);
  TCanvas &Target = Canvas;
  const int Pixels = PixelsPerPass();
  for (auto _ : State) {
    for (int K = 0; K < Pixels; ++K)
      Target.Pixels[K % CanvasSize][K / CanvasSize] = (K & 8) ? clWhite : clRed;
    benchmark::DoNotOptimize(Canvas.Bits.data());
    benchmark::ClobberMemory();
  }
  State.counters["pixels"] = Pixels;
}

BENCHMARK(BM_DrawPatternLine)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_StoreOnly)->Unit(benchmark::kNanosecond);

// Prints as usual and keeps each benchmark's nanoseconds per pixel: the
// median over repetitions when there are several (script/bench asks for
// them, interleaved, because the machine is shared), else the one run.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run &R : Runs) {
      if (!R.counters.count("pixels"))
        continue;
      const bool Median = R.run_type == Run::RT_Aggregate && R.aggregate_name == "median";
      const std::string &Name = R.run_name.function_name;
      if (Median || (R.run_type == Run::RT_Iteration && !FromMedian.count(Name))) {
        NsPerPixel[Name] = R.GetAdjustedRealTime() / R.counters.at("pixels");
        if (Median)
          FromMedian.insert(Name);
      }
    }
  }
  std::map<std::string, double> NsPerPixel;

private:
  std::set<std::string> FromMedian;
};

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();

  const auto Line = Reporter.NsPerPixel.find("BM_DrawPatternLine");
  const auto Store = Reporter.NsPerPixel.find("BM_StoreOnly");
  if (Line == Reporter.NsPerPixel.end() || Store == Reporter.NsPerPixel.end())
    return 0; // filtered out: nothing to compare
  const double Ratio = Line->second / Store->second;
  constexpr double Goal = 3;
  std::printf("\nDrawPatternLine %.3f ns/pixel, store-only %.3f ns/pixel: ratio %.2f (goal <= %.0f)\n",
              Line->second, Store->second, Ratio, Goal);
  std::printf("RESULT rasteriser, DrawPatternLine against store-only, ns per pixel: ratio %.2f (goal <= %.2f): %s\n",
              Ratio, Goal, Ratio <= Goal ? "met" : "MISSED");
  return 0;
}
