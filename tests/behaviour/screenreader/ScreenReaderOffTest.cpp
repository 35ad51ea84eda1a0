// Accessibility off, on every server: nothing of it is loaded, started or
// printed, however the session says so; where the session says it later
// on, the window joins the bus then.

#include "PrivateFolder.h"
#include "ScreenReaderTest.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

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
    case TSession::BusThatNeverAnswers: {
      // Accepts the connection (the kernel does) and never says a word.
      Silent = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un Where{};
      Where.sun_family = AF_UNIX;
      const std::string Path = (Runtime / "bus").string();
      Path.copy(Where.sun_path, sizeof Where.sun_path - 1);
      ASSERT_EQ(bind(Silent, reinterpret_cast<sockaddr *>(&Where), sizeof Where), 0);
      ASSERT_EQ(listen(Silent, 4), 0);
      ProgramEnvironment = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + Path};
      break;
    }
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
    if (Silent >= 0)
      close(Silent);
    std::error_code Error;
    std::filesystem::remove_all(Runtime, Error);
  }

  std::filesystem::path Runtime;
  int Silent = -1;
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
