#pragma once
// A message box as assistive technologies see it while it is open, the same
// on every Linux window system: an alert named by the box's title, holding
// its message as a label and each of its buttons as a push button named by
// its caption, which a press clicks.
//
// The window system says what its box holds now (it may lay the box out
// after it has opened) and gives objects that know where each part lies and
// whether it has the focus (TAlertParts).

#include "LinuxAccessibility.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TAlertParts {
public:
  struct TPart {
    const void *Id;  // the same part on every call
    bool Button;     // else the message
    std::string Name; // the message, or the button's caption
  };
  // The box's message and buttons, as it shows them now.
  virtual std::vector<TPart> Parts() = 0;
  // A new object of Role under Parent for the part Id, or for the whole box
  // when Id is nullptr.
  virtual std::unique_ptr<TLinuxAccessible> MakeNode(TAccessibleRole Role, const void *Id, TAccessible *Parent) = 0;
  // What a press on the button Id does, as a click does. Runs from the
  // event loop, never inside the bus's call.
  virtual void Press(const void *Id) = 0;

protected:
  ~TAlertParts() = default;
};

// Open from construction to destruction.
class TAlertAccessible {
public:
  TAlertAccessible(TAlertParts &Box, std::string Title);
  ~TAlertAccessible();
  TAlertAccessible(const TAlertAccessible &) = delete;
  TAlertAccessible &operator=(const TAlertAccessible &) = delete;

private:
  std::vector<TAccessible *> Children();

  TAlertParts &Box;
  std::string Title;
  std::unique_ptr<TLinuxAccessible> Alert;
  // The parts' objects, made when first asked for; they go before the alert.
  std::vector<std::pair<const void *, std::unique_ptr<TLinuxAccessible>>> Nodes;
};
