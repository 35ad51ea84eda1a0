/*
 * Starts Xvfb as a child process and learns its display from a pipe: the child inherits the write
 * end, and the parent reads until a newline, the deadline or end of file. Only a complete line
 * gives a display name; otherwise the server is stopped and the constructor throws with its
 * output. The destructor ends the server with SIGTERM.
 */
#include "XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void ThrowErrno(const std::string &What) {
  throw std::runtime_error(What + ": " + std::strerror(errno));
}

} // namespace

TXServer::TXServer(const TXServerOptions &Options) {
  // Xvfb picks a free display and writes its number to this pipe once it
  // accepts connections.
  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0)
    ThrowErrno("pipe");
  const std::string Screen = std::to_string(Options.Width) + "x" + std::to_string(Options.Height) + "x" +
                             std::to_string(Options.Depth);
  TProcessOptions Launch;
  Launch.InheritFd = Pipe[1];
  try {
    Server = std::make_unique<TProcess>(
        Options.Executable.empty() ? std::string(TAMBOREL_XVFB) : Options.Executable,
        [&] {
          std::vector<std::string> Arguments{"-displayfd", std::to_string(Pipe[1]), "-screen", "0", Screen,
                                             "-dpi",       std::to_string(Options.Dpi), "-nolisten", "tcp"};
          Arguments.insert(Arguments.end(), Options.Arguments.begin(), Options.Arguments.end());
          return Arguments;
        }(),
        Launch);
  } catch (...) {
    close(Pipe[0]);
    close(Pipe[1]);
    throw;
  }
  // With the parent's write end closed, read returns 0 once the server's copy is gone, so a server
  // that dies early ends the loop before the timeout.
  close(Pipe[1]);

  std::string Number;
  const auto Deadline = TClock::now() + Options.StartTimeout;
  while (Number.find('\n') == std::string::npos && TClock::now() < Deadline) {
    pollfd Wait{Pipe[0], POLLIN, 0};
    // Waking every 100 ms lets the loop check the deadline while the pipe is silent.
    if (poll(&Wait, 1, 100) <= 0)
      continue;
    char Buffer[32];
    const ssize_t N = read(Pipe[0], Buffer, sizeof Buffer);
    if (N <= 0)
      break; // the server has gone
    Number.append(Buffer, static_cast<std::size_t>(N));
  }
  close(Pipe[0]);
  if (Number.find('\n') == std::string::npos) {
    Server->Stop(SIGTERM);
    throw std::runtime_error("Xvfb gave no display number; it printed:\n" + Log());
  }
  // The bytes "99\n" become ":99".
  Name = std::string(":").append(Number, 0, Number.find('\n'));
}

TXServer::~TXServer() { Server->Stop(SIGTERM); }
