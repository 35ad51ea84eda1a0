#pragma once
// Readiness as a service announces it to systemd: a datagram socket of ours,
// whose path the service is given in NOTIFY_SOCKET, to which it sends
// "READY=1" once it has started (sd_notify). What the service says is read
// only from this socket, which is in a folder of the test's own.

#include <filesystem>
#include <string>

class TReadinessSocket {
public:
  // Binds the socket at Path; throws when it cannot.
  explicit TReadinessSocket(std::filesystem::path Path);
  ~TReadinessSocket();
  TReadinessSocket(const TReadinessSocket &) = delete;
  TReadinessSocket &operator=(const TReadinessSocket &) = delete;

  // NOTIFY_SOCKET=<path>, for the service's environment.
  std::string Variable() const { return "NOTIFY_SOCKET=" + FPath.string(); }
  // Reads what the service has sent so far, without waiting; true once it
  // has said READY=1.
  bool Ready();

private:
  std::filesystem::path FPath;
  int Fd = -1;
  bool FReady = false;
};
