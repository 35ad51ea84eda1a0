#include "AtspiClient.h"

#include <algorithm>
#include <fstream>

void Pump() {
  for (int I = 0; I < 100 && g_main_context_iteration(nullptr, FALSE); ++I) {
  }
}

bool WaitPumping(const std::function<bool()> &Done, TDuration Timeout) {
  return WaitFor([&] {
    Pump();
    return Done();
  }, Timeout);
}

std::string NameOf(AtspiAccessible *Object) {
  gchar *Name = atspi_accessible_get_name(Object, nullptr);
  std::string Result = Name ? Name : "";
  g_free(Name);
  return Result;
}

AtspiRole RoleOf(AtspiAccessible *Object) { return atspi_accessible_get_role(Object, nullptr); }

bool Has(AtspiAccessible *Object, AtspiStateType State) {
  AtspiStateSet *States = atspi_accessible_get_state_set(Object);
  const bool Found = atspi_state_set_contains(States, State);
  g_object_unref(States);
  return Found;
}


std::vector<TObject> ChildrenOf(AtspiAccessible *Object) {
  std::vector<TObject> Children;
  const gint Count = atspi_accessible_get_child_count(Object, nullptr);
  for (gint I = 0; I < Count; ++I)
    Children.push_back(Hold(atspi_accessible_get_child_at_index(Object, I, nullptr)));
  return Children;
}

TRect ExtentsOf(AtspiAccessible *Object) {
  AtspiComponent *Component = atspi_accessible_get_component_iface(Object);
  if (!Component)
    return {};
  AtspiRect *R = atspi_component_get_extents(Component, ATSPI_COORD_TYPE_SCREEN, nullptr);
  g_object_unref(Component);
  if (!R)
    return {};
  const TRect Rect{R->x, R->y, R->width, R->height};
  g_free(R);
  return Rect;
}

std::vector<std::string> ActionsOf(AtspiAccessible *Object) {
  std::vector<std::string> Names;
  AtspiAction *Action = atspi_accessible_get_action_iface(Object);
  if (!Action)
    return Names;
  for (gint I = 0, N = atspi_action_get_n_actions(Action, nullptr); I < N; ++I) {
    gchar *Name = atspi_action_get_action_name(Action, I, nullptr);
    Names.push_back(Name ? Name : "");
    g_free(Name);
  }
  g_object_unref(Action);
  return Names;
}

bool DoAction(AtspiAccessible *Object) {
  AtspiAction *Action = atspi_accessible_get_action_iface(Object);
  if (!Action)
    return false;
  const bool Done = atspi_action_do_action(Action, 0, nullptr);
  g_object_unref(Action);
  return Done;
}


void Collect(AtspiEvent *Event, void *Data) {
  static_cast<std::vector<TEvent> *>(Data)->push_back(
      {Event->type ? Event->type : "", Event->source ? NameOf(Event->source) : "", Event->detail1});
  g_boxed_free(ATSPI_TYPE_EVENT, Event);
}

std::vector<std::string> AccessibilityLibraries(pid_t Pid) {
  std::ifstream Maps("/proc/" + std::to_string(Pid) + "/maps");
  std::vector<std::string> Found;
  for (std::string Line; std::getline(Maps, Line);)
    for (const char *Library : {"libatk", "libglib", "libgobject", "libgio", "libdbus", "tamborel-atspi"})
      if (Line.find(Library) != std::string::npos &&
          std::find(Found.begin(), Found.end(), Line.substr(Line.rfind(' ') + 1)) == Found.end())
        Found.push_back(Line.substr(Line.rfind(' ') + 1));
  return Found;
}

