#include "Wait.h"

#include <thread>

bool WaitFor(const std::function<bool()> &Done, TDuration Timeout, TDuration Interval) {
  const auto Deadline = TClock::now() + Timeout;
  for (;;) {
    // Read before the look: a look that takes long may not be the last.
    const bool Late = TClock::now() >= Deadline;
    if (Done())
      return true;
    if (Late)
      return false;
    std::this_thread::sleep_for(Interval);
  }
}
