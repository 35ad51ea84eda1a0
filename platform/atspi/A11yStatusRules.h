#pragma once
// What the session says of accessibility, from what its bus has told us:
// org.a11y.Status (IsEnabled, ScreenReaderEnabled), believed only from the
// current owner of the name org.a11y.Bus, and asked of it (GetAll) once at a
// time however often it says its values went stale. No bus here: the
// connection hands in what arrived, already read, and sends the questions.

#include <cstdint>
#include <optional>
#include <string>

// The status properties a message carried; unset: not among them.
struct TA11yProperties {
  std::optional<bool> IsEnabled, ScreenReaderEnabled;
};

class TA11yStatusRules {
public:
  bool Enabled() const { return IsEnabled || ScreenReaderEnabled; }
  // The unique name of org.a11y.Bus's owner; empty while it has none.
  const std::string &Owner() const { return FOwner; }

  // The name org.a11y.Bus is now Owner's (empty: no one's, and the status
  // is off until an owner says otherwise).
  void OwnerChanged(const std::string &Owner);
  // org.a11y.Status's PropertiesChanged from Sender: Changed its new
  // values, SomeInvalidated when it named properties without their values.
  void PropertiesChanged(const std::string &Sender, const TA11yProperties &Changed, bool SomeInvalidated);
  // The reply (or error, nullopt) to the message with serial ReplySerial,
  // from Sender.
  void Answered(std::uint32_t ReplySerial, const std::string &Sender, const std::optional<TA11yProperties> &All);

  // Whether to ask Owner() for every property now; once asked, Asked(its
  // serial). Until its answer, no other question is due.
  bool QuestionDue() const { return Wanted && !Question && !FOwner.empty(); }
  void Asked(std::uint32_t Serial);
  // A question is out, awaiting its answer.
  bool Asking() const { return Question != 0; }

private:
  void Take(const TA11yProperties &Values);

  std::string FOwner;
  bool IsEnabled = false, ScreenReaderEnabled = false;
  bool Wanted = false;        // the owner's values are to be asked for
  std::uint32_t Question = 0; // the serial of the question awaiting its answer; 0: none
};
