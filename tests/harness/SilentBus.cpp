/*
 * Listens on a Unix stream socket but accepts no connection and sends nothing.
 */
#include "SilentBus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <stdexcept>

TSilentBus::TSilentBus() {
  Socket = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un Where{};
  Where.sun_family = AF_UNIX;
  (Folder.Path() / "bus").string().copy(Where.sun_path, sizeof Where.sun_path - 1);
  // The kernel completes connections up to the backlog without an accept, so a client connects and
  // then gets no reply.
  if (Socket < 0 || bind(Socket, reinterpret_cast<sockaddr *>(&Where), sizeof Where) != 0 || listen(Socket, 4) != 0) {
    if (Socket >= 0)
      close(Socket);
    throw std::runtime_error("cannot make a silent bus's socket");
  }
}

TSilentBus::~TSilentBus() { close(Socket); }

std::string TSilentBus::Address() const { return "unix:path=" + (Folder.Path() / "bus").string(); }
