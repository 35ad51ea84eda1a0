#pragma once
// The application object: connects to the window system, owns the forms, runs
// the event loop and shows the exceptions that reach it.
//
// Written once, over the window system's functions (platform/WindowSystem.h).

#include "Classes.h"
#include "Exception.h"

#include <deque>
#include <exception>
#include <optional>
#include <string>

class TForm;

// The program's icon as XPM lines, which every program on this layer
// defines (nullptr for none). Backends whose executables carry their icon as
// a resource use that instead.
extern const char *const *const ApplicationIcon;

class TApplication : public TComponent {
public:
  TApplication();

  // Connects to the window system and sets up fonts, icon and message
  // boxes. Throws Exception when there is no display to open.
  void Initialize();

  // Creates a form of class T owned by the application and stores it in Ref
  // before anything else can run. The first form created is the main form.
  template <class T> void CreateForm(T *&Ref) {
    Ref = new T(this);
    if (!FMainForm)
      FMainForm = Ref;
  }

  // Shows the main form and handles events until it is closed; then
  // destroys the forms. Where the window system runs the event loop itself
  // after main returns (a web page), it only shows the main form, and the
  // forms live on.
  void Run();

  // Waits for the next event and handles it.
  void HandleMessage();

  // Handles every event that is waiting, then returns.
  void ProcessMessages();

  // Runs an event handler as the loop does: its pixel writes reach the
  // screen when it returns, and an exception it raises is shown instead of
  // propagating.
  void DispatchEvent(const TNotifyEvent &Handler, TObject *Sender);

  // Shows the exception being handled (call from a catch block): EAbort
  // silently, an Exception with its message, anything else with an empty one.
  void HandleException();
  // The same, for an exception caught where no message box may run (inside
  // a paint): it is shown once control is back in the event loop.
  void HandleExceptionLater();

  // A message box with the message (see WithFullStop), an OK button and the
  // stop icon, titled Title. Boxes asked for while one is open are shown
  // after it, in order. Without a display the message goes to stderr.
  void ShowException(const Exception &E);

  // Shows the queued messages' boxes, one after another; while a box is open
  // it does nothing, as that box shows the rest when it closes. The window
  // system calls it when HandleExceptionLater's message is due
  // (ShowPendingLater).
  void ShowPending();

  // The executable's file name without its folder, cut at its first full
  // stop, lower case after the first character.
  std::string Title;

  // Title as it follows from the executable's path.
  static std::string TitleFor(const std::string &ExecutablePath);

  // Message as a message box shows it: a full stop is added when the last
  // character comes after '.' in ASCII (a letter, digit, colon, question
  // mark); one ending in '.', '!', ',', ')', '-', a quote or a space gets
  // none; an empty message stays empty.
  static std::string WithFullStop(std::string Message);

private:
  static std::optional<std::string> MessageOf(std::exception_ptr Error); // none for EAbort
  void Queue(const std::string &Message);

  TForm *FMainForm = nullptr;
  bool FSystemRunsLoop = false; // the window system runs the loop (Initialize)
  std::deque<std::string> FPending; // messages waiting for their box
  bool FShowing = false;            // a message box is open
};

extern TApplication *Application;
