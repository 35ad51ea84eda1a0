// What a screen reader reads of the window, through Microsoft Active
// Accessibility from another process (tamborel_accessibility_client): the
// buttons by their captions, as the system's own objects give them, and the
// picture, which has no window, as the form describes it: a graphic named
// and described by its hint, read-only, over the whole client area on the
// screen, at every DPI the window is laid out for.
//
// Wine 8's objects for the buttons give their names only: its window
// objects, which the client area lists as its children, answer E_NOTIMPL
// for role, state and place, and its standard client object finds no child
// window at a point (E_FAIL). So the buttons are checked by their names.

#include "WindowTest.h"
#include "WineProbe.h"

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char *Hint = "An espresso cup on a saucer on a wooden table, with the lines of red and white "
                             "dashes that One Step and Start draw over it";
constexpr int GraphicRole = 0x28, ClientRole = 0xa; // ROLE_SYSTEM_GRAPHIC, ROLE_SYSTEM_CLIENT
constexpr long ReadOnly = 0x40, Invisible = 0x8000;  // STATE_SYSTEM_READONLY, STATE_SYSTEM_INVISIBLE

std::vector<std::string> Fields(const std::string &Line) {
  std::vector<std::string> Split;
  std::istringstream In(Line);
  for (std::string Field; std::getline(In, Field, '\t');)
    Split.push_back(Field);
  return Split;
}

// What the client read, line by line (see AccessibilityClient.cpp).
struct TReading {
  std::vector<std::string> Client;               // role, name
  std::vector<std::vector<std::string>> Children; // kind, id, role, state, left, top, width, height, name, description
  std::vector<std::string> Windows;              // each child window's name
  std::vector<std::vector<std::string>> Hits;    // kind, id: at the middle of each child, in order
  std::vector<std::string> After;                // the two HRESULTs once the window is gone
  std::vector<std::string> Atoms;                // how many of its own atoms the client could add

  explicit TReading(const std::string &Output) {
    std::istringstream Lines(Output);
    for (std::string Line; std::getline(Lines, Line);) {
      if (!Line.empty() && Line.back() == '\r')
        Line.pop_back(); // a Windows console program's line end
      std::vector<std::string> F = Fields(Line);
      if (F.empty())
        continue;
      const std::string Kind = F.front();
      F.erase(F.begin());
      if (Kind == "client")
        Client = F;
      else if (Kind == "child")
        Children.push_back(F);
      else if (Kind == "window")
        Windows.push_back(F.empty() ? "" : F.front());
      else if (Kind == "hit")
        Hits.push_back(F);
      else if (Kind == "after")
        After = F;
      else if (Kind == "atoms")
        Atoms = F;
    }
  }

  // The children that are graphics, by their place in the list.
  std::vector<std::size_t> Graphics() const {
    std::vector<std::size_t> Found;
    for (std::size_t I = 0; I < Children.size(); ++I)
      if (Children[I].size() >= 3 && Children[I][2] == std::to_string(GraphicRole))
        Found.push_back(I);
    return Found;
  }
};

class TAccessibleWindow : public TWindowTest {
protected:
  explicit TAccessibleWindow(int Dpi = 96) : TWindowTest(TAMBOREL_EXECUTABLE, Dpi) {}

  std::optional<TReading> Read(bool Close = false, long Unredeemed = 0) {
    std::string Error;
    const std::optional<std::string> Output = ReadAccessibility(Close, ChangeTimeout * 2, Error, Unredeemed);
    EXPECT_TRUE(Output) << Error;
    if (!Output)
      return std::nullopt;
    return TReading(*Output);
  }

  // The window as a screen reader finds it: the client area named by the
  // caption, the buttons by theirs in tab order, and one picture over the
  // whole client area, Where on the screen, found there by a hit test.
  void ExpectWindowRead(const TReading &R, const TRect &Where) {
    ASSERT_EQ(R.Client.size(), 2u);
    EXPECT_EQ(R.Client[0], std::to_string(ClientRole));
    EXPECT_EQ(R.Client[1], "Tamborel");
    EXPECT_EQ(R.Windows, (std::vector<std::string>{"One Step", "Start"}));

    const std::vector<std::size_t> Graphics = R.Graphics();
    ASSERT_EQ(Graphics.size(), 1u) << "one picture among the client area's children";
    const std::vector<std::string> &Picture = R.Children[Graphics.front()];
    ASSERT_EQ(Picture.size(), 10u);
    EXPECT_EQ(Picture[0], "element") << "the picture is a simple element of the client area";
    const long State = std::stol(Picture[3]);
    EXPECT_TRUE(State & ReadOnly) << "state " << State;
    EXPECT_FALSE(State & Invisible) << "state " << State;
    EXPECT_EQ((TRect{std::stoi(Picture[4]), std::stoi(Picture[5]), std::stoi(Picture[6]), std::stoi(Picture[7])}),
              Where);
    EXPECT_EQ(Picture[8], Hint);
    EXPECT_EQ(Picture[9], Hint);
    ASSERT_EQ(R.Hits.size(), R.Children.size());
    EXPECT_EQ(R.Hits[Graphics.front()], (std::vector<std::string>{"element", Picture[1]}))
        << "a hit test at the picture's middle";
  }
};

// At each DPI the prefixes are made for: 96 and 144 for the 64-bit program,
// 96 for the emulated 32-bit one.
std::vector<int> Densities() {
  if (std::string_view(TAMBOREL_WINE_PREFIX_KIND) == "wine")
    return {96, 144};
  return {96};
}

class TAccessibleWindowAt : public TAccessibleWindow, public ::testing::WithParamInterface<int> {
protected:
  TAccessibleWindowAt() : TAccessibleWindow(GetParam()) {}
};

TEST_P(TAccessibleWindowAt, ReadsTheButtonsAndThePicture) {
  const std::optional<TReading> R = Read();
  ASSERT_TRUE(R);
  ExpectWindowRead(*R, Client);
}

INSTANTIATE_TEST_SUITE_P(Dpi, TAccessibleWindowAt, ::testing::ValuesIn(Densities()),
                         [](const ::testing::TestParamInfo<int> &Info) { return std::to_string(Info.param); });

// Moved to a monitor of another scale, the window gets WM_DPICHANGED and a
// new size: the picture's place follows the new client area.
TEST_F(TAccessibleWindow, ThePictureFollowsAChangeOfDpi) {
  std::string Error;
  ASSERT_TRUE(SendDpiChange(96, 144, Error)) << Error;
  std::optional<TTamborelWindow> Moved;
  ASSERT_TRUE(::WaitFor([&] { return (Moved = WaitForProgramWindow(*Session, ChangeTimeout)) &&
                                     Moved->Client.Width > Client.Width; },
                        ChangeTimeout))
      << "the window never grew after WM_DPICHANGED";
  const std::optional<TReading> R = Read();
  ASSERT_TRUE(R);
  ExpectWindowRead(*R, Moved->Client);
}

// A program that asks for the client area again and again and never
// redeems an answer uses up none of what the session shares: the window is
// read as before, and other programs' atoms still find room (each answer
// held one, of some 16,000 a session has, for as long as the program ran).
TEST_F(TAccessibleWindow, UnredeemedAnswersLeaveThePictureReachableAndTheAtomsFree) {
  const std::optional<TReading> R = Read(false, 20000);
  ASSERT_TRUE(R);
  EXPECT_EQ(R->Atoms, std::vector<std::string>{"1000"}) << "atoms the session still had room for";
  ExpectWindowRead(*R, Client);
}

// A client that keeps the object after the window has gone gets an error
// from it, and the program ends as it always does.
TEST_F(TAccessibleWindow, AnswersAnErrorOnceTheWindowIsGone) {
  const std::optional<TReading> R = Read(true);
  ASSERT_TRUE(R);
  ExpectWindowRead(*R, Client);
  ASSERT_EQ(R->After.size(), 2u) << "the client did not ask again after the window went";
  for (const std::string &Answer : R->After)
    EXPECT_GE(std::stoul(Answer, nullptr, 16), 0x80000000ul) << "a success from an object whose window is gone";
  ExpectQuietExit(0, ChangeTimeout);
}

} // namespace
