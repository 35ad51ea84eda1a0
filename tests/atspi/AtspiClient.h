#pragma once
// The tests' client of the accessibility bus: libatspi, as a screen reader
// reads a program, on the buses the test's environment names.

#include "Picture.h"
#include "Wait.h"

#include <atspi/atspi.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Handles what the buses have sent us (events, calls to our key listener).
void Pump();
// Pumps while waiting: the program's bridge may be waiting on us.
bool WaitPumping(const std::function<bool()> &Done, TDuration Timeout);

std::string NameOf(AtspiAccessible *Object);
AtspiRole RoleOf(AtspiAccessible *Object);
bool Has(AtspiAccessible *Object, AtspiStateType State);

// An object, held; empty when none.
using TObject = std::unique_ptr<AtspiAccessible, decltype(&g_object_unref)>;
inline TObject Hold(AtspiAccessible *Object) { return TObject(Object, g_object_unref); }

std::vector<TObject> ChildrenOf(AtspiAccessible *Object);
// The place and size on the screen.
TRect ExtentsOf(AtspiAccessible *Object);
// The action names of Object, in order.
std::vector<std::string> ActionsOf(AtspiAccessible *Object);
// Does Object's first action; false when it has none or it failed.
bool DoAction(AtspiAccessible *Object);

// What the events we listen to said, in order.
struct TEvent {
  std::string Type, Source;
  int Detail = 0;
};
// An event listener's callback: Data is a std::vector<TEvent>.
void Collect(AtspiEvent *Event, void *Data);

// The libraries of accessibility and its bus that pid has loaded.
std::vector<std::string> AccessibilityLibraries(pid_t Pid);
