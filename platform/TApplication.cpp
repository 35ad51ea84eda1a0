#include "TApplication.h"

#include "Fonts.h"
#include "TForm.h"
#include "TWindowCanvas.h"

#include <FL/Fl.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

TApplication TheApplication;

std::string ExecutablePath() {
  std::error_code Error;
  return std::filesystem::read_symlink("/proc/self/exe", Error).string();
}

// FLTK's fatal path ends the process; ours throws, so the failure reaches
// the caller (a display that cannot be opened reaches start-up).
[[noreturn]] void ThrowFatal(const char *Format, ...) {
  char Message[1024];
  va_list Args;
  va_start(Args, Format);
  std::vsnprintf(Message, sizeof Message, Format, Args);
  va_end(Args);
  throw Exception(Message);
}

// Xlib allows no way back from a lost connection: say so in one line and end.
int ConnectionLost(Display *) {
  std::fputs("tamborel: lost the connection to the X server\n", stderr);
  std::_Exit(1);
}

// The stop icon of the message box: a red disc with a white cross. Drawn
// whatever the box's label says.
void DrawStopIcon(const Fl_Label *, int X, int Y, int W, int H, Fl_Align) {
  const int Size = std::min(W, H) - 4;
  const int Left = X + (W - Size) / 2, Top = Y + (H - Size) / 2;
  fl_color(fl_rgb_color(0xD0, 0x10, 0x10));
  fl_pie(Left, Top, Size, Size, 0, 360);
  fl_color(FL_WHITE);
  fl_line_style(FL_SOLID | FL_CAP_ROUND, std::max(2, Size / 8));
  const int Inset = Size * 3 / 10;
  fl_line(Left + Inset, Top + Inset, Left + Size - Inset, Top + Size - Inset);
  fl_line(Left + Size - Inset, Top + Inset, Left + Inset, Top + Size - Inset);
  fl_line_style(0);
}

void MeasureStopIcon(const Fl_Label *, int &W, int &H) { W = H = 0; }

constexpr auto StopIconLabel = static_cast<Fl_Labeltype>(FL_FREE_LABELTYPE);

// Opens the display in the "C" character locale. Nothing in the program takes
// typed text, so the input method FLTK sets up with the display buys nothing;
// in a UTF-8 locale it costs Xlib's UTF-8 compose table (about 11 ms of CPU
// and 0.5 MB) and 32 font-set round trips at every start. Text is drawn
// through Xft, in UTF-8, whatever the locale; keys arrive as before.
void OpenDisplay() {
  struct TRestoreLcAll {
    const char *Saved = std::getenv("LC_ALL");
    const std::string Kept = Saved ? Saved : "";
    ~TRestoreLcAll() { Saved ? setenv("LC_ALL", Kept.c_str(), 1) : unsetenv("LC_ALL"); }
  } Restore;
  setenv("LC_ALL", "C", 1);
  fl_open_display();
}

} // namespace

TApplication *Application = &TheApplication;

TApplication::TApplication() : TComponent(nullptr), Title(TitleFor(ExecutablePath())) {}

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

void TApplication::Initialize() {
  Fl::fatal = ThrowFatal;
  OpenDisplay();
  StartLoadingFonts();
  XSetIOErrorHandler(ConnectionLost);
  Fl::visual(FL_RGB);

  if (ApplicationIcon) {
    static Fl_Pixmap IconPixmap(ApplicationIcon);
    static Fl_RGB_Image Icon(&IconPixmap, FL_GRAY);
    Fl_Window::default_icon(&Icon);
  }
  Fl_Window::default_xclass("tamborel");

  fl_close = "OK";
  Fl::set_labeltype(StopIconLabel, DrawStopIcon, MeasureStopIcon);
  Fl_Widget *MessageIcon = fl_message_icon();
  MessageIcon->labeltype(StopIconLabel);
  MessageIcon->box(FL_NO_BOX);
}

void TApplication::Run() {
  if (FMainForm) {
    FMainForm->Show();
    while (FMainForm->Visible())
      Fl::wait();
  }
  DestroyComponents();
  FMainForm = nullptr;
}

void TApplication::ProcessMessages() {
  TWindowCanvas::Flush(); // the writes so far go out before anything else happens
  Fl::check();
}

void TApplication::DispatchEvent(const TNotifyEvent &Handler, TObject *Sender) {
  try {
    if (Handler)
      Handler(Sender);
  } catch (...) {
    HandleException();
  }
  TWindowCanvas::Flush();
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
    Fl::add_timeout(0, [](void *Self) { static_cast<TApplication *>(Self)->ShowPending(); }, this);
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
    if (!fl_display) {
      std::fprintf(stderr, "%s: %s\n", Title.c_str(), Message.c_str());
      continue;
    }
    TWindowCanvas::Flush(); // what the failed handler drew shows behind the box
    WaitForFonts();
    fl_message_title(Title.c_str());
    fl_alert("%s", Message.c_str());
  }
  FShowing = false;
}
