#include "A11yStatusRules.h"

void TA11yStatusRules::OwnerChanged(const std::string &Owner) {
  if (Owner == FOwner)
    return;
  // A new owner's word starts from nothing: what the last one said, and
  // the question it has not answered, are void.
  FOwner = Owner;
  IsEnabled = ScreenReaderEnabled = false;
  Question = 0;
  Wanted = !Owner.empty();
}

void TA11yStatusRules::PropertiesChanged(const std::string &Sender, const TA11yProperties &Changed,
                                         bool SomeInvalidated) {
  if (FOwner.empty() || Sender != FOwner)
    return;
  Take(Changed);
  // Asked again once the question out is answered, however many came
  // meanwhile: its answer may predate them.
  if (SomeInvalidated)
    Wanted = true;
}

void TA11yStatusRules::Answered(std::uint32_t ReplySerial, const std::string &Sender,
                                const std::optional<TA11yProperties> &All) {
  if (!Question || ReplySerial != Question || Sender != FOwner)
    return;
  Question = 0;
  if (All)
    Take(*All);
}

void TA11yStatusRules::Asked(std::uint32_t Serial) {
  Question = Serial;
  Wanted = false;
}

void TA11yStatusRules::Take(const TA11yProperties &Values) {
  if (Values.IsEnabled)
    IsEnabled = *Values.IsEnabled;
  if (Values.ScreenReaderEnabled)
    ScreenReaderEnabled = *Values.ScreenReaderEnabled;
}
