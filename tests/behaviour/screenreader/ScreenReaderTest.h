#pragma once
// The screen reader's view, on every server of ServersUnderTest (the
// native ones: the Windows program under Wine has its own accessibility):
// each test gives the program a session bus of its own, on which the
// accessibility bus starts on demand, and reads it as a screen reader does,
// through libatspi (tests/atspi/AtspiClient.h).

#include "AtspiClient.h"
#include "BehaviourTest.h"
#include "SessionBus.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

class TScreenReaderTest : public TServerTest, protected TAtspiReader {
protected:
  // A session bus with accessibility on, before the program starts.
  void BeforeProgram() override;
  void TearDown() override;

  // The session bus, and accessibility on it as the desktop's switch sets it
  // (or, not given, left to no launcher at all); Extra more for the program.
  void StartBus(std::optional<bool> Accessibility, std::vector<std::string> Extra = {});
  void SetAccessibility(bool On);

  // On X, accessible places are on the screen, as the X server has them; a
  // Wayland client does not know where its window is: its places are in the
  // window, whose top left is 0, 0.
  bool PlacesOnScreen() const { return !Server->XDisplay().empty(); }
  // Where Part of the client area (in its device pixels) is, as the
  // accessible objects give places.
  TRect PlaceOf(const TRect &Part) const;

  // The application "Tamborel" on the bus, once it has a window there.
  TObject WaitForApplication();
  TTree WaitForTree() { return TreeOf(WaitForApplication()); }
  bool WaitForEvent(const std::string &Type, const std::string &Source, int Detail) {
    return TAtspiReader::WaitForEvent(Type, Source, Detail, ChangeTimeout);
  }
  bool WaitPumping(const std::function<bool()> &Done) { return ::WaitPumping(Done, ChangeTimeout); }
  // The libraries of the accessibility bridge the program has loaded
  // (AccessibilityLibraries); where libdecor's plugin has loaded GLib
  // itself, only accessibility's own.
  std::vector<std::string> BridgeLibraries() const;

  // Gives the window the keyboard (GiveKeyboard); a server where the tests
  // have no keyboard, where the window would never have it, skips the test.
  [[nodiscard]] bool FocusWindow();

  std::unique_ptr<TSessionBus> Bus;
};

// A screen reader's test of the server alone.
class TScreenReader : public TScreenReaderTest, public ::testing::WithParamInterface<TServerCase> {
protected:
  const TServerCase &Case() const override { return GetParam(); }
};

// A screen reader's test of each server and each of a table's cases:
// Entry() is the case.
template <class TEntry>
class TScreenReaderWith : public TScreenReaderTest,
                          public ::testing::WithParamInterface<std::tuple<TServerCase, TEntry>> {
protected:
  const TServerCase &Case() const override { return std::get<0>(this->GetParam()); }
  const TEntry &Entry() const { return std::get<1>(this->GetParam()); }
};
