// The window-system-free half of the application object: the title and
// full-stop rules, the exception classes' messages and the queue of boxes.

#include "TApplication.h"

#include "TForm.h"
#include "WindowSystem.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

namespace {
TApplication TheApplication;
} // namespace

TApplication *Application = &TheApplication;

TApplication::TApplication() : TComponent(nullptr), Title(TitleFor(ExecutablePath())) {}

void TApplication::Initialize() { FSystemRunsLoop = ConnectToWindowSystem(); }

void TApplication::HandleMessage() { HandleNextEvent(); }

void TApplication::ProcessMessages() { HandleWaitingEvents(); }

std::string TApplication::TitleFor(const std::string &Path) {
  std::string Name = std::filesystem::path(Path).filename().string();
  Name = Name.substr(0, Name.find('.'));
  for (std::size_t I = 1; I < Name.size(); ++I)
    Name[I] = static_cast<char>(std::tolower(static_cast<unsigned char>(Name[I])));
  return Name;
}

std::string TApplication::WithFullStop(std::string Message) {
  if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
    Message += '.';
  return Message;
}

void TApplication::Run() {
  if (FMainForm) {
    FMainForm->Show();
    if (FSystemRunsLoop)
      return;
    while (FMainForm->Visible())
      HandleMessage();
  }
  DestroyComponents();
  FMainForm = nullptr;
}

void TApplication::DispatchEvent(const TNotifyEvent &Handler, TObject *Sender) {
  try {
    if (Handler)
      Handler(Sender);
  } catch (...) {
    HandleException();
  }
  FlushDrawing();
}

std::optional<std::string> TApplication::MessageOf(std::exception_ptr Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const EAbort &) {
    return std::nullopt;
  } catch (const Exception &E) {
    return E.Message();
  } catch (...) {
    return std::string();
  }
}

void TApplication::HandleException() {
  if (auto Message = MessageOf(std::current_exception()))
    ShowException(Exception(*Message));
}

void TApplication::HandleExceptionLater() {
  if (auto Message = MessageOf(std::current_exception())) {
    Queue(*Message);
    ShowPendingLater();
  }
}

void TApplication::ShowException(const Exception &E) {
  Queue(E.Message());
  ShowPending();
}

void TApplication::Queue(const std::string &Message) { FPending.push_back(WithFullStop(Message)); }

void TApplication::ShowPending() {
  // A box already open runs the event loop, which is how this was reached:
  // it shows the queued messages when it closes.
  if (FShowing)
    return;
  FShowing = true;
  while (!FPending.empty()) {
    const std::string Message = FPending.front();
    FPending.pop_front();
    if (!ShowMessageBox(Title, Message)) {
      std::fprintf(stderr, "%s: %s\n", Title.c_str(), Message.c_str());
      std::fflush(stderr); // a C runtime may buffer it when it is not a console
    }
  }
  FShowing = false;
}
