/*
 * Binds a non-blocking datagram socket at a given path and, each time it is asked, reads what has
 * arrived, remembering once READY=1 was among it.
 */
#include "ReadinessSocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

TReadinessSocket::TReadinessSocket(std::filesystem::path Path) : FPath(std::move(Path)) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, since strcpy also writes the terminating null.
  if (FPath.string().size() >= sizeof Address.sun_path)
    throw std::runtime_error("the readiness socket's path is too long: " + FPath.string());
  std::strcpy(Address.sun_path, FPath.c_str());
  Fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (Fd < 0 || bind(Fd, reinterpret_cast<const sockaddr *>(&Address), sizeof Address) != 0) {
    const std::string Reason = std::strerror(errno);
    if (Fd >= 0)
      close(Fd);
    throw std::runtime_error("cannot make the readiness socket " + FPath.string() + ": " + Reason);
  }
}

TReadinessSocket::~TReadinessSocket() {
  // Closing leaves the socket's file behind, so it is removed separately.
  close(Fd);
  std::error_code Ignored;
  std::filesystem::remove(FPath, Ignored);
}

bool TReadinessSocket::Ready() {
  // Each datagram is lines of NAME=VALUE.
  char Message[4096];
  ssize_t Size;
  // Empties the queue: with nothing left, recv fails at once instead of waiting.
  while ((Size = recv(Fd, Message, sizeof Message, 0)) > 0) {
    std::istringstream Lines(std::string(Message, static_cast<std::size_t>(Size)));
    for (std::string Line; std::getline(Lines, Line);)
      FReady = FReady || Line == "READY=1";
  }
  return FReady;
}
