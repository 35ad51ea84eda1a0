#pragma once
// The object model the application is written against: every component has
// an owner that destroys it, and handlers receive the object that sent the
// event.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TObject {
public:
  virtual ~TObject() = default;
};

// An event handler: takes the sending object.
using TNotifyEvent = std::function<void(TObject *Sender)>;

class TComponent : public TObject {
public:
  // Owner, when given, takes this component and destroys it with itself.
  explicit TComponent(TComponent *Owner);
  ~TComponent() override; // destroys the owned components, newest first
  TComponent(const TComponent &) = delete;
  TComponent &operator=(const TComponent &) = delete;

  TComponent *Owner() const { return FOwner; }
  std::string Name;

  // The owned component called Name, or nullptr.
  TComponent *FindComponent(const std::string &Name) const;
  // The owned components, in creation order.
  const std::vector<TComponent *> &Components() const { return FComponents; }

  // Destroys the owned components, newest first.
  void DestroyComponents();

private:
  TComponent *FOwner;
  std::vector<TComponent *> FComponents; // owned, in creation order
};
