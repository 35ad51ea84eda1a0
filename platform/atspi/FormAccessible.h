#pragma once
// A form as assistive technologies see it, the same on every Linux window
// system: a frame named by the form's caption whose children are its
// controls, in creation order; a button is a push button named by its
// caption and described by its hint, which a press clicks; a picture is an
// image named by its hint. The objects are made when first asked for and
// kept while the frame is open.
//
// The window system gives what is its own (TAccessibleNodes): objects that
// know where they lie on the screen, whether they show and have the focus,
// and how a press is queued to run from its event loop; and what a press on
// a button does.

#include "LinuxAccessibility.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TButton;
class TControl;
class TFormRules;

class TAccessibleNodes {
public:
  // A new object of Role under Parent for Control, or for the form's window
  // itself when Control is nullptr.
  virtual std::unique_ptr<TLinuxAccessible> MakeNode(TAccessibleRole Role, TControl *Control,
                                                     TAccessible *Parent) = 0;
  // What a press on Button does, as a click does. Runs from the event loop,
  // never inside the bus's call.
  virtual void Press(TButton &Button) = 0;

protected:
  ~TAccessibleNodes() = default;
};

class TFormAccessible {
public:
  TFormAccessible(TFormRules &Form, TAccessibleNodes &Nodes) : Form(Form), Nodes(Nodes) {}
  ~TFormAccessible() { Close(); }
  TFormAccessible(const TFormAccessible &) = delete;
  TFormAccessible &operator=(const TFormAccessible &) = delete;

  // The window is shown: its frame, named by Caption, joins the
  // application's windows. Does nothing while it is open.
  void Open(std::function<std::string()> Caption);
  // The window is closed, or a control is going: the frame leaves the
  // application's windows, and every object made for it goes.
  void Close();
  // Control's name (a button's caption) changed.
  void NameChanged(const TControl &Control);

private:
  TAccessible &NodeOf(TControl &Control);

  TFormRules &Form;
  TAccessibleNodes &Nodes;
  std::unique_ptr<TLinuxAccessible> Frame; // while open
  // The controls' objects: they go before the frame.
  std::vector<std::pair<const TControl *, std::unique_ptr<TLinuxAccessible>>> Controls;
};
