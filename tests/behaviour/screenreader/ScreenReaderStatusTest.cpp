// The accessibility status from outside, on every server: with
// accessibility off, only the word of org.a11y.Bus's owner counts, in
// either byte order and whoever it is sent to; a signal too large for the
// program's connection ends it, the program asks again, its memory stays as
// it was, and the status is followed from then on.

#include "ProcessFigures.h"
#include "ScreenReaderTest.h"
#include "StatusOwner.h"

#include <algorithm>

namespace {

// The program off on a bus where a stand-in for the accessibility bus's
// launcher owns org.a11y.Bus and says off, and another program is there.
class TStatusFromOutside : public TScreenReader {
protected:
  void SetUp() override {
    if (Case().FramedByLibdecor)
      GTEST_SKIP() << "libdecor's plugin has a connection of its own to the session bus, which the program's "
                      "own cannot be told from";
    TScreenReader::SetUp();
  }

  void BeforeProgram() override {
    StartBus(std::nullopt);
    ASSERT_NO_THROW(Owner = std::make_unique<TStatusOwner>(Bus->Address(), false));
    ASSERT_NO_THROW(Intruder = std::make_unique<TBusPeer>(Bus->Address()));
  }

  void TearDown() override {
    Intruder.reset();
    Owner.reset();
    TScreenReader::TearDown();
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

TEST_P(TStatusFromOutside, StatusFromAnotherNameLoadsNothing) {
  const std::string Name = ProgramsName();
  ASSERT_FALSE(Name.empty());
  for (const GDBusMessageByteOrder Order : {G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN, G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN})
    for (const std::string &To : {std::string(), Name})
      Intruder->Send({true, {}, 0, To, Order});
  ASSERT_TRUE(Pinged(Name));
  EXPECT_EQ(BridgeLibraries(), std::vector<std::string>{});
  Owner->Set(true);
  EXPECT_TRUE(::WaitFor([&] { return ModuleLoaded(); }, ChangeTimeout)) << "the owner's word no longer taken";
}

TEST_P(TStatusFromOutside, HugeSignalsLeaveResidentMemoryAsItWas) {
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
  EXPECT_EQ(BridgeLibraries(), std::vector<std::string>{});
  Owner->Set(true);
  EXPECT_TRUE(::WaitFor([&] { return ModuleLoaded(); }, ChangeTimeout)) << "the status no longer followed";
}

TAMBOREL_ON_EVERY_SERVER(TStatusFromOutside);

} // namespace
