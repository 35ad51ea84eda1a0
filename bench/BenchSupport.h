#pragma once
// What the benchmarks that run against an X server share: the program on a
// server of its own, the order of their rounds, medians, the verdict line
// script/bench collects, and the few options every one of them takes. CPU
// time and peak memory of a process as the kernel counts them are the
// harness's (ProcessFigures.h).

#include "MainWindow.h"
#include "ProcessFigures.h"
#include "XServer.h"

#include <functional>

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

double Median(std::vector<double> Values);

// Rounds rounds of First and Second, one of each a round, each given the
// round's number from 0; which goes first alternates, so neither always runs
// in the other's wake. AfterRound, if given, once both have run.
void Alternate(int Rounds, const std::function<void(int)> &First, const std::function<void(int)> &Second,
               const std::function<void(int)> &AfterRound = {});

// One start of a program: exec to its window shown, the whole run's CPU
// (every thread; no goal: it tells where a slow start comes from) and its
// peak memory.
struct TStartup {
  double Milliseconds = 0, CpuMilliseconds = 0;
  long PeakKilobytes = 0;
};
// The median of each of those over some starts.
struct TStartupMedians {
  double Milliseconds = 0, CpuMilliseconds = 0, PeakKilobytes = 0;
};
TStartupMedians MediansOf(const std::vector<TStartup> &Starts);

// The table of the program's starts against its baseline's (Baseline, a
// word for the column heads): the heads, a row a run (Run from 0), and the
// medians' row.
void PrintStartupHeads(const std::string &Baseline);
void PrintStartupRow(int Run, const TStartup &Ours, const TStartup &Baseline);
void PrintStartupMedians(const TStartupMedians &Ours, const TStartupMedians &Baseline);

// Prints the line script/bench looks for:
//   RESULT <What>: ratio <Ratio> (goal <= <Goal>): met|MISSED
// and returns whether the goal is met.
bool ReportRatio(const std::string &What, double Ratio, double Goal);

// The same line for a figure with no goal: RESULT <What>: <Figure> (no goal).
void ReportFigure(const std::string &What, const std::string &Figure);

// How many ratios have been reported: a run that reports none has measured
// nothing and ends with a failure.
int RatiosReported();

// Options: --smoke (a few seconds, for the test suite) and --<name> <value>
// for the names in Known; anything else is an error.
class TBenchOptions {
public:
  TBenchOptions(int argc, char **argv, const std::vector<std::string> &Known);
  bool Smoke() const { return FSmoke; }
  // The value of --Name, else Default (SmokeDefault under --smoke); throws
  // when the value given is not a number.
  double Number(const std::string &Name, double Default, double SmokeDefault) const;
  // The value of --Name, else Default.
  std::string Text(const std::string &Name, const std::string &Default) const;

private:
  const std::string *Find(const std::string &Name) const;

  bool FSmoke = false;
  std::vector<std::pair<std::string, std::string>> FValues;
};

// A benchmark's main: Run with the options given (Known, as TBenchOptions
// takes them) and its exit status; what either throws is printed after
// Name, and the status is then 1.
int BenchMain(const char *Name, int argc, char **argv, const std::vector<std::string> &Known,
              const std::function<int(const TBenchOptions &)> &Run);

// "1.23" with Digits after the point.
std::string Fixed(double Value, int Digits);

// Program's main window on Session, once it is fully painted and start-up's
// last work (a last expose, the focus) is over; throws, with what Program
// printed, when the window does not come or is not painted within 10 s.
TTamborelWindow WaitForPaintedWindow(TXSession &Session, TProcess &Program);

// Executable on an Xvfb of its own, with a connection to look at it, once
// its window is painted (WaitForPaintedWindow); throws when any of it fails.
struct TBenchProgram {
  explicit TBenchProgram(const std::string &Executable);
  TXServer Server;
  TXSession Session;
  TProcess Program;
  TTamborelWindow Window;
};
