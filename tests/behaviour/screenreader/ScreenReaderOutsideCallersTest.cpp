// What other programs on the desktop may do to the program through its
// accessibility, on every server: thousands of silent clients of its own
// socket, calls for what its objects lack, the accessibility bus going and
// starting again. Nothing they do may crash, spin, switch or swell it.

#include "OutsideCallers.h"
#include "ScreenReaderTest.h"

#include <algorithm>

namespace {

using TManyClients = TScreenReaderWith<TFileLimit>;

// Clients of the bridge's own socket that connect and say nothing, more
// than the program has descriptors for at the lower limit: it takes what
// it can, refuses the rest, and goes on ticking, asleep between ticks.
TEST_P(TManyClients, ThousandsOfSilentClientsLeaveItTickingAndIdle) {
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  ASSERT_TRUE(DoAction(Tree.Controls[2].get())) << "Start";
  ASSERT_TRUE(SetOpenFileLimit(Program->Pid(), Entry().Soft));
  RaiseOwnOpenFileLimit();
  const std::string Address = PrivateSocketOf(Tree.Application.get());
  ASSERT_FALSE(Address.empty());

  TSilentClients Silent(Address, ManyClients, StartTimeout);
  // It took them, up to what it keeps for itself below its limit.
  ASSERT_TRUE(WaitPumping(
      [&] { return OpenDescriptors(Program->Pid()) >= std::min<long>(ManyClients, Entry().Soft - 128); }))
      << "it took " << OpenDescriptors(Program->Pid()).value_or(-1) << " descriptors";
  EXPECT_LT(OpenDescriptors(Program->Pid()).value_or(0), Entry().Soft - 16) << "none kept for itself";
  const std::optional<double> Share = CoreShareSettling(Program->Pid(), 0.1, 2s, ChangeTimeout);
  ASSERT_TRUE(Share) << "ended with " << Program->WaitForExit(0ms).value_or(-1) << ": " << Program->Stderr();
  EXPECT_LT(*Share, 0.1) << "of a core while the clients hold on";

  // The frames of the ticks after the one shown now, in order: a loop that
  // stopped ticking, or fell behind, never shows them.
  const std::vector<TPicture> Frames = TickFrames(Background, Buttons);
  std::optional<int> Now;
  ASSERT_TRUE(WaitFor([&](const TPicture &Shot) { return (Now = FrameShown(Frames, Shot, Buttons)).has_value(); },
                      "a tick's frame"));
  for (int N = 1; N <= 3; ++N) {
    const TPicture &Next = Frames[(*Now + N) % TickCycle];
    ASSERT_TRUE(WaitFor([&](const TPicture &Shot) { return SameOutside(Next, Shot, Buttons); },
                        "the frame of the tick " + std::to_string(N) + " after"));
  }
  EXPECT_EQ(NameOf(Tree.Controls[2].get()), "Stop") << "the tree answers";
  EXPECT_TRUE(Program->Running());
}

TAMBOREL_ON_EVERY_SERVER_WITH(TManyClients, FileLimits, "With");

using TLackingInterfaces = TScreenReader;

// A button has no text, value or table: a client that asks, again and
// again, gets an error each time, and the program's output stays a few
// lines long however often it is asked.
TEST_P(TLackingInterfaces, CallsForThemAreRefusedQuietly) {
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
  EXPECT_LT(Program->Stderr().size(), 4096u) << Program->Stderr().substr(0, 1000);
}

TAMBOREL_ON_EVERY_SERVER(TLackingInterfaces);

using TAccessibilityBusAgain = TScreenReaderWith<TBusRestart>;

// The program joins the new bus as it joined the first: the tree is there,
// and its actions act.
TEST_P(TAccessibilityBusAgain, TreeIsOnTheNewBus) {
  ASSERT_TRUE(WaitForApplication());
  try {
    Bus->EndAccessibilityBus(Entry().Part, Entry().Signal, ChangeTimeout);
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
  EXPECT_TRUE(Shows(With(Background, OneStepWrites(0)))) << "the line of One Step's action";
  EXPECT_TRUE(Program->Running());
  EXPECT_EQ(Program->Stderr(), "");
}

TAMBOREL_ON_EVERY_SERVER_WITH(TAccessibilityBusAgain, BusRestarts, "After");

} // namespace
