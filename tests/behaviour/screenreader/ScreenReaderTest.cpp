#include "ScreenReaderTest.h"

#include <cstdlib>

void TScreenReaderTest::BeforeProgram() { StartBus(true); }

void TScreenReaderTest::StartBus(std::optional<bool> Accessibility, std::vector<std::string> Extra) {
  // The accessibility bus publishes itself on the display's root window:
  // with no X display, nothing of the test's session reaches one.
  const std::string Display = Server->XDisplay();
  if (Display.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", Display.c_str(), 1);
  try {
    Bus = std::make_unique<TSessionBus>(Display, StartTimeout);
  } catch (const std::exception &Error) {
    FAIL() << Error.what();
  }
  // Our own client finds the buses as the program does.
  setenv("DBUS_SESSION_BUS_ADDRESS", Bus->Address().c_str(), 1);
  // A Wayland compositor's socket is in its runtime folder: the program
  // keeps that one and takes only the bus.
  if (Display.empty())
    ProgramEnvironment = {"DBUS_SESSION_BUS_ADDRESS=" + Bus->Address()};
  else
    ProgramEnvironment = Bus->Environment();
  ProgramEnvironment.insert(ProgramEnvironment.end(), Extra.begin(), Extra.end());
  if (Accessibility)
    SetAccessibility(*Accessibility);
}

void TScreenReaderTest::SetAccessibility(bool On) {
  try {
    Bus->SetAccessibility(On, ChangeTimeout);
  } catch (const std::exception &Error) {
    FAIL() << Error.what();
  }
}

void TScreenReaderTest::TearDown() {
  Listener.reset();
  TServerTest::TearDown();
  if (Bus) {
    const std::vector<pid_t> Left = Bus->Stop();
    EXPECT_TRUE(Left.empty()) << Left.size() << " processes of the session outlived it, the first "
                              << (Left.empty() ? 0 : Left.front());
  }
}

TRect TScreenReaderTest::PlaceOf(const TRect &Part) const {
  const std::pair<int, int> Origin = PlacesOnScreen() ? At : std::pair<int, int>{0, 0};
  return {Origin.first + Part.Left, Origin.second + Part.Top, Part.Width, Part.Height};
}

std::vector<std::string> TScreenReaderTest::BridgeLibraries() const {
  std::vector<std::string> Loaded = AccessibilityLibraries(Program->Pid());
  if (Case().FramedByLibdecor)
    std::erase_if(Loaded, [](const std::string &L) {
      return L.find("libatk") == std::string::npos && L.find("tamborel-atspi") == std::string::npos;
    });
  return Loaded;
}

bool TScreenReaderTest::FocusWindow() {
  if (!Server->HasKeyboard()) {
    GTEST_MESSAGE_("the tests have no keyboard on this server", ::testing::TestPartResult::kSkip);
    return false;
  }
  return GiveKeyboard();
}

TObject TScreenReaderTest::WaitForApplication() {
  return TAtspiReader::WaitForApplication(Bus->Address(), [&] { return Program->Running(); }, StartTimeout);
}
