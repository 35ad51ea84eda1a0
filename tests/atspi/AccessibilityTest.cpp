// What of the screen reader's view only X shows: the window's active state
// as another window takes the focus and gives it back, and the box of a
// start that fails, which comes with no window. The rest runs on every
// server, in tests/behaviour/ScreenReader*. Each test has an X server, a
// session bus and an accessibility bus of its own; the test reads them as a
// screen reader does, through libatspi.

#include "AtspiClient.h"
#include "GiveFocus.h"
#include "SessionBus.h"
#include "WindowTest.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- the fixture ---------------------------------------------------------------------

// The program on a desktop session: its own session bus, accessibility on.
class TAccessibleProgram : public TWindowTest, protected TAtspiReader {
protected:
  explicit TAccessibleProgram(std::string Executable = TAMBOREL_EXECUTABLE) : TWindowTest(std::move(Executable)) {}

  void BeforeProgram() override {
    try {
      Bus = std::make_unique<TSessionBus>(Server->DisplayName(), StartTimeout);
      Bus->SetAccessibility(true, ChangeTimeout);
    } catch (const std::exception &Error) {
      FAIL() << Error.what();
    }
    ProgramEnvironment = Bus->Environment();
    // Our own client finds the buses as the program does.
    setenv("DBUS_SESSION_BUS_ADDRESS", Bus->Address().c_str(), 1);
    setenv("DISPLAY", Server->DisplayName().c_str(), 1);
  }

  void TearDown() override {
    Listener.reset();
    TWindowTest::TearDown();
    if (Bus) {
      const std::vector<pid_t> Left = Bus->Stop();
      EXPECT_TRUE(Left.empty()) << Left.size() << " processes of the session outlived it, the first "
                                << Left.front();
    }
  }

  // The application "Tamborel" on the bus, once it is there.
  TObject WaitForApplication() {
    return TAtspiReader::WaitForApplication(Bus->Address(), [&] { return Program->Running(); }, StartTimeout);
  }

  TTree WaitForTree() { return TreeOf(WaitForApplication()); }

  bool WaitForEvent(const std::string &Type, const std::string &Source, int Detail) {
    return TAtspiReader::WaitForEvent(Type, Source, Detail, ChangeTimeout);
  }

  std::unique_ptr<TSessionBus> Bus;
};

// ---- the active window ---------------------------------------------------------------------

// Another X window takes the focus, as only on X the tests can make one.
using TAccessibleFocus = TAccessibleProgram;

TEST_F(TAccessibleFocus, FrameIsActiveWhileItsWindowHasTheFocus) {
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame);
  Listen({"window:activate", "window:deactivate"});
  ASSERT_TRUE(WaitPumping([&] { return Has(Tree.Frame.get(), ATSPI_STATE_ACTIVE); }, ChangeTimeout));
  // A window of ours takes the focus, and gives it back.
  const unsigned long Other = MapCover({0, 0, 20, 20}, 0x00FF00);
  GiveFocus(*Session, Other);
  EXPECT_TRUE(WaitForEvent("window:deactivate", "Tamborel", 0));
  EXPECT_FALSE(Has(Tree.Frame.get(), ATSPI_STATE_ACTIVE));
  EXPECT_FALSE(Has(Tree.Controls[1].get(), ATSPI_STATE_FOCUSED)) << "no focus while the window has none";
  GiveFocus(*Session, TopLevel);
  EXPECT_TRUE(WaitForEvent("window:activate", "Tamborel", 0));
  EXPECT_TRUE(WaitPumping([&] { return Has(Tree.Controls[1].get(), ATSPI_STATE_FOCUSED); }, ChangeTimeout));
  DestroyCover(Other);
}

// ---- the box of a start that fails ------------------------------------------------------

// The picture cannot be decoded: the box comes with no main window, which
// the behaviour tests' fixture (tests/behaviour) waits for; its alert's
// button ends the program with 1.
class TAccessibleStartFailure : public TAccessibleProgram {
protected:
  TAccessibleStartFailure() : TAccessibleProgram(TAMBOREL_NOTJPEG) {}
  void SetUp() override { Launch(Executable, Dpi, Depth); }
};

TEST_F(TAccessibleStartFailure, MessageBoxIsAnAlertWithItsMessageAndItsButton) {
  TObject App = WaitForApplication();
  ASSERT_TRUE(App);
  TObject Alert = WaitForAlert(App.get(), ChangeTimeout);
  ASSERT_TRUE(Alert) << "no alert on the bus";
  const std::vector<TObject> Parts = ExpectAnAlertsParts(Alert.get());
  ASSERT_EQ(Parts.size(), 2u) << "the message and its button";
  ASSERT_TRUE(DoAction(Parts[1].get()));
  EXPECT_EQ(Program->WaitForExit(ChangeTimeout), std::optional<int>(1));
}

} // namespace
