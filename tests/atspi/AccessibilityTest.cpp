// The program as assistive technologies see it on the AT-SPI bus: the tree,
// its names, roles, states and places, the buttons' action, the focus, the
// message boxes, the keys offered first to them; and, with accessibility
// off, nothing of it at all. Each test has an X server, a session bus and
// (when accessibility is on) an accessibility bus of its own; the test reads
// them as a screen reader does, through libatspi.

#include "AtspiClient.h"
#include "GiveFocus.h"
#include "OutsideCallers.h"
#include "PrivateFolder.h"
#include "ProcessFigures.h"
#include "SessionBus.h"
#include "StatusOwner.h"
#include "WindowTest.h"

#include <X11/keysym.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TWindowManager {
  const char *Name;
  std::vector<std::string> Command; // empty: none
};

// Cases print as their names.
template <class T> auto operator<<(std::ostream &Out, const T &Case) -> decltype(Case.Name, Out) {
  return Out << Case.Name;
}

// ---- the fixture ---------------------------------------------------------------------

// The program on a desktop session: its own session bus, accessibility on
// at start unless the test says otherwise.
class TAccessibleProgram : public TWindowTest, protected TAtspiReader {
protected:
  explicit TAccessibleProgram(int Dpi = 96, TWindowManager Manager = {"none", {}}, bool OnAtStart = true,
                              std::string Executable = TAMBOREL_EXECUTABLE)
      : TWindowTest(std::move(Executable), Dpi), Manager(std::move(Manager)), OnAtStart(OnAtStart) {}

  void BeforeProgram() override {
    if (!Manager.Command.empty()) {
      TProcessOptions Options;
      Options.Display = Server->DisplayName();
      WindowManager = std::make_unique<TProcess>(
          Manager.Command.front(), std::vector<std::string>(Manager.Command.begin() + 1, Manager.Command.end()),
          Options);
      Session->SearchFrames(true);
      ASSERT_TRUE(Session->WaitForWindowManager(StartTimeout, [&] { return !WindowManager->Running(); }))
          << Manager.Name << " did not come up";
    }
    StartBus();
  }

  void StartBus() {
    try {
      Bus = std::make_unique<TSessionBus>(Server->DisplayName(), StartTimeout);
    } catch (const std::exception &Error) {
      FAIL() << Error.what();
    }
    ProgramEnvironment = Bus->Environment();
    // Our own client finds the buses as the program does.
    setenv("DBUS_SESSION_BUS_ADDRESS", Bus->Address().c_str(), 1);
    setenv("DISPLAY", Server->DisplayName().c_str(), 1);
    if (OnAtStart)
      SetAccessibility(true);
  }

  void SetAccessibility(bool On) {
    try {
      Bus->SetAccessibility(On, ChangeTimeout);
    } catch (const std::exception &Error) {
      FAIL() << Error.what();
    }
  }

  void TearDown() override {
    Listener.reset();
    TWindowTest::TearDown();
    WindowManager.reset();
    if (Bus) {
      const std::vector<pid_t> Left = Bus->Stop();
      EXPECT_TRUE(Left.empty()) << Left.size() << " processes of the session outlived it, the first "
                                << Left.front();
    }
  }

  // The application "Tamborel" on the bus, once it is there.
  TObject WaitForApplication() {
    // libatspi keeps the buses it first found for the life of the process:
    // a test a process, as CTest runs them.
    static const std::string FirstBus = Bus->Address();
    static const bool Started = atspi_init() >= 0;
    EXPECT_TRUE(Started);
    if (FirstBus != Bus->Address())
      ADD_FAILURE() << "one test a process: libatspi is still on an earlier test's buses";
    return TAtspiReader::WaitForApplication([&] { return Program->Running(); }, StartTimeout);
  }

  TTree WaitForTree() { return TreeOf(WaitForApplication()); }

  bool WaitForEvent(const std::string &Type, const std::string &Source, int Detail) {
    return TAtspiReader::WaitForEvent(Type, Source, Detail, ChangeTimeout);
  }

  TRect OnScreen(const TRect &InClient) const {
    return {Client.Left + InClient.Left, Client.Top + InClient.Top, InClient.Width, InClient.Height};
  }

  TWindowManager Manager;
  bool OnAtStart;
  std::unique_ptr<TProcess> WindowManager;
  std::unique_ptr<TSessionBus> Bus;
};

// ---- the tree -----------------------------------------------------------------------------

struct TDesktop {
  const char *Name;
  int Dpi;
  TWindowManager Manager;
};

const TDesktop Desktops[] = {
    {"At96Dpi", 96, {"none", {}}},
    {"At144Dpi", 144, {"none", {}}},
    {"UnderOpenbox", 96, {"Openbox", {TAMBOREL_OPENBOX, "--sm-disable"}}},
    {"UnderIceWM", 144, {"IceWM", {TAMBOREL_ICEWM}}},
};

class TAccessibleTree : public TAccessibleProgram, public ::testing::WithParamInterface<TDesktop> {
protected:
  TAccessibleTree() : TAccessibleProgram(GetParam().Dpi, GetParam().Manager) {}
};

TEST_P(TAccessibleTree, NamesRolesStatesAndPlacesAreTheWindowsOwn) {
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  ExpectTheWindowsParts(Tree);
  AtspiAccessible *Picture = Tree.Controls[0].get(), *OneStep = Tree.Controls[1].get(),
                  *Start = Tree.Controls[2].get();
  // One button has the keyboard focus, the first in tab order, with a
  // window manager too (one that gives the window the focus while it is
  // being shown made the toolkit pick a button first).
  EXPECT_TRUE(WaitPumping([&] { return Has(OneStep, ATSPI_STATE_FOCUSED) != Has(Start, ATSPI_STATE_FOCUSED); },
                          ChangeTimeout));
  EXPECT_TRUE(Has(OneStep, ATSPI_STATE_FOCUSED));

  // Places on the screen, as the X server has them: the buttons, the
  // picture over the whole client area, the frame as the window manager
  // draws it (the window itself without one).
  EXPECT_EQ(ExtentsOf(OneStep), OnScreen(Button1));
  EXPECT_EQ(ExtentsOf(Start), OnScreen(Button2));
  EXPECT_EQ(ExtentsOf(Picture), Client);
  const TRect Frame = Manager.Command.empty() ? Client : Session->OuterArea(TopLevel).value_or(TRect{});
  EXPECT_EQ(ExtentsOf(Tree.Frame.get()), Frame);
  EXPECT_EQ(ProgramStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(On, TAccessibleTree, ::testing::ValuesIn(Desktops),
                         [](const ::testing::TestParamInfo<TDesktop> &Info) { return std::string(Info.param.Name); });

// ---- the buttons' action, the focus and the caption ------------------------------------------

using TAccessibleButtons = TAccessibleProgram;

TEST_F(TAccessibleButtons, ClickActionLeavesOneStepAsAMouseClickDoes) {
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  // By mouse: the line, and One Step's face with the focus.
  const TPicture Clicked = ClickButton(Button1);
  TPicture Expected = WithWrites(Background, OneStepWrites(0));
  ASSERT_TRUE(WaitForScreen(Expected, "the line of the mouse click"));
  // The focus moves away; the action brings it back, as a click does, and
  // draws the next line.
  Listen({"object:state-changed:focused"});
  PressKey(XK_Tab);
  ASSERT_TRUE(WaitForEvent("object:state-changed:focused", "Start", 1));
  Events.clear();
  ASSERT_TRUE(DoAction(Tree.Controls[1].get()));
  Expected = WithWrites(Expected, OneStepWrites(1));
  ASSERT_TRUE(WaitForScreen(Expected, "the line of the action"));
  EXPECT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, Button1) == Clicked; }, ChangeTimeout,
                      "One Step's face as the mouse click left it"));
  EXPECT_TRUE(WaitForEvent("object:state-changed:focused", "One Step", 1));
  EXPECT_TRUE(WaitForEvent("object:state-changed:focused", "Start", 0));
  EXPECT_EQ(ProgramStderr(), "");
}

TEST_F(TAccessibleButtons, ClickActionStartsTheAnimationAsAMouseClickDoes) {
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  AtspiAccessible *Start = Tree.Controls[2].get();
  Listen({"object:property-change:accessible-name"});
  // By mouse: Start becomes Stop, with the focus; clicked again, it stops.
  const TPicture Stop = ClickButton(Button2);
  ASSERT_TRUE(WaitForEvent("object:property-change:accessible-name", "Stop", 0));
  ClickButton(Button2);
  ASSERT_TRUE(WaitForEvent("object:property-change:accessible-name", "Start", 0));
  PressKey(XK_Tab); // the focus to One Step
  const std::optional<TPicture> Stopped = WaitUntilStill(600ms, ChangeTimeout);
  ASSERT_TRUE(Stopped);
  Events.clear();

  ASSERT_TRUE(DoAction(Start));
  EXPECT_TRUE(WaitForEvent("object:property-change:accessible-name", "Stop", 0));
  EXPECT_EQ(NameOf(Start), "Stop");
  EXPECT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, Button2) == Stop; }, ChangeTimeout,
                      "Stop's face as the mouse click left it"));
  EXPECT_TRUE(WaitFor([&](const TPicture &Now) { return !SameOutsideButtons(Now, *Stopped); }, ChangeTimeout,
                      "the animation going on"));
  EXPECT_EQ(ProgramStderr(), "");
}

TEST_F(TAccessibleButtons, FrameIsActiveWhileItsWindowHasTheFocus) {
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

// ---- keys ---------------------------------------------------------------------------------

TEST_F(TAccessibleButtons, KeyConsumedByAnAssistiveTechnologyNeverReachesTheProgram) {
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame);
  ASSERT_TRUE(WaitPumping([&] { return Has(Tree.Controls[1].get(), ATSPI_STATE_FOCUSED); }, ChangeTimeout));
  TKeys Keys;
  const TKeystrokeListener Listener(Keys);
  // Space presses the focused One Step, unless the listener takes it.
  PressKey(XK_space);
  ASSERT_TRUE(WaitPumping([&] { return Keys.Seen.size() >= 2; }, ChangeTimeout)) << "the listener saw the key";
  EXPECT_EQ(Keys.Seen[0], std::make_pair(static_cast<unsigned long>(XK_space), true));
  EXPECT_EQ(Keys.Seen[1], std::make_pair(static_cast<unsigned long>(XK_space), false));
  std::optional<TPicture> Still = WaitUntilStill(600ms, ChangeTimeout);
  ASSERT_TRUE(Still);
  EXPECT_TRUE(MatchesOutsideButtons(Background, *Still)) << "the consumed key drew a line";
  // Let through, the next one draws the first line, and no more.
  Keys.Consume = false;
  PressKey(XK_space);
  EXPECT_TRUE(WaitPumping([&] { return Keys.Seen.size() >= 4; }, ChangeTimeout));
  EXPECT_TRUE(WaitForScreen(WithWrites(Background, OneStepWrites(0)), "the line of the key let through"));
  Still = WaitUntilStill(600ms, ChangeTimeout);
  ASSERT_TRUE(Still);
  EXPECT_TRUE(MatchesOutsideButtons(WithWrites(Background, OneStepWrites(0)), *Still));
}

// ---- message boxes --------------------------------------------------------------------------

struct TFailure {
  const char *Name;
  const char *Executable;
  bool WindowFirst; // the main window comes up, and clicking Start fails; else the start fails
};

const TFailure Failures[] = {
    {"TimerFailure", TAMBOREL_FAILTIMER, true},
    {"StartFailure", TAMBOREL_NOTJPEG, false},
};

class TAccessibleAlert : public TAccessibleProgram, public ::testing::WithParamInterface<TFailure> {
protected:
  TAccessibleAlert() : TAccessibleProgram(96, {"none", {}}, true, GetParam().Executable) {}
  void SetUp() override {
    if (GetParam().WindowFirst)
      TAccessibleProgram::SetUp();
    else
      Launch(Executable, Dpi, Depth); // no main window to wait for
  }
};

TEST_P(TAccessibleAlert, MessageBoxIsAnAlertWithItsMessageAndItsButton) {
  TObject App = WaitForApplication();
  ASSERT_TRUE(App);
  if (GetParam().WindowFirst) {
    std::vector<TObject> Windows = ChildrenOf(App.get());
    ASSERT_EQ(Windows.size(), 1u);
    ASSERT_TRUE(DoAction(ChildrenOf(Windows[0].get()).at(2).get())) << "Start";
  }
  TObject Alert = WaitForAlert(App.get(), ChangeTimeout);
  ASSERT_TRUE(Alert) << "no alert on the bus";
  const std::vector<TObject> Parts = ExpectAnAlertsParts(Alert.get());
  ASSERT_EQ(Parts.size(), 2u) << "the message and its button";

  // Its button closes it as a click would: the start that failed ends the
  // program with 1; the timer's failure leaves the window.
  ASSERT_TRUE(DoAction(Parts[1].get()));
  if (GetParam().WindowFirst) {
    EXPECT_TRUE(WaitPumping([&] { return ChildrenOf(App.get()).size() == 1; }, ChangeTimeout))
        << "the alert still there";
    EXPECT_TRUE(Program->Running());
  } else {
    EXPECT_EQ(Program->WaitForExit(ChangeTimeout), std::optional<int>(1));
  }
}

INSTANTIATE_TEST_SUITE_P(On, TAccessibleAlert, ::testing::ValuesIn(Failures),
                         [](const ::testing::TestParamInfo<TFailure> &Info) { return std::string(Info.param.Name); });

// ---- other programs on the desktop -------------------------------------------------------

class TManyClients : public TAccessibleProgram, public ::testing::WithParamInterface<TFileLimit> {
protected:
  // Waits for the frames of the ticks after the one shown now, in order: a
  // loop that stopped ticking, or fell behind, never shows them.
  bool WaitForTicks(int Count) {
    const std::vector<TPicture> Frames = TickFrames(Background, ChildWindows);
    std::optional<int> Now;
    if (!WaitFor([&](const TPicture &Shot) { return (Now = FrameShown(Frames, Shot, ChildWindows)).has_value(); },
                 ChangeTimeout, "a tick's frame"))
      return false;
    for (int N = 1; N <= Count; ++N) {
      const TPicture &Next = Frames[(*Now + N) % TickCycle];
      if (!WaitFor([&](const TPicture &Shot) { return SameOutsideButtons(Next, Shot); }, ChangeTimeout,
                   "the frame of the tick " + std::to_string(N) + " after", &Next))
        return false;
    }
    return true;
  }
};

// Clients of the bridge's own socket that connect and say nothing, more
// than the program has descriptors for at the lower limit: it takes what
// it can, refuses the rest, and goes on ticking, asleep between ticks.
TEST_P(TManyClients, ThousandsOfSilentClientsLeaveItTickingAndIdle) {
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  ASSERT_TRUE(DoAction(Tree.Controls[2].get())) << "Start";
  ASSERT_TRUE(SetOpenFileLimit(Program->Pid(), GetParam().Soft));
  RaiseOwnOpenFileLimit();
  const std::string Address = PrivateSocketOf(Tree.Application.get());
  ASSERT_FALSE(Address.empty());

  TSilentClients Silent(Address, ManyClients, StartTimeout);
  // It took them, up to what it keeps for itself below its limit.
  ASSERT_TRUE(WaitPumping(
      [&] { return OpenDescriptors(Program->Pid()) >= std::min<long>(ManyClients, GetParam().Soft - 128); },
      ChangeTimeout))
      << "it took " << OpenDescriptors(Program->Pid()).value_or(-1) << " descriptors";
  EXPECT_LT(OpenDescriptors(Program->Pid()).value_or(0), GetParam().Soft - 16) << "none kept for itself";
  const std::optional<double> Share = CoreShareSettling(Program->Pid(), 0.1, 2s, ChangeTimeout);
  ASSERT_TRUE(Share) << "ended with " << Program->WaitForExit(0ms).value_or(-1) << ": " << ProgramStderr();
  EXPECT_LT(*Share, 0.1) << "of a core while the clients hold on";
  EXPECT_TRUE(WaitForTicks(3));
  EXPECT_EQ(NameOf(Tree.Controls[2].get()), "Stop") << "the tree answers";
  EXPECT_TRUE(Program->Running());
}

INSTANTIATE_TEST_SUITE_P(At, TManyClients, ::testing::ValuesIn(FileLimits),
                         [](const ::testing::TestParamInfo<TFileLimit> &Info) { return std::string(Info.param.Name); });

// ---- calls for what the objects lack ---------------------------------------------------------

// A button has no text, value or table: a client that asks, again and
// again, gets an error each time, and the program's output stays a few
// lines long however often it is asked.
TEST_F(TAccessibleButtons, CallsForInterfacesItLacksAreRefusedQuietly) {
  ASSERT_TRUE(WaitForApplication());
  TFreshReader Reader;
  const std::vector<TFreshReader::TObjectRef> Controls = Reader.TamborelsControls();
  ASSERT_EQ(Controls.size(), 3u);
  const auto Ints = [](dbus_int32_t A, dbus_int32_t B) {
    return [=](DBusMessage *Message) {
      dbus_message_append_args(Message, DBUS_TYPE_INT32, &A, DBUS_TYPE_INT32, &B, DBUS_TYPE_INVALID);
    };
  };
  const auto Property = [](const char *Interface, const char *Name) {
    return [=](DBusMessage *Message) {
      dbus_message_append_args(Message, DBUS_TYPE_STRING, &Interface, DBUS_TYPE_STRING, &Name, DBUS_TYPE_INVALID);
    };
  };
  struct TLacking {
    const char *Interface, *Member;
    std::function<void(DBusMessage *)> Append;
  };
  const TLacking Calls[] = {
      {"org.a11y.atspi.Text", "GetText", Ints(0, -1)},
      {"org.a11y.atspi.Table", "GetAccessibleAt", Ints(0, 0)},
      {"org.freedesktop.DBus.Properties", "Get", Property("org.a11y.atspi.Value", "CurrentValue")},
  };
  for (const TLacking &Call : Calls)
    for (int I = 0; I < 700; ++I)
      ASSERT_FALSE(Reader.CallSucceeds(Controls[1], Call.Interface, Call.Member, Call.Append))
          << Call.Interface << "." << Call.Member;
  EXPECT_TRUE(Program->Running());
  // Each call once made the library print a hundred bytes.
  EXPECT_LT(ProgramStderr().size(), 4096u) << ProgramStderr().substr(0, 1000);
}

// ---- the accessibility bus starting again --------------------------------------------------

class TAccessibilityBusAgain : public TAccessibleProgram, public ::testing::WithParamInterface<TBusRestart> {};

// The program joins the new bus as it joined the first: the tree is there,
// and its actions act.
TEST_P(TAccessibilityBusAgain, TreeIsOnTheNewBus) {
  ASSERT_TRUE(WaitForApplication());
  try {
    Bus->EndAccessibilityBus(GetParam().Part, GetParam().Signal, ChangeTimeout);
  } catch (const std::exception &Error) {
    FAIL() << Error.what();
  }
  // The desktop's switch is still on: its settings say so to the new
  // launcher, which a screen reader's start (or the switch) starts.
  SetAccessibility(true);
  std::vector<TFreshReader::TObjectRef> Controls;
  std::vector<std::string> Names;
  ASSERT_TRUE(::WaitFor(
      [&] {
        TFreshReader Reader;
        Controls = Reader.TamborelsControls();
        Names.clear();
        for (const auto &Control : Controls)
          Names.push_back(Reader.NameOf(Control));
        return Names.size() == 3 && Names[1] == "One Step" && Names[2] == "Start";
      },
      ChangeTimeout))
      << "the window on the new bus has " << Names.size() << " controls";
  EXPECT_TRUE(TFreshReader().DoAction(Controls[1]));
  EXPECT_TRUE(WaitForScreen(WithWrites(Background, OneStepWrites(0)), "the line of One Step's action"));
  EXPECT_TRUE(Program->Running());
  EXPECT_EQ(ProgramStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(After, TAccessibilityBusAgain, ::testing::ValuesIn(BusRestarts),
                         [](const ::testing::TestParamInfo<TBusRestart> &Info) { return std::string(Info.param.Name); });

// ---- accessibility off: nothing of it ------------------------------------------------------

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

class TAccessibilityOff : public TAccessibleProgram, public ::testing::WithParamInterface<TOff> {
protected:
  TAccessibilityOff() : TAccessibleProgram(96, {"none", {}}, false) {}

  void BeforeProgram() override {
    try {
      Runtime = MakePrivateFolder("tamborel-runtime");
    } catch (const std::exception &Error) {
      FAIL() << Error.what();
    }
    switch (GetParam().Session) {
    case TSession::NoBusAtAll:
      // No address, and no bus where the session's would be: libdbus would
      // launch one through the X display here.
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
      StartBus();
      break;
    case TSession::StatusOff:
      StartBus();
      SetAccessibility(false);
      break;
    case TSession::NoAtBridge:
      StartBus();
      SetAccessibility(true);
      ProgramEnvironment.push_back("NO_AT_BRIDGE=1");
      break;
    }
  }

  void TearDown() override {
    TAccessibleProgram::TearDown();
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
  EXPECT_EQ(AccessibilityLibraries(Program->Pid()), std::vector<std::string>{});
  EXPECT_EQ(LoadsLibDBus(Program->Pid()), GetParam().Asks);
  EXPECT_EQ(DescendantsOf(Program->Pid()), std::vector<pid_t>{});
  if (GetParam().Session == TSession::BusWithoutLauncher) {
    EXPECT_EQ(Bus->Processes().size(), 1u) << "asking started the accessibility bus's launcher";
  }
  EXPECT_EQ(ProgramStdout(), "");
  EXPECT_EQ(ProgramStderr(), "");

  if (!GetParam().TurnsOnLater)
    return;
  SetAccessibility(true);
  EXPECT_TRUE(WaitForApplication()) << "turned on while running";
  const std::vector<std::string> Loaded = AccessibilityLibraries(Program->Pid());
  EXPECT_TRUE(std::any_of(Loaded.begin(), Loaded.end(),
                          [](const std::string &L) { return L.find("tamborel-atspi") != std::string::npos; }));
  EXPECT_EQ(ProgramStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(When, TAccessibilityOff, ::testing::ValuesIn(Offs),
                         [](const ::testing::TestParamInfo<TOff> &Info) { return std::string(Info.param.Name); });

// ---- the status from outside: only its owner's word, in any size -----------------------------

// The program off on a bus where a stand-in for the accessibility bus's
// launcher owns org.a11y.Bus and says off, and another program is there.
class TStatusFromOutside : public TAccessibleProgram {
protected:
  TStatusFromOutside() : TAccessibleProgram(96, {"none", {}}, false) {}

  void BeforeProgram() override {
    StartBus();
    ASSERT_NO_THROW(Owner = std::make_unique<TStatusOwner>(Bus->Address(), false));
    ASSERT_NO_THROW(Intruder = std::make_unique<TBusPeer>(Bus->Address()));
  }

  void TearDown() override {
    Intruder.reset();
    Owner.reset();
    TAccessibleProgram::TearDown();
  }

  // The program's one connection to the session bus, once it is another
  // than Former's.
  std::string ProgramsName(const std::string &Former = "") {
    std::string Found;
    ::WaitFor(
        [&] {
          const std::vector<std::string> Names = Intruder->NamesOf(Program->Pid(), {Former});
          Found = Names.size() == 1 ? Names.front() : "";
          return !Found.empty();
        },
        ChangeTimeout);
    return Found;
  }

  // Once true, the program has read all the intruder sent Name before.
  bool Pinged(const std::string &Name) {
    Intruder->StartPing(Name);
    return ::WaitFor([&] { return Intruder->PingAnswered(); }, ChangeTimeout);
  }

  bool ModuleLoaded() const {
    const std::vector<std::string> Loaded = AccessibilityLibraries(Program->Pid());
    return std::any_of(Loaded.begin(), Loaded.end(),
                       [](const std::string &L) { return L.find("tamborel-atspi") != std::string::npos; });
  }

  std::unique_ptr<TStatusOwner> Owner;
  std::unique_ptr<TBusPeer> Intruder;
};

TEST_F(TStatusFromOutside, StatusFromAnotherNameLoadsNothing) {
  const std::string Name = ProgramsName();
  ASSERT_FALSE(Name.empty());
  for (const GDBusMessageByteOrder Order : {G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN, G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN})
    for (const std::string &To : {std::string(), Name})
      Intruder->Send({true, {}, 0, To, Order});
  ASSERT_TRUE(Pinged(Name));
  EXPECT_EQ(AccessibilityLibraries(Program->Pid()), std::vector<std::string>{});
  Owner->Set(true);
  EXPECT_TRUE(::WaitFor([&] { return ModuleLoaded(); }, ChangeTimeout)) << "the owner's word no longer taken";
}

TEST_F(TStatusFromOutside, HugeSignalsLeaveResidentMemoryAsItWas) {
  std::string Name = ProgramsName();
  ASSERT_TRUE(!Name.empty() && Pinged(Name));
  const std::optional<TMemoryFigures> Before = MemoryOf(Program->Pid());
  ASSERT_TRUE(Before);
  // From the owner to everyone, which the bus passes on; from anyone to the
  // program's name, which it passes on whatever the rules. Each ends the
  // program's connection, and the program asks again.
  constexpr std::size_t Huge = 60 << 20;
  Owner->Send({false, {}, Huge, "", G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN});
  Name = ProgramsName(Name);
  ASSERT_FALSE(Name.empty()) << "the program is not on the bus again";
  Intruder->Send({false, {}, Huge, Name, G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN});
  Name = ProgramsName(Name);
  ASSERT_TRUE(!Name.empty() && Pinged(Name)) << "the program is not on the bus again";
  const std::optional<TMemoryFigures> After = MemoryOf(Program->Pid());
  ASSERT_TRUE(After);
  EXPECT_LE(After->RssKiB, Before->RssKiB + 2048) << "resident before: " << Before->RssKiB << " kB";
  EXPECT_EQ(AccessibilityLibraries(Program->Pid()), std::vector<std::string>{});
  Owner->Set(true);
  EXPECT_TRUE(::WaitFor([&] { return ModuleLoaded(); }, ChangeTimeout)) << "the status no longer followed";
}

} // namespace
