// Accessibility off, on every server: nothing of it is loaded, started or
// printed, however the session says so; where the session says it later
// on, the window joins the bus then.

#include "PrivateFolder.h"
#include "ScreenReaderTest.h"
#include "SilentBus.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

enum class TSession { NoBusAtAll, BusThatNeverAnswers, BusWithoutLauncher, StatusOff, NoAtBridge };

struct TOff {
  const char *Name;
  TSession Session;
  bool Asks;         // there is a bus to ask: libdbus is loaded to ask it, and nothing else
  bool TurnsOnLater; // turning it on while the program runs puts the window on the bus
};

const TOff Offs[] = {
    {"NoBusAtAll", TSession::NoBusAtAll, false, false},
    {"BusThatNeverAnswers", TSession::BusThatNeverAnswers, true, false},
    {"BusWithoutLauncher", TSession::BusWithoutLauncher, true, true},
    {"StatusOff", TSession::StatusOff, true, true},
    {"NoAtBridge", TSession::NoAtBridge, false, false},
};

class TAccessibilityOff : public TScreenReaderWith<TOff> {
protected:
  void BeforeProgram() override {
    try {
      Runtime = MakePrivateFolder("tamborel-runtime");
    } catch (const std::exception &Error) {
      FAIL() << Error.what();
    }
    switch (Entry().Session) {
    case TSession::NoBusAtAll:
      // No address, and no bus where the session's would be: libdbus would
      // launch one through the X display here. A Wayland program finds its
      // compositor in the runtime folder this replaces.
      if (Server->XDisplay().empty())
        GTEST_SKIP() << "the Wayland program's compositor is in the runtime folder this case takes away";
      ProgramEnvironment = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + Runtime.string()};
      break;
    case TSession::BusThatNeverAnswers:
      ASSERT_NO_THROW(Silent = std::make_unique<TSilentBus>());
      ProgramEnvironment = {"DBUS_SESSION_BUS_ADDRESS=" + Silent->Address()};
      break;
    case TSession::BusWithoutLauncher:
      StartBus(std::nullopt);
      break;
    case TSession::StatusOff:
      StartBus(false);
      break;
    case TSession::NoAtBridge:
      StartBus(true, {"NO_AT_BRIDGE=1"});
      break;
    }
  }

  void TearDown() override {
    TScreenReaderTest::TearDown();
    Silent.reset();
    std::error_code Error;
    std::filesystem::remove_all(Runtime, Error);
  }

  std::filesystem::path Runtime;
  std::unique_ptr<TSilentBus> Silent;
};

TEST_P(TAccessibilityOff, LoadsNothingStartsNothingPrintsNothing) {
  // The window came up (SetUp waited for it): nothing held it back.
  EXPECT_EQ(BridgeLibraries(), std::vector<std::string>{});
  // libdecor's plugin loads libdbus itself.
  if (!Case().FramedByLibdecor) {
    EXPECT_EQ(LoadsLibDBus(Program->Pid()), Entry().Asks) << "libdbus asks the bus, and is loaded only to";
  }
  EXPECT_EQ(DescendantsOf(Program->Pid()), std::vector<pid_t>{});
  if (Entry().Session == TSession::BusWithoutLauncher) {
    EXPECT_EQ(Bus->Processes().size(), 1u) << "asking started the accessibility bus's launcher";
  }
  EXPECT_EQ(Program->Stdout(), "");
  EXPECT_EQ(Program->Stderr(), "");

  if (!Entry().TurnsOnLater)
    return;
  SetAccessibility(true);
  EXPECT_TRUE(WaitForApplication()) << "turned on while running";
  const std::vector<std::string> Loaded = AccessibilityLibraries(Program->Pid());
  EXPECT_TRUE(std::any_of(Loaded.begin(), Loaded.end(),
                          [](const std::string &L) { return L.find("tamborel-atspi") != std::string::npos; }));
  EXPECT_EQ(Program->Stderr(), "");
}

TAMBOREL_ON_EVERY_SERVER_WITH(TAccessibilityOff, Offs, "When");

} // namespace
