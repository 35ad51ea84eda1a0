// What the status believes, and when it asks, from what arrives in what
// order: no bus, the rules alone. Each case is a story of messages, told
// as the connection hands them in.

#include "platform/atspi/A11yStatusRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr const char *Launcher = ":1.7", *Other = ":1.9", *Successor = ":1.12";

// One message arriving; the question due, if any, is asked with the next
// serial at once, as the connection does.
using TStep = std::function<void(TA11yStatusRules &, std::uint32_t LastAsked)>;

TStep Owner(const char *Name) {
  return [=](TA11yStatusRules &R, std::uint32_t) { R.OwnerChanged(Name); };
}
TStep Says(const char *Sender, std::optional<bool> IsEnabled, bool Invalidated = false) {
  return [=](TA11yStatusRules &R, std::uint32_t) { R.PropertiesChanged(Sender, {IsEnabled, {}}, Invalidated); };
}
TStep ScreenReader(const char *Sender, bool On) {
  return [=](TA11yStatusRules &R, std::uint32_t) { R.PropertiesChanged(Sender, {{}, On}, false); };
}
// The answer to the question asked last, from Sender (nullopt: an error).
TStep Answers(const char *Sender, std::optional<bool> IsEnabled) {
  return [=](TA11yStatusRules &R, std::uint32_t Last) {
    R.Answered(Last, Sender, IsEnabled ? std::optional<TA11yProperties>({*IsEnabled, false}) : std::nullopt);
  };
}
// An answer to a serial never asked, from the owner.
TStep AnswersUnasked(std::optional<bool> IsEnabled) {
  return [=](TA11yStatusRules &R, std::uint32_t Last) {
    R.Answered(Last + 100, Launcher, TA11yProperties{IsEnabled, {}});
  };
}

struct TStory {
  const char *Name;
  std::vector<TStep> Steps;
  bool Enabled;
  int Questions; // GetAll calls made in all
};

const TStory Stories[] = {
    {"NoOwnerIsOff", {Owner("")}, false, 0},
    {"OwnerAskedOnceAndBelieved", {Owner(Launcher), Answers(Launcher, true)}, true, 1},
    {"OwnersSignalsFollowed",
     {Owner(Launcher), Answers(Launcher, false), Says(Launcher, true), Says(Launcher, false), Says(Launcher, true)},
     true, 1},
    {"ScreenReaderAloneIsOn", {Owner(Launcher), Answers(Launcher, false), ScreenReader(Launcher, true)}, true, 1},
    {"ErrorAnswerLeavesItOff", {Owner(Launcher), Answers(Launcher, std::nullopt)}, false, 1},
    // Believed from the owner only, whoever else speaks and whatever it says.
    {"SignalFromAnotherNameIgnored", {Owner(Launcher), Answers(Launcher, false), Says(Other, true)}, false, 1},
    {"SignalWithNoOwnerIgnored", {Owner(""), Says(Other, true), Says(Launcher, true)}, false, 0},
    {"SignalBeforeTheOwnerIsKnownIgnored", {Says(Launcher, true), Owner(Launcher), Answers(Launcher, false)}, false,
     1},
    {"AnswerFromAnotherNameIgnored", {Owner(Launcher), Answers(Other, true)}, false, 1},
    {"AnswerToNoQuestionIgnored", {Owner(Launcher), Answers(Launcher, false), AnswersUnasked(true)}, false, 1},
    {"InvalidationFromAnotherNameAsksNothing",
     {Owner(Launcher), Answers(Launcher, false), Says(Other, std::nullopt, true)}, false, 1},
    // The owner going and coming.
    {"OwnerGoneIsOff", {Owner(Launcher), Answers(Launcher, true), Owner("")}, false, 1},
    {"FormerOwnerNotBelieved", {Owner(Launcher), Answers(Launcher, true), Owner(Successor), Says(Launcher, true)},
     false, 2},
    {"SuccessorAskedAndBelieved",
     {Owner(Launcher), Answers(Launcher, false), Owner(""), Owner(Successor), Answers(Successor, true)}, true, 2},
    // An answer the owner gave before it went is void: its successor is asked.
    {"AnswerOfAFormerOwnerVoid", {Owner(Launcher), Owner(Successor), Answers(Launcher, true)}, false, 2},
    {"SameOwnerAgainAsksNothing", {Owner(Launcher), Answers(Launcher, true), Owner(Launcher)}, true, 1},
    // Invalidations: asked once at a time, again once if more came meanwhile.
    {"InvalidationAsksAgain", {Owner(Launcher), Answers(Launcher, false), Says(Launcher, {}, true),
                               Answers(Launcher, true)},
     true, 2},
    {"InvalidationsWhileAskingAskOnceMore",
     {Owner(Launcher), Says(Launcher, {}, true), Says(Launcher, {}, true), Says(Launcher, {}, true),
      Answers(Launcher, false), Answers(Launcher, true)},
     true, 2},
    {"ValuesBesideAnInvalidationTaken", {Owner(Launcher), Answers(Launcher, false), Says(Launcher, true, true)},
     true, 2},
};

class TA11yStatusStory : public ::testing::TestWithParam<TStory> {};

TEST_P(TA11yStatusStory, BelievesTheOwnerAndAsksOnceAtATime) {
  TA11yStatusRules Rules;
  std::uint32_t Serial = 0;
  int Questions = 0;
  for (const TStep &Step : GetParam().Steps) {
    Step(Rules, Serial);
    if (Rules.QuestionDue()) {
      Rules.Asked(++Serial);
      ++Questions;
    }
  }
  EXPECT_EQ(Rules.Enabled(), GetParam().Enabled);
  EXPECT_EQ(Questions, GetParam().Questions);
}

INSTANTIATE_TEST_SUITE_P(Rules, TA11yStatusStory, ::testing::ValuesIn(Stories),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(A11yStatusRules, StormOfInvalidationsAsksTwice) {
  TA11yStatusRules Rules;
  Rules.OwnerChanged(Launcher);
  Rules.Asked(1);
  for (int I = 0; I < 20000; ++I) {
    Rules.PropertiesChanged(Launcher, {}, true);
    EXPECT_FALSE(Rules.QuestionDue());
  }
  Rules.Answered(1, Launcher, TA11yProperties{false, false});
  ASSERT_TRUE(Rules.QuestionDue()) << "what came meanwhile is asked for";
  Rules.Asked(2);
  Rules.Answered(2, Launcher, TA11yProperties{true, false});
  EXPECT_FALSE(Rules.QuestionDue());
  EXPECT_TRUE(Rules.Enabled());
}

} // namespace
