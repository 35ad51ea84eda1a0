// The Wayland program as assistive technologies see it on the AT-SPI bus,
// read through libatspi as a screen reader reads it: the tree, its names,
// roles, states and places, the buttons' action against a mouse click pixel
// for pixel, the focus and the active window, the caption's change, the keys
// offered first, the message box; and, with accessibility off, nothing of it
// at all. Each test has a headless KWin and a session bus of its own, on
// which the accessibility bus starts on demand.

#include "AtspiClient.h"
#include "OutsideCallers.h"
#include "ProcessFigures.h"
#include "SessionBus.h"
#include "StatusOwner.h"
#include "WaylandProgram.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

class TWaylandAccessibleTest : public TWaylandProgramTest, protected TAtspiReader {
protected:
  // The program on KWin at Scale with a session bus of the test's own;
  // accessibility set on or off at start (which starts the accessibility
  // bus's launcher), else left to no launcher at all. Extra goes to its
  // environment.
  void StartOnBus(const TScale &Scale, std::optional<bool> Accessibility,
                  const std::string &Executable = TAMBOREL_WAYLAND_EXECUTABLE, std::vector<std::string> Extra = {}) {
    // Nothing of the test's session reaches an X server: the accessibility
    // bus would publish itself on the display's root window.
    unsetenv("DISPLAY");
    try {
      Bus = std::make_unique<TSessionBus>("", 60s);
      if (Accessibility)
        Bus->SetAccessibility(*Accessibility, 60s);
    } catch (const std::exception &Error) {
      FAIL() << Error.what();
    }
    // Our own client finds the buses as the program does.
    setenv("DBUS_SESSION_BUS_ADDRESS", Bus->Address().c_str(), 1);
    Extra.push_back("DBUS_SESSION_BUS_ADDRESS=" + Bus->Address());
    Start(Scale, Executable, Extra);
  }

  void TearDown() override {
    Listener.reset();
    TWaylandProgramTest::TearDown();
    if (Bus) {
      const std::vector<pid_t> Left = Bus->Stop();
      EXPECT_TRUE(Left.empty()) << Left.size() << " processes of the session outlived it";
    }
  }

  // The application "Tamborel" on the bus, once it has a window there.
  TObject WaitForApplication() {
    // libatspi keeps the buses it first found for the life of the process:
    // a test a process, as CTest runs them.
    static const bool Started = atspi_init() >= 0;
    EXPECT_TRUE(Started);
    return TAtspiReader::WaitForApplication([&] { return Program->Running(); }, 60s);
  }

  TTree WaitForTree() { return TreeOf(WaitForApplication()); }

  bool WaitForEvent(const std::string &Type, const std::string &Source, int Detail) {
    return TAtspiReader::WaitForEvent(Type, Source, Detail, 60s);
  }

  // A button's face on the screen now.
  TPicture Face(const TRect &Button) {
    return Crop(Crop(KWin->Screenshot(), {At->first, At->second, Width, Height}), Button);
  }

  std::unique_ptr<TSessionBus> Bus;
};

// ---- the tree -------------------------------------------------------------------------------

class TWaylandAccessibleTree : public TWaylandAccessibleTest, public ::testing::WithParamInterface<TScale> {};

// A Wayland client does not know where its window is: the window is at 0, 0
// with its size in device pixels, the controls at their places in it.
TEST_P(TWaylandAccessibleTree, NamesRolesStatesAndPlacesInTheWindow) {
  StartOnBus(GetParam(), true);
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height)));
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  ExpectTheWindowsParts(Tree);
  AtspiAccessible *Picture = Tree.Controls[0].get(), *OneStepButton = Tree.Controls[1].get(),
                  *Start = Tree.Controls[2].get();

  EXPECT_EQ(ExtentsOf(Tree.Frame.get()), (TRect{0, 0, Width, Height}));
  EXPECT_EQ(ExtentsOf(Picture), (TRect{0, 0, Width, Height}));
  EXPECT_EQ(ExtentsOf(OneStepButton), OneStep);
  EXPECT_EQ(ExtentsOf(Start), StartStop);

  // Once the window has the keyboard, it is active and the first button in
  // tab order has the focus.
  Click(OneStep);
  EXPECT_TRUE(WaitPumping([&] { return Has(Tree.Frame.get(), ATSPI_STATE_ACTIVE); }, 60s));
  EXPECT_TRUE(WaitPumping([&] { return Has(OneStepButton, ATSPI_STATE_FOCUSED); }, 60s));
  EXPECT_FALSE(Has(Start, ATSPI_STATE_FOCUSED));
  EXPECT_EQ(Program->Stderr(), "");

  // Read and then left alone, it sleeps until the bus or the compositor has
  // something: a whole second comes when it does not run at all.
  std::optional<std::uint64_t> Last;
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::optional<std::uint64_t> Now = TimesRun(Program->Pid());
        const bool Slept = Now && Last == Now;
        Last = Now;
        return Slept;
      },
      60s, 1s))
      << "it keeps waking up with nothing to do";
}

INSTANTIATE_TEST_SUITE_P(Scales, TWaylandAccessibleTree, ::testing::Values(TScale{1, 96}, TScale{1.5, 144}),
                         [](const ::testing::TestParamInfo<TScale> &Info) {
                           return "Scale" + std::to_string(static_cast<int>(std::lround(Info.param.Factor * 100)));
                         });

constexpr TScale Unscaled{1, 96};

// ---- the buttons' action, the focus and the caption ------------------------------------------

TEST_F(TWaylandAccessibleTest, ClickActionLeavesOneStepAsAMouseClickDoes) {
  StartOnBus(Unscaled, true);
  TPicture Expected = StretchedPicture(Width, Height);
  ASSERT_TRUE(Shows(Expected));
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  // By mouse: the line, and One Step's face with the focus.
  Click(OneStep);
  Expected = WithWrites(Expected, OneStepWrites(0), Buttons);
  ASSERT_TRUE(Shows(Expected));
  ASSERT_TRUE(WaitPumping([&] { return Has(Tree.Controls[1].get(), ATSPI_STATE_FOCUSED); }, 60s));
  const TPicture Clicked = Face(OneStep);
  // The focus moves away (a focus event each); the action brings it back,
  // as a click does, and draws the next line.
  Listen({"object:state-changed:focused"});
  KWin->PressKey(TKey::Tab);
  ASSERT_TRUE(WaitForEvent("object:state-changed:focused", "Start", 1));
  EXPECT_TRUE(WaitForEvent("object:state-changed:focused", "One Step", 0));
  Events.clear();
  ASSERT_TRUE(DoAction(Tree.Controls[1].get()));
  Expected = WithWrites(Expected, OneStepWrites(1), Buttons);
  ASSERT_TRUE(Shows(Expected)) << "the line of the action";
  EXPECT_TRUE(WaitFor([&] { return Face(OneStep) == Clicked; }, 60s, 100ms))
      << "One Step's face as the mouse click left it";
  EXPECT_TRUE(WaitForEvent("object:state-changed:focused", "One Step", 1));
  EXPECT_TRUE(WaitForEvent("object:state-changed:focused", "Start", 0));
  EXPECT_EQ(Program->Stderr(), "");
}

TEST_F(TWaylandAccessibleTest, ClickActionStartsAndStopsTheAnimationAndRenamesTheButton) {
  StartOnBus(Unscaled, true);
  const TPicture Background = StretchedPicture(Width, Height);
  ASSERT_TRUE(Shows(Background));
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  AtspiAccessible *Start = Tree.Controls[2].get();
  Listen({"object:property-change:accessible-name"});
  ASSERT_TRUE(DoAction(Start));
  EXPECT_TRUE(WaitForEvent("object:property-change:accessible-name", "Stop", 0));
  EXPECT_EQ(NameOf(Start), "Stop");
  EXPECT_TRUE(Ticks(TickFrames(Background, Buttons))) << "the animation running";
  Events.clear();
  ASSERT_TRUE(DoAction(Start));
  EXPECT_TRUE(WaitForEvent("object:property-change:accessible-name", "Start", 0));
  EXPECT_EQ(Program->Stderr(), "");
}

// ---- other programs on the desktop -------------------------------------------------------

class TWaylandManyClients : public TWaylandAccessibleTest, public ::testing::WithParamInterface<TFileLimit> {};

// Clients of the bridge's own socket that connect and say nothing, more
// than the program has descriptors for at the lower limit: it takes what
// it can, refuses the rest, and goes on ticking, asleep between ticks.
TEST_P(TWaylandManyClients, ThousandsOfSilentClientsLeaveItTickingAndIdle) {
  StartOnBus(Unscaled, true);
  const TPicture Background = StretchedPicture(Width, Height);
  ASSERT_TRUE(Shows(Background));
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  ASSERT_TRUE(DoAction(Tree.Controls[2].get())) << "Start";
  ASSERT_TRUE(SetOpenFileLimit(Program->Pid(), GetParam().Soft));
  RaiseOwnOpenFileLimit();
  const std::string Address = PrivateSocketOf(Tree.Application.get());
  ASSERT_FALSE(Address.empty());

  TSilentClients Silent(Address, ManyClients, 60s);
  // It took them, up to what it keeps for itself below its limit.
  ASSERT_TRUE(WaitPumping(
      [&] { return OpenDescriptors(Program->Pid()) >= std::min<long>(ManyClients, GetParam().Soft - 128); }, 60s))
      << "it took " << OpenDescriptors(Program->Pid()).value_or(-1) << " descriptors";
  EXPECT_LT(OpenDescriptors(Program->Pid()).value_or(0), GetParam().Soft - 16) << "none kept for itself";
  const std::optional<double> Share = CoreShareSettling(Program->Pid(), 0.1, 2s, 60s);
  ASSERT_TRUE(Share) << "ended with " << Program->WaitForExit(0ms).value_or(-1) << ": " << Program->Stderr();
  EXPECT_LT(*Share, 0.1) << "of a core while the clients hold on";
  EXPECT_TRUE(Ticks(TickFrames(Background, Buttons)));
  EXPECT_EQ(NameOf(Tree.Controls[2].get()), "Stop") << "the tree answers";
  EXPECT_TRUE(Program->Running());
}

INSTANTIATE_TEST_SUITE_P(At, TWaylandManyClients, ::testing::ValuesIn(FileLimits),
                         [](const ::testing::TestParamInfo<TFileLimit> &Info) { return std::string(Info.param.Name); });

// ---- the accessibility bus starting again --------------------------------------------------

class TWaylandAccessibilityBusAgain : public TWaylandAccessibleTest,
                                      public ::testing::WithParamInterface<TBusRestart> {};

// The program joins the new bus as it joined the first: the tree is there,
// and its actions act.
TEST_P(TWaylandAccessibilityBusAgain, TreeIsOnTheNewBus) {
  StartOnBus(Unscaled, true);
  const TPicture Background = StretchedPicture(Width, Height);
  ASSERT_TRUE(Shows(Background));
  ASSERT_TRUE(WaitForApplication());
  try {
    Bus->EndAccessibilityBus(GetParam().Part, GetParam().Signal);
    // The desktop's switch is still on: its settings say so to the new
    // launcher, which a screen reader's start (or the switch) starts.
    Bus->SetAccessibility(true, 60s);
  } catch (const std::exception &Error) {
    FAIL() << Error.what();
  }
  std::vector<TFreshReader::TObjectRef> Controls;
  std::vector<std::string> Names;
  ASSERT_TRUE(WaitFor(
      [&] {
        TFreshReader Reader;
        Controls = Reader.TamborelsControls();
        Names.clear();
        for (const auto &Control : Controls)
          Names.push_back(Reader.NameOf(Control));
        return Names.size() == 3 && Names[1] == "One Step" && Names[2] == "Start";
      },
      60s))
      << "the window on the new bus has " << Names.size() << " controls";
  EXPECT_TRUE(TFreshReader().DoAction(Controls[1]));
  EXPECT_TRUE(Shows(WithWrites(Background, OneStepWrites(0), Buttons)));
  EXPECT_TRUE(Program->Running());
  EXPECT_EQ(Program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(After, TWaylandAccessibilityBusAgain, ::testing::ValuesIn(BusRestarts),
                         [](const ::testing::TestParamInfo<TBusRestart> &Info) { return std::string(Info.param.Name); });

// ---- keys -----------------------------------------------------------------------------------

// xkbcommon's keysyms are X's: a screen reader's listener sees the X keysym,
// pressed and released, and a key it consumes never reaches the window.
TEST_F(TWaylandAccessibleTest, KeyConsumedByAnAssistiveTechnologyNeverReachesTheProgram) {
  StartOnBus(Unscaled, true);
  const TPicture Background = StretchedPicture(Width, Height);
  ASSERT_TRUE(Shows(Background));
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  // The window takes the keyboard from a click on the picture, clear of the
  // buttons: nothing is drawn.
  KWin->Click(At->first + 10, At->second + 10);
  ASSERT_TRUE(WaitPumping([&] { return Has(Tree.Controls[1].get(), ATSPI_STATE_FOCUSED); }, 60s));
  TKeys Keys;
  const TKeystrokeListener KeyListener(Keys);
  // Space presses the focused One Step, unless the listener takes it.
  KWin->PressKey(TKey::Space);
  ASSERT_TRUE(WaitPumping([&] { return Keys.Seen.size() >= 2; }, 60s)) << "the listener saw the key";
  EXPECT_EQ(Keys.Seen[0], std::make_pair(static_cast<unsigned long>(XK_space), true));
  EXPECT_EQ(Keys.Seen[1], std::make_pair(static_cast<unsigned long>(XK_space), false));
  // Let through, the next one draws the first line: the consumed one drew
  // none, or this would be the second.
  Keys.Consume = false;
  KWin->PressKey(TKey::Space);
  EXPECT_TRUE(WaitPumping([&] { return Keys.Seen.size() >= 4; }, 60s));
  EXPECT_TRUE(Shows(WithWrites(Background, OneStepWrites(0), Buttons))) << "the line of the key let through";
}

// ---- the message box ------------------------------------------------------------------------

// Start with no timer to be had opens the box: an alert, active while the
// frame is not, with its message and OK, whose action closes it; the frame
// is active again.
TEST_F(TWaylandAccessibleTest, MessageBoxIsAnAlertWithItsMessageAndItsButton) {
  StartOnBus(Unscaled, true, TAMBOREL_FAILTIMER_WAYLAND_EXECUTABLE);
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height)));
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  Click(OneStep); // the window takes the keyboard
  ASSERT_TRUE(WaitPumping([&] { return Has(Tree.Frame.get(), ATSPI_STATE_ACTIVE); }, 60s));
  Listen({"window:activate", "window:deactivate"});
  ASSERT_TRUE(DoAction(Tree.Controls[2].get())) << "Start";
  TObject Alert = WaitForAlert(Tree.Application.get(), 60s);
  ASSERT_TRUE(Alert) << "no alert on the bus";
  const std::vector<TObject> Parts = ExpectAnAlertsParts(Alert.get());
  ASSERT_EQ(Parts.size(), 2u) << "the message and its button";
  EXPECT_TRUE(WaitForEvent("window:deactivate", "Tamborel", 0)) << "the box took the keyboard";
  EXPECT_TRUE(WaitPumping([&] { return Has(Alert.get(), ATSPI_STATE_ACTIVE); }, 60s));
  EXPECT_TRUE(WaitPumping([&] { return Has(Parts[1].get(), ATSPI_STATE_FOCUSED); }, 60s)) << "OK";
  EXPECT_FALSE(Has(Tree.Controls[1].get(), ATSPI_STATE_FOCUSED)) << "One Step, while the box takes the keys";

  // OK's action closes it as a click would; the window stays.
  Events.clear();
  ASSERT_TRUE(DoAction(Parts[1].get()));
  EXPECT_TRUE(WaitPumping([&] { return ChildrenOf(Tree.Application.get()).size() == 1; }, 60s))
      << "the alert still there";
  EXPECT_TRUE(WaitForEvent("window:activate", "Tamborel", 0));
  EXPECT_TRUE(Program->Running());
}

// Closing the window while a client holds its objects: the window leaves
// the bus before its controls go, and the program ends as it always does.
TEST_F(TWaylandAccessibleTest, ClosingTheWindowEndsTheProgramAsWithoutAccessibility) {
  StartOnBus(Unscaled, true);
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height)));
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  Click(OneStep); // the window takes the keyboard
  ASSERT_TRUE(WaitPumping([&] { return Has(Tree.Frame.get(), ATSPI_STATE_ACTIVE); }, 60s));
  KWin->KeyDown(TKey::Alt);
  KWin->PressKey(TKey::F4);
  KWin->KeyUp(TKey::Alt);
  EXPECT_EQ(Program->WaitForExit(60s), std::optional<int>(0));
  EXPECT_EQ(Program->Stderr(), "");
}

// ---- accessibility off: nothing of it --------------------------------------------------------

struct TOff {
  const char *Name;
  bool StatusOff;  // the bus's launcher runs and says off; else it is not running
  bool NoAtBridge; // NO_AT_BRIDGE=1 with accessibility on
  bool TurnsOnLater;
  friend std::ostream &operator<<(std::ostream &Out, const TOff &C) { return Out << C.Name; }
};

class TWaylandAccessibilityOff : public TWaylandAccessibleTest, public ::testing::WithParamInterface<TOff> {};

TEST_P(TWaylandAccessibilityOff, LoadsNothingStartsNothingPrintsNothing) {
  const TOff &Case = GetParam();
  std::optional<bool> Status;
  if (Case.StatusOff || Case.NoAtBridge)
    Status = Case.NoAtBridge;
  StartOnBus(Unscaled, Status, TAMBOREL_WAYLAND_EXECUTABLE,
             Case.NoAtBridge ? std::vector<std::string>{"NO_AT_BRIDGE=1"} : std::vector<std::string>{});
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height))) << "the window came up: nothing held it back";
  EXPECT_EQ(AccessibilityLibraries(Program->Pid()), std::vector<std::string>{});
  EXPECT_EQ(LoadsLibDBus(Program->Pid()), !Case.NoAtBridge) << "libdbus asks the bus, and is loaded only to";
  EXPECT_EQ(DescendantsOf(Program->Pid()), std::vector<pid_t>{});
  if (!Case.StatusOff && !Case.NoAtBridge) {
    EXPECT_EQ(Bus->Processes().size(), 1u) << "asking started the accessibility bus's launcher";
  }
  EXPECT_EQ(Program->Stdout(), "");
  EXPECT_EQ(Program->Stderr(), "");
  if (!Case.TurnsOnLater)
    return;
  ASSERT_NO_THROW(Bus->SetAccessibility(true, 60s));
  EXPECT_TRUE(WaitForApplication()) << "turned on while running";
  const std::vector<std::string> Loaded = AccessibilityLibraries(Program->Pid());
  EXPECT_TRUE(std::any_of(Loaded.begin(), Loaded.end(),
                          [](const std::string &L) { return L.find("tamborel-atspi") != std::string::npos; }));
  EXPECT_EQ(Program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(When, TWaylandAccessibilityOff,
                         ::testing::Values(TOff{"BusWithoutLauncher", false, false, true},
                                           TOff{"StatusOff", true, false, true},
                                           TOff{"NoAtBridge", false, true, false}),
                         [](const ::testing::TestParamInfo<TOff> &Info) { return std::string(Info.param.Name); });

// ---- the status from outside -----------------------------------------------------------------

// A message too large for the status ends its connection; the Wayland loop
// asks the bus again a second later as the X11 one does, and the status is
// followed from then on.
TEST_F(TWaylandAccessibleTest, StatusFollowedAfterAHugeSignalEndedItsConnection) {
  StartOnBus(Unscaled, std::nullopt);
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height))) << "the window came up";
  std::unique_ptr<TStatusOwner> Owner;
  std::unique_ptr<TBusPeer> Peer;
  ASSERT_NO_THROW(Owner = std::make_unique<TStatusOwner>(Bus->Address(), false));
  ASSERT_NO_THROW(Peer = std::make_unique<TBusPeer>(Bus->Address()));
  // The program's one connection to the bus, once it is another than Former's.
  const auto ProgramsName = [&](const std::string &Former) {
    std::string Found;
    WaitFor(
        [&] {
          const std::vector<std::string> Names = Peer->NamesOf(Program->Pid(), {Former});
          Found = Names.size() == 1 ? Names.front() : "";
          return !Found.empty();
        },
        60s);
    return Found;
  };
  const std::string Name = ProgramsName("");
  ASSERT_FALSE(Name.empty());
  Peer->StartPing(Name); // answered once its rules are in place
  ASSERT_TRUE(WaitFor([&] { return Peer->PingAnswered(); }, 60s));
  Owner->Send({false, {}, 60 << 20, "", G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN});
  EXPECT_FALSE(ProgramsName(Name).empty()) << "the program is not on the bus again";
  Owner->Set(true);
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::vector<std::string> Loaded = AccessibilityLibraries(Program->Pid());
        return std::any_of(Loaded.begin(), Loaded.end(),
                           [](const std::string &L) { return L.find("tamborel-atspi") != std::string::npos; });
      },
      60s))
      << "the status no longer followed";
}

} // namespace
