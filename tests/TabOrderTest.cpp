// The tab order (TForm's NextInTabOrder), as a form's window asks it
// through TFormRules, over a window system of the test's own whose windows
// and controls are nothing (EmptyWindows.h): the portable part of the
// platform layer alone, so the rule is checked on every system the unit
// tests run on.

#include "EmptyWindows.h"
#include "platform/PlatformTimer.h"
#include "platform/TControl.h"
#include "platform/TForm.h"
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TFormRules *&Rules = LastFormRules;

// A control's name, or what stands for none.
std::string NameOf(const TControl *Control) { return Control ? Control->Name : "(none)"; }

TComponentDescription Button(const char *Name, int TabOrder) {
  return {.Class = TComponentClass::Button, .Name = Name, .Caption = Name, .TabOrder = TabOrder};
}

TComponentDescription Picture(const char *Name) { return {.Class = TComponentClass::Image, .Name = Name}; }

TFormDescription FormOf(std::span<const TComponentDescription> Components) {
  return {.Left = 0, .Top = 0, .Width = 200, .Height = 100, .Caption = "Tab order", .Components = Components};
}

// Creation order Picture, A, B, C, D, Out; tab order B, C, D, A: C and D
// share a TabOrder and keep their creation order, Out takes no focus.
const TComponentDescription Mixed[] = {Picture("Picture"), Button("A", 2), Button("B", 0),
                                       Button("C", 1),     Button("D", 1), Button("Out", -1)};

struct TStep {
  const char *From; // a control of Mixed, or nullptr for none
  int Step;
  const char *Expected;
};

TEST(TTabOrderTest, StepsThroughTheButtonsInTabOrderAndRoundTheEnds) {
  const TStep Steps[] = {
      {"B", 1, "C"},        {"C", 1, "D"},  {"D", 1, "A"},       {"A", 1, "B"},       // forward, round the end
      {"A", -1, "D"},       {"D", -1, "C"}, {"C", -1, "B"},      {"B", -1, "A"},      // back, round the start
      {"Out", 1, "B"},      {"Out", -1, "A"},                                         // a button that takes no focus
      {"Picture", 1, "B"},  {"Picture", -1, "A"},                                     // a control that never does
      {nullptr, 1, "B"},    {nullptr, -1, "A"},                                       // nothing focused
  };
  TForm Form(nullptr, FormOf(Mixed));
  for (const TStep &S : Steps) {
    const auto *From = S.From ? dynamic_cast<const TControl *>(Form.FindComponent(S.From)) : nullptr;
    ASSERT_EQ(From == nullptr, S.From == nullptr) << S.From;
    EXPECT_EQ(NameOf(Rules->NextInTabOrder(From, S.Step)), S.Expected)
        << "from " << NameOf(From) << ", step " << S.Step;
  }
}

TEST(TTabOrderTest, TheOrderIsTheButtonsThatTakeTheFocus) {
  TForm Form(nullptr, FormOf(Mixed));
  std::vector<std::string> Names;
  for (const TButton *B : Rules->TabOrder())
    Names.push_back(NameOf(B));
  EXPECT_EQ(Names, (std::vector<std::string>{"B", "C", "D", "A"}));
}

TEST(TTabOrderTest, WithNothingToFocusThereIsNoNext) {
  const TComponentDescription Unfocusable[] = {Picture("Picture"), Button("Out", -1)};
  TForm Form(nullptr, FormOf(Unfocusable));
  for (const char *From : {"Picture", "Out"})
    for (const int Step : {1, -1})
      EXPECT_EQ(Rules->NextInTabOrder(dynamic_cast<const TControl *>(Form.FindComponent(From)), Step), nullptr)
          << "from " << From << ", step " << Step;
  EXPECT_EQ(Rules->NextInTabOrder(nullptr, 1), nullptr);
}

TEST(TTabOrderTest, OneButtonIsItsOwnNextBothWays) {
  const TComponentDescription One[] = {Picture("Picture"), Button("Only", 5)};
  TForm Form(nullptr, FormOf(One));
  const auto *Only = dynamic_cast<const TControl *>(Form.FindComponent("Only"));
  EXPECT_EQ(NameOf(Rules->NextInTabOrder(Only, 1)), "Only");
  EXPECT_EQ(NameOf(Rules->NextInTabOrder(Only, -1)), "Only");
}

} // namespace

// ---- The rest of the window system: the application's and the timers' ----

std::optional<std::uintptr_t> StartPlatformTimer(TTimer &, int) { return 0; }
void StopPlatformTimer(TTimer &, std::uintptr_t) {}

std::string ExecutablePath() { return "tamborel_form_tests"; }
bool ConnectToWindowSystem() { return false; }
void HandleNextEvent() {}
void HandleWaitingEvents() {}
void FlushDrawing() {}
void ShowPendingLater() {}
bool ShowMessageBox(const std::string &, const std::string &) { return false; }
