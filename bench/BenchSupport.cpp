/*
 * Turns repeated measurements into medians, table rows and RESULT lines, and brings up the
 * measured program on a display. Control enters through BenchMain, which parses the command line
 * and passes the options to the benchmark's own function; what that function returns becomes the
 * exit status. The count of reported ratios is the one piece of state shared across calls, so a
 * benchmark can tell at its end whether it compared anything.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

double Median(std::vector<double> Values) {
  if (Values.empty())
    return 0;
  std::sort(Values.begin(), Values.end());
  const std::size_t Middle = Values.size() / 2;
  // An even count has no middle value, so the two around the centre are averaged: 1, 2, 4, 10
  // gives 3.
  return Values.size() % 2 ? Values[Middle] : (Values[Middle - 1] + Values[Middle]) / 2;
}

void Alternate(int Rounds, const std::function<void(int)> &First, const std::function<void(int)> &Second,
               const std::function<void(int)> &AfterRound) {
  for (int R = 0; R < Rounds; ++R) {
    // Four rounds run as First Second, Second First, First Second, Second First.
    if (R % 2) {
      Second(R);
      First(R);
    } else {
      First(R);
      Second(R);
    }
    if (AfterRound)
      AfterRound(R);
  }
}

TStartupMedians MediansOf(const std::vector<TStartup> &Starts) {
  // Field is a pointer to member, so one lambda serves the double fields and the long one; the
  // cast lets a median of kilobytes end in .5.
  const auto Of = [&](auto Field) {
    std::vector<double> Values;
    for (const TStartup &Start : Starts)
      Values.push_back(static_cast<double>(Start.*Field));
    return Median(Values);
  };
  return {Of(&TStartup::Milliseconds), Of(&TStartup::CpuMilliseconds), Of(&TStartup::PeakKilobytes)};
}

void PrintStartupHeads(const std::string &Baseline) {
  std::printf("  %4s %13s %13s %13s %13s %13s %13s\n", "run", "tamborel ms", (Baseline + " ms").c_str(),
              "tamborel CPU", (Baseline + " CPU").c_str(), "tamborel kB", (Baseline + " kB").c_str());
}

void PrintStartupRow(int Run, const TStartup &Ours, const TStartup &Baseline) {
  std::printf("  %4d %13.1f %13.1f %13.1f %13.1f %13ld %13ld\n", Run + 1, Ours.Milliseconds, Baseline.Milliseconds,
              Ours.CpuMilliseconds, Baseline.CpuMilliseconds, Ours.PeakKilobytes, Baseline.PeakKilobytes);
  std::fflush(stdout);
}

void PrintStartupMedians(const TStartupMedians &Ours, const TStartupMedians &Baseline) {
  std::printf("  %4s %13.1f %13.1f %13.1f %13.1f %13.0f %13.0f\n", "med", Ours.Milliseconds, Baseline.Milliseconds,
              Ours.CpuMilliseconds, Baseline.CpuMilliseconds, Ours.PeakKilobytes, Baseline.PeakKilobytes);
}

namespace {
// Counts ratios whether met or missed; ReportFigure leaves it alone.
int Reported = 0;
}

int RatiosReported() { return Reported; }

bool ReportRatio(const std::string &What, double Ratio, double Goal) {
  ++Reported;
  // The unrounded ratio decides: 1.104 against a goal of 1.1 prints as 1.10 and is still MISSED. A
  // NaN ratio compares false and is MISSED too.
  const bool Met = Ratio <= Goal;
  std::printf("RESULT %s: ratio %.2f (goal <= %s): %s\n", What.c_str(), Ratio, Fixed(Goal, 2).c_str(),
              Met ? "met" : "MISSED");
  std::fflush(stdout);
  return Met;
}

void ReportFigure(const std::string &What, const std::string &Figure) {
  std::printf("RESULT %s: %s (no goal)\n", What.c_str(), Figure.c_str());
  std::fflush(stdout);
}

TBenchOptions::TBenchOptions(int argc, char **argv, const std::vector<std::string> &Known) {
  for (int I = 1; I < argc; ++I) {
    const std::string Argument = argv[I];
    if (Argument == "--smoke") {
      FSmoke = true;
      continue;
    }
    const std::string Name = Argument.rfind("--", 0) == 0 ? Argument.substr(2) : "";
    if (std::find(Known.begin(), Known.end(), Name) == Known.end() || I + 1 >= argc) {
      std::string Usage = "--smoke";
      for (const std::string &K : Known)
        Usage += ", --" + K + " <value>";
      throw std::invalid_argument("unknown or incomplete argument " + Argument + " (takes " + Usage + ")");
    }
    // The next argument is taken as the value even if it starts with dashes. A repeated option is
    // stored again, but Find returns the first one given.
    FValues.emplace_back(Name, argv[++I]);
  }
}

const std::string *TBenchOptions::Find(const std::string &Name) const {
  for (const auto &[Given, Value] : FValues)
    if (Given == Name)
      return &Value;
  return nullptr;
}

double TBenchOptions::Number(const std::string &Name, double Default, double SmokeDefault) const {
  const std::string *Value = Find(Name);
  if (!Value)
    return FSmoke ? SmokeDefault : Default;
  char *End = nullptr;
  const double Result = std::strtod(Value->c_str(), &End);
  // strtod leaves End at the first character it could not use, so "12x" is refused. An empty value
  // leaves End on the terminator and needs its own test.
  if (Value->empty() || *End)
    throw std::invalid_argument("not a number for --" + Name + ": " + *Value);
  return Result;
}

std::string TBenchOptions::Text(const std::string &Name, const std::string &Default) const {
  const std::string *Value = Find(Name);
  return Value ? *Value : Default;
}

int BenchMain(const char *Name, int argc, char **argv, const std::vector<std::string> &Known,
              const std::function<int(const TBenchOptions &)> &Run) {
  try {
    // The options are built inside the try, so a bad argument is reported like a failure of the
    // run.
    return Run(TBenchOptions(argc, argv, Known));
  } catch (const std::exception &Error) {
    std::fprintf(stderr, "%s: %s\n", Name, Error.what());
    return 1;
  }
}

std::string Fixed(double Value, int Digits) {
  std::ostringstream Out;
  Out.setf(std::ios::fixed);
  Out.precision(Digits);
  Out << Value;
  return Out.str();
}

TTamborelWindow WaitForPaintedWindow(TXSession &Session, TProcess &Program) {
  // The callback ends the wait early once the program has exited.
  const std::optional<TTamborelWindow> Window =
      WaitForTamborelWindow(Session, 10s, [&] { return !Program.Running(); });
  if (!Window)
    throw std::runtime_error("no window from the program; it printed:\n" + Program.Stderr());
  if (!WaitForPaint(Session, *Window, 10s))
    throw std::runtime_error("the window was not painted within 10 s");
  std::this_thread::sleep_for(500ms);
  return *Window;
}

namespace {

TProcessOptions OnDisplay(const std::string &Display) {
  TProcessOptions Options;
  Options.Display = Display;
  return Options;
}

} // namespace

// Members are initialised in the order the struct declares them: the server must exist before its
// display name is used, and the window wait needs both session and program. Destruction runs in
// reverse, so the server goes last.
TBenchProgram::TBenchProgram(const std::string &Executable)
    : Session(Server.DisplayName()), Program(Executable, {}, OnDisplay(Server.DisplayName())),
      Window(WaitForPaintedWindow(Session, Program)) {}
