#pragma once
// The exception classes of the platform layer. Event handlers and start-up
// report failures by throwing these; the message loop shows them.

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string &Message) : std::runtime_error(Message) {}
  std::string Message() const { return what(); }
};

// The silent exception: it unwinds a handler and is shown to nobody.
class EAbort : public Exception {
public:
  EAbort() : Exception("Operation aborted") {}
};

// The system ran out of something it hands out, such as timers.
class EOutOfResources : public Exception {
public:
  using Exception::Exception;
};
