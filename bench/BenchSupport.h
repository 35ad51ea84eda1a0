#pragma once
// What the benchmarks that run against an X server share: CPU time and peak
// memory of a process as the kernel counts them, medians, the verdict line
// script/bench collects, and the few options every one of them takes.
//
// CPU comes from /proc/<pid>/task/*/schedstat (the first field: nanoseconds
// on a CPU, every thread summed), so it counts what a process ran, not what
// the wall clock says, and a busy neighbour on a shared machine changes it
// far less than it changes elapsed time.

#include "XSession.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Nanoseconds the process Pid (all its threads) has run on a CPU so far;
// none once it has gone.
std::optional<std::uint64_t> CpuNanoseconds(pid_t Pid);

// The process's peak resident set (VmHWM) in kilobytes; none once it has gone.
std::optional<long> PeakMemoryKilobytes(pid_t Pid);

double Median(std::vector<double> Values);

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

// "1.23" with Digits after the point.
std::string Fixed(double Value, int Digits);

// Program's main window on Session, once it is fully painted and start-up's
// last work (a last expose, the focus) is over; throws, with what Program
// printed, when the window does not come or is not painted within 10 s.
TTamborelWindow WaitForPaintedWindow(TXSession &Session, TProcess &Program);
