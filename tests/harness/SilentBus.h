#pragma once
// A session bus that never answers: a socket in a folder of its own that
// listens (the kernel takes each connection) and never says a word.

#include "PrivateFolder.h"

#include <string>

class TSilentBus {
public:
  // Throws when the socket cannot be made.
  TSilentBus();
  ~TSilentBus();
  TSilentBus(const TSilentBus &) = delete;
  TSilentBus &operator=(const TSilentBus &) = delete;

  // For DBUS_SESSION_BUS_ADDRESS.
  std::string Address() const;

private:
  TPrivateFolder Folder{"tamborel-silent"};
  int Socket = -1;
};
