#pragma once
// A private X server for the tests and tools: Xvfb on a display of its own.

#include "Process.h"

#include <memory>
#include <string>
#include <vector>

struct TXServerOptions {
  int Width = 1280, Height = 1024, Depth = 24;
  int Dpi = 96;
  std::vector<std::string> Arguments; // more for Xvfb, such as -noreset
  TDuration StartTimeout = 60s;
  std::string Executable; // empty: the Xvfb found when the project was configured
};

// Xvfb on a display number it picks itself, with no TCP listener. The
// constructor returns once the server accepts connections, and throws when
// it does not within the start timeout; the destructor stops it and reaps it.
class TXServer {
public:
  explicit TXServer(const TXServerOptions &Options = {});
  ~TXServer();
  TXServer(const TXServer &) = delete;
  TXServer &operator=(const TXServer &) = delete;

  const std::string &DisplayName() const { return Name; }
  pid_t Pid() const { return Server->Pid(); }
  // Sends Signal; a server killed this way is still reaped by the destructor.
  void Kill(int Signal) { Server->Kill(Signal); }
  TProcess &Process() { return *Server; }
  // What the server has printed.
  std::string Log() const { return Server->Stdout() + Server->Stderr(); }

private:
  std::unique_ptr<TProcess> Server;
  std::string Name;
};
