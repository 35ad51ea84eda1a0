/*
 * Links a component into its owner's list on construction and unlinks it on destruction, so either
 * may be deleted first.
 */
#include "Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent *Owner) : FOwner(Owner) {
  if (Owner)
    Owner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (FOwner) {
    auto &Siblings = FOwner->FComponents;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
  }
}

void TComponent::DestroyComponents() {
  // Reads the list afresh each round, as a destructor may delete siblings and so shorten it.
  while (!FComponents.empty()) {
    TComponent *Last = FComponents.back();
    Last->FOwner = nullptr; // it must not unlink itself from a list being emptied
    FComponents.pop_back();
    delete Last;
  }
}

TComponent *TComponent::FindComponent(const std::string &Wanted) const {
  // Of duplicate names the oldest wins; deeper levels are not searched.
  for (TComponent *C : FComponents)
    if (C->Name == Wanted)
      return C;
  return nullptr;
}
