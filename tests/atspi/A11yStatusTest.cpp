// The status as the program keeps it, over a session bus of the test's own
// with a stand-in for the accessibility bus's launcher (StatusOwner.h):
// followed as the owner says, in either byte order; unmoved by anyone
// else; asking once at a time through a storm of invalidations; and the
// owner going and coming; and which buses it finds silent. The status lives
// in the test's process, and is read as the program's loop reads it: when
// its connection is readable.

#include "StatusOwner.h"

#include "PrivateFolder.h"
#include "SessionBus.h"
#include "SilentBus.h"
#include "Wait.h"
#include "platform/atspi/A11yStatus.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr TDuration Timeout = 60s;

class TStatusOnItsBus : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NO_THROW(Bus = std::make_unique<TSessionBus>("", Timeout));
    setenv("DBUS_SESSION_BUS_ADDRESS", Bus->Address().c_str(), 1);
    unsetenv("NO_AT_BRIDGE");
    ASSERT_NO_THROW(Intruder = std::make_unique<TBusPeer>(Bus->Address()));
  }

  void TearDown() override {
    Status.reset();
    Owner.reset();
    Intruder.reset();
    const std::vector<pid_t> Left = Bus->Stop();
    EXPECT_TRUE(Left.empty());
  }

  void Connect() {
    Status = TA11yStatus::Connect();
    ASSERT_TRUE(Status) << "the bus did not answer";
  }

  void StartOwner(bool IsEnabled) { ASSERT_NO_THROW(Owner = std::make_unique<TStatusOwner>(Bus->Address(), IsEnabled)); }

  // Reads the status's connection whenever it is readable, as the loop
  // does, until Holds.
  bool ReadUntil(const std::function<bool()> &Holds) {
    return WaitFor(
        [&] {
          pollfd Ready{Status->Fd(), POLLIN, 0};
          if (poll(&Ready, 1, 0) > 0) {
            EXPECT_TRUE(Status->Read()) << "the connection went";
          }
          return Holds();
        },
        Timeout, 1ms);
  }

  bool ReadUntilEnabled(bool Enabled) {
    return ReadUntil([&] { return Status->Enabled() == Enabled; });
  }

  // The status's own name on the bus: this process's, none of the test's.
  std::string StatusName() {
    std::vector<std::string> Mine = {Intruder->UniqueName()};
    if (Owner)
      Mine.push_back(Owner->UniqueName());
    const std::vector<std::string> Names = Intruder->NamesOf(getpid(), Mine);
    EXPECT_EQ(Names.size(), 1u);
    return Names.empty() ? "" : Names.front();
  }

  // Once this returns, the status has read all the intruder sent before.
  void ReadWhatTheIntruderSent() {
    Intruder->StartPing(StatusName());
    EXPECT_TRUE(ReadUntil([&] { return Intruder->PingAnswered(); })) << "no answer to the ping";
  }

  std::unique_ptr<TSessionBus> Bus;
  std::unique_ptr<TStatusOwner> Owner;
  std::unique_ptr<TBusPeer> Intruder;
  std::unique_ptr<TA11yStatus> Status;
};

TEST_F(TStatusOnItsBus, FollowsTheOwnerInEitherByteOrder) {
  StartOwner(false);
  Connect();
  EXPECT_FALSE(Status->Enabled());
  Owner->Set(true);
  EXPECT_TRUE(ReadUntilEnabled(true));
  Owner->Set(false, G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN);
  EXPECT_TRUE(ReadUntilEnabled(false));
  Owner->Set(true, G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN);
  EXPECT_TRUE(ReadUntilEnabled(true));
  Owner->Set(false);
  EXPECT_TRUE(ReadUntilEnabled(false));
  EXPECT_EQ(Owner->Questions(), 1) << "asked once, at start";
}

TEST_F(TStatusOnItsBus, OnAtStartIsAskedOfTheOwner) {
  StartOwner(true);
  Connect();
  EXPECT_TRUE(Status->Enabled());
}

// What another program on the bus may send: nothing of it is believed.
struct TSpoof {
  const char *Name;
  bool ToItsName; // sent to the status's connection by name, past every rule
  GDBusMessageByteOrder Order;
  bool ClaimsTheName; // says first, as the bus would, that it owns org.a11y.Bus
};

const TSpoof Spoofs[] = {
    {"Broadcast", false, G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN, false},
    {"BroadcastBigEndian", false, G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN, false},
    {"ToItsName", true, G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN, false},
    {"ToItsNameBigEndian", true, G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN, false},
    {"AfterClaimingTheName", true, G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN, true},
};

class TStatusSpoofed : public TStatusOnItsBus, public ::testing::WithParamInterface<TSpoof> {};

TEST_P(TStatusSpoofed, ByAnotherNameChangesNothing) {
  const TSpoof &Spoof = GetParam();
  // With the launcher off, and with none: the intruder's word counts in neither.
  for (const bool WithOwner : {true, false}) {
    SCOPED_TRACE(WithOwner ? "the owner says off" : "no owner");
    if (WithOwner)
      StartOwner(false);
    Connect();
    const std::string Name = StatusName();
    if (Spoof.ClaimsTheName)
      Intruder->ClaimOwnership(Name);
    Intruder->Send({true, {}, 0, Spoof.ToItsName ? Name : "", Spoof.Order});
    Intruder->Send({std::nullopt, {"IsEnabled"}, 0, Spoof.ToItsName ? Name : "", Spoof.Order});
    ReadWhatTheIntruderSent();
    EXPECT_FALSE(Status->Enabled());
    if (WithOwner) {
      EXPECT_EQ(Owner->Questions(), 1) << "the intruder's invalidation was asked about";
      // Still listening to the owner.
      Owner->Set(true);
      EXPECT_TRUE(ReadUntilEnabled(true));
    }
    Status.reset();
    Owner.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Spoof, TStatusSpoofed, ::testing::ValuesIn(Spoofs),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(TStatusOnItsBus, StormOfInvalidationsAsksOnceMeanwhileAndOnceAfter) {
  StartOwner(false);
  Connect();
  ASSERT_EQ(Owner->Questions(), 1);
  // Only a question can tell it the owner is on now.
  Owner->InvalidateOnly(true, 20000);
  EXPECT_TRUE(ReadUntilEnabled(true));
  ReadWhatTheIntruderSent(); // and whatever its last question brought
  EXPECT_LE(Owner->Questions(), 3) << "one at start, one during the storm, one after it";
}

TEST_F(TStatusOnItsBus, OwnerGoingAndComing) {
  Connect(); // no owner: off, and asking started nothing
  EXPECT_FALSE(Status->Enabled());
  EXPECT_EQ(Bus->Processes().size(), 1u) << "asking started the accessibility bus's launcher";
  StartOwner(true);
  EXPECT_TRUE(ReadUntilEnabled(true)) << "the owner that came was asked";
  Owner.reset();
  EXPECT_TRUE(ReadUntilEnabled(false)) << "the owner went";
  StartOwner(false);
  ReadWhatTheIntruderSent();
  EXPECT_FALSE(Status->Enabled());
  Owner->Set(true);
  EXPECT_TRUE(ReadUntilEnabled(true));
}

// Only a bus that takes the connection and then says nothing is one the
// program keeps other libraries off (they would wait for it): not one that
// answers, nor a socket no one listens on, which they find at once.
TEST(TStatusUnanswered, OnlyABusThatTakesTheConnectionAndSaysNothing) {
  unsetenv("NO_AT_BRIDGE");
  const TPrivateFolder Folder("tamborel-nothing");
  std::unique_ptr<TSilentBus> Silent;
  std::unique_ptr<TSessionBus> Answering;
  ASSERT_NO_THROW(Silent = std::make_unique<TSilentBus>());
  ASSERT_NO_THROW(Answering = std::make_unique<TSessionBus>("", Timeout));

  const struct {
    std::string Address;
    bool Connects, Unanswered;
  } Cases[] = {
      {Silent->Address(), false, true},
      {"unix:path=" + (Folder.Path() / "nothing").string(), false, false},
      {Answering->Address(), true, false},
  };
  for (const auto &Case : Cases) {
    setenv("DBUS_SESSION_BUS_ADDRESS", Case.Address.c_str(), 1);
    bool Unanswered = !Case.Unanswered;
    EXPECT_EQ(TA11yStatus::Connect(&Unanswered) != nullptr, Case.Connects) << Case.Address;
    EXPECT_EQ(Unanswered, Case.Unanswered) << Case.Address;
  }
  EXPECT_TRUE(Answering->Stop().empty());
}

} // namespace
