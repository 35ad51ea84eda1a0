#include "WindowTest.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// Our buttons, not Xlib's names for mouse buttons.
#undef Button1
#undef Button2
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

extern char **environ;

namespace {

using TClock = std::chrono::steady_clock;

constexpr auto PollInterval = 20ms;

// Xlib's default error handler ends the process; a failed request (say, a
// screenshot of a window that has just gone) must fail the test instead.
int LastXError = 0;
int RecordXError(Display *, XErrorEvent *Event) {
  LastXError = Event->error_code;
  return 0;
}

// In the child between fork and exec: ends with the test process, so nothing
// outlives a test binary that is killed (for instance by CTest's timeout).
void DieWithParent(pid_t Parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != Parent)
    _exit(127);
}

std::string ReadAll(std::FILE *File) {
  std::string Text;
  if (!File)
    return Text;
  char Buffer[4096];
  off_t Offset = 0;
  // pread: the child shares the file offset, so reading must not move it.
  for (ssize_t N; (N = pread(fileno(File), Buffer, sizeof Buffer, Offset)) > 0; Offset += N)
    Text.append(Buffer, static_cast<std::size_t>(N));
  return Text;
}

// Waits for Pid to exit until Deadline; its wait status, or none.
std::optional<int> Reap(pid_t Pid, TClock::time_point Deadline) {
  if (Pid <= 0)
    return std::nullopt;
  for (;;) {
    int WaitStatus = 0;
    const pid_t Done = waitpid(Pid, &WaitStatus, WNOHANG);
    if (Done == Pid)
      return WaitStatus;
    if (Done < 0)
      return std::nullopt;
    if (TClock::now() >= Deadline)
      return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

// Stops a child for good: a polite signal first, SIGKILL when that is ignored.
void Stop(pid_t &Pid, int Signal) {
  if (Pid <= 0)
    return;
  kill(Pid, Signal);
  if (!Reap(Pid, TClock::now() + 5s)) {
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
  Pid = -1;
}

std::string Hex(TColor Color) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "0x%06X", static_cast<unsigned>(Color));
  return Text;
}

// How far a colour channel's mask lies from bit 0.
int Shift(unsigned long Mask) {
  int S = 0;
  while (Mask && !(Mask & 1)) {
    Mask >>= 1;
    ++S;
  }
  return S;
}

} // namespace

void TWindowTest::SetUp() {
  XSetErrorHandler(RecordXError);
  StartServer();
  if (HasFatalFailure())
    return;
  StartProgram();
  if (HasFatalFailure())
    return;
  WaitForWindow();
  if (HasFatalFailure())
    return;
  WaitForPaint();
}

void TWindowTest::TearDown() {
  // Everything goes, whatever the test left behind.
  Stop(ProgramPid, SIGKILL);
  if (X) {
    XCloseDisplay(X);
    X = nullptr;
  }
  Stop(ServerPid, SIGTERM);
  if (HasFailure())
    ReportLogs();
  for (std::FILE **File : {&ServerLog, &ProgramOut, &ProgramErr})
    if (*File) {
      std::fclose(*File);
      *File = nullptr;
    }
}

void TWindowTest::StartServer() {
  // Xvfb picks a free display and writes its number to this pipe once it
  // accepts connections.
  int Pipe[2];
  ASSERT_EQ(pipe2(Pipe, O_CLOEXEC), 0) << std::strerror(errno);
  ServerLog = std::tmpfile();
  ASSERT_NE(ServerLog, nullptr);

  const std::string Fd = std::to_string(Pipe[1]), DpiText = std::to_string(Dpi);
  const char *Argv[] = {TAMBOREL_XVFB, "-displayfd", Fd.c_str(), "-screen", "0", "1280x1024x24",
                        "-dpi", DpiText.c_str(), "-nolisten", "tcp", nullptr};
  const pid_t Parent = getpid();
  ServerPid = fork();
  ASSERT_GE(ServerPid, 0) << std::strerror(errno);
  if (ServerPid == 0) {
    DieWithParent(Parent);
    fcntl(Pipe[1], F_SETFD, 0); // the write end, and only it, survives exec
    dup2(fileno(ServerLog), STDOUT_FILENO);
    dup2(fileno(ServerLog), STDERR_FILENO);
    execv(Argv[0], const_cast<char *const *>(Argv));
    _exit(127);
  }
  close(Pipe[1]);

  std::string Number;
  const auto Deadline = TClock::now() + StartTimeout;
  while (Number.find('\n') == std::string::npos && TClock::now() < Deadline) {
    pollfd Wait{Pipe[0], POLLIN, 0};
    if (poll(&Wait, 1, 100) <= 0)
      continue;
    char Buffer[32];
    const ssize_t N = read(Pipe[0], Buffer, sizeof Buffer);
    if (N <= 0)
      break; // the server has gone
    Number.append(Buffer, static_cast<std::size_t>(N));
  }
  close(Pipe[0]);
  ASSERT_NE(Number.find('\n'), std::string::npos) << "Xvfb gave no display number";
  DisplayName = std::string(":").append(Number, 0, Number.find('\n'));

  while (!(X = XOpenDisplay(DisplayName.c_str())) && TClock::now() < Deadline)
    std::this_thread::sleep_for(PollInterval);
  ASSERT_NE(X, nullptr) << "cannot connect to " << DisplayName;
  int Event, Error, Major, Minor;
  ASSERT_TRUE(XTestQueryExtension(X, &Event, &Error, &Major, &Minor)) << "no XTEST on " << DisplayName;
}

void TWindowTest::StartProgram() {
  ProgramOut = std::tmpfile();
  ProgramErr = std::tmpfile();
  ASSERT_TRUE(ProgramOut && ProgramErr);

  // The test's own environment, on the test's own display.
  const std::string DisplayVariable = "DISPLAY=" + DisplayName;
  std::vector<const char *> Environment;
  for (char **Variable = environ; *Variable; ++Variable)
    if (std::strncmp(*Variable, "DISPLAY=", 8) != 0)
      Environment.push_back(*Variable);
  Environment.push_back(DisplayVariable.c_str());
  Environment.push_back(nullptr);
  const char *Argv[] = {TAMBOREL_EXECUTABLE, nullptr};

  const pid_t Parent = getpid();
  ProgramPid = fork();
  ASSERT_GE(ProgramPid, 0) << std::strerror(errno);
  if (ProgramPid == 0) {
    DieWithParent(Parent);
    const int Null = open("/dev/null", O_RDONLY);
    dup2(Null, STDIN_FILENO);
    dup2(fileno(ProgramOut), STDOUT_FILENO);
    dup2(fileno(ProgramErr), STDERR_FILENO);
    execve(Argv[0], const_cast<char *const *>(Argv), const_cast<char *const *>(Environment.data()));
    _exit(127);
  }
}

void TWindowTest::WaitForWindow() {
  const auto Deadline = TClock::now() + StartTimeout;
  for (;; std::this_thread::sleep_for(PollInterval)) {
    if (const auto Ended = Reap(ProgramPid, TClock::now())) {
      ProgramPid = -1;
      FAIL() << "tamborel ended before showing its window, wait status " << *Ended;
    }
    ASSERT_LT(TClock::now(), Deadline) << "no viewable window \"Tamborel\" with two child windows";

    Window Root, Parent, *Children = nullptr;
    unsigned Count = 0;
    TopLevel = 0;
    if (XQueryTree(X, DefaultRootWindow(X), &Root, &Parent, &Children, &Count)) {
      for (unsigned I = 0; I < Count && !TopLevel; ++I) {
        char *Name = nullptr;
        if (XFetchName(X, Children[I], &Name) && Name && std::strcmp(Name, "Tamborel") == 0)
          TopLevel = Children[I];
        if (Name)
          XFree(Name);
      }
      if (Children)
        XFree(Children);
    }
    XWindowAttributes Attributes;
    if (!TopLevel || !XGetWindowAttributes(X, TopLevel, &Attributes) ||
        Attributes.map_state != IsViewable)
      continue;
    Client = {Attributes.x, Attributes.y, Attributes.width, Attributes.height};

    ChildWindows.clear();
    Children = nullptr;
    if (XQueryTree(X, TopLevel, &Root, &Parent, &Children, &Count)) {
      for (unsigned I = 0; I < Count; ++I)
        if (XGetWindowAttributes(X, Children[I], &Attributes) && Attributes.map_state == IsViewable)
          ChildWindows.push_back({Attributes.x, Attributes.y, Attributes.width, Attributes.height});
      if (Children)
        XFree(Children);
    }
    if (ChildWindows.size() != 2)
      continue;
    // "Start"/"Stop" sits above "One Step".
    const bool FirstIsUpper = ChildWindows[0].Top < ChildWindows[1].Top;
    Button2 = ChildWindows[FirstIsUpper ? 0 : 1];
    Button1 = ChildWindows[FirstIsUpper ? 1 : 0];
    return;
  }
}

void TWindowTest::WaitForPaint() {
  // Painted means: the photograph's rows at the top and the bottom and both
  // button faces show more than two colours (an unpainted window is one flat
  // colour, and the picture goes out from the top down), and the whole client
  // area holds still from one look to the next.
  const auto Colourful = [](const TScreenshot &Part) {
    return std::set<TColor>(Part.Pixels.begin(), Part.Pixels.end()).size() > 2;
  };
  const TRect TopRow{0, 0, Client.Width, 1}, BottomRow{0, Client.Height - 1, Client.Width, 1};
  std::optional<TScreenshot> Previous;
  const auto Shot = WaitFor(
      [&](const TScreenshot &Now) {
        if (!Colourful(Crop(Now, TopRow)) || !Colourful(Crop(Now, BottomRow)) ||
            !Colourful(Crop(Now, Button1)) || !Colourful(Crop(Now, Button2)))
          return false;
        const bool Still = Previous && *Previous == Now;
        Previous = Now;
        if (!Still)
          std::this_thread::sleep_for(100ms); // the next look comes a while later
        return Still;
      },
      StartTimeout, "the first paint");
  ASSERT_TRUE(Shot);
  Background = *Shot;
}

TScreenshot TWindowTest::Screenshot() {
  LastXError = 0;
  XImage *Image = XGetImage(X, TopLevel, 0, 0, static_cast<unsigned>(Client.Width),
                            static_cast<unsigned>(Client.Height), AllPlanes, ZPixmap);
  if (!Image) {
    ADD_FAILURE() << "XGetImage failed, X error " << LastXError;
    return {};
  }
  // The server runs at depth 24 (TrueColor): eight bits per channel.
  const int R = Shift(Image->red_mask), G = Shift(Image->green_mask), B = Shift(Image->blue_mask);
  TScreenshot Shot{Client.Width, Client.Height, {}};
  Shot.Pixels.resize(static_cast<std::size_t>(Client.Width) * Client.Height);
  for (int Y = 0; Y < Client.Height; ++Y)
    for (int X0 = 0; X0 < Client.Width; ++X0) {
      const unsigned long P = XGetPixel(Image, X0, Y);
      Shot.At(X0, Y) = static_cast<TColor>(((P >> R) & 0xFF) | ((P >> G) & 0xFF) << 8 |
                                           ((P >> B) & 0xFF) << 16);
    }
  XDestroyImage(Image);
  return Shot;
}

void TWindowTest::MovePointer(int X0, int Y0) {
  XTestFakeMotionEvent(X, DefaultScreen(X), Client.Left + X0, Client.Top + Y0, CurrentTime);
  XSync(X, False);
}

void TWindowTest::Press(int X0, int Y0) {
  XTestFakeMotionEvent(X, DefaultScreen(X), Client.Left + X0, Client.Top + Y0, CurrentTime);
  XTestFakeButtonEvent(X, 1, True, CurrentTime);
  XSync(X, False);
}

void TWindowTest::Release() {
  XTestFakeButtonEvent(X, 1, False, CurrentTime);
  XSync(X, False);
}

void TWindowTest::Click(int X0, int Y0) {
  Press(X0, Y0);
  Release();
}

void TWindowTest::PressKey(unsigned long KeySym) {
  const KeyCode Code = XKeysymToKeycode(X, KeySym);
  ASSERT_NE(Code, 0) << "no key for keysym " << KeySym;
  XTestFakeKeyEvent(X, Code, True, CurrentTime);
  XTestFakeKeyEvent(X, Code, False, CurrentTime);
  XSync(X, False);
}

TScreenshot TWindowTest::ClickButton(const TRect &Button) {
  const int Cx = Button.Left + Button.Width / 2, Cy = Button.Top + Button.Height / 2;
  const TScreenshot Up = Crop(Screenshot(), Button);
  Press(Cx, Cy);
  const std::optional<TScreenshot> Down = WaitForFaceChange(Button, Up);
  Release();
  if (!Down)
    return {};
  return WaitForFaceChange(Button, *Down).value_or(TScreenshot{});
}

std::optional<TScreenshot> TWindowTest::WaitFor(const std::function<bool(const TScreenshot &)> &Done,
                                                TDuration Timeout, const std::string &What,
                                                const TScreenshot *Expected) {
  const auto Deadline = TClock::now() + Timeout;
  for (;;) {
    TScreenshot Shot = Screenshot();
    if (Shot.Pixels.empty())
      return std::nullopt;
    if (Done(Shot))
      return Shot;
    if (TClock::now() >= Deadline) {
      ADD_FAILURE() << "timed out after " << Timeout.count() << " ms waiting for " << What;
      if (Expected)
        EXPECT_TRUE(MatchesOutsideButtons(*Expected, Shot)) << "the last screenshot";
      else
        WriteInspectionImages(TScreenshot{}, Shot);
      return std::nullopt;
    }
    if (const auto Ended = Reap(ProgramPid, TClock::now())) {
      ProgramPid = -1;
      ADD_FAILURE() << "tamborel ended, wait status " << *Ended << ", while waiting for " << What;
      return std::nullopt;
    }
    std::this_thread::sleep_for(PollInterval);
  }
}

bool TWindowTest::WaitForScreen(const TScreenshot &Expected, const std::string &What) {
  return WaitFor([&](const TScreenshot &Now) { return SameOutsideButtons(Expected, Now); },
                 ChangeTimeout, What, &Expected)
      .has_value();
}

std::optional<TScreenshot> TWindowTest::WaitForFaceChange(const TRect &Button,
                                                          const TScreenshot &From) {
  std::optional<TScreenshot> Previous;
  const auto Shot = WaitFor(
      [&](const TScreenshot &Now) {
        TScreenshot Face = Crop(Now, Button);
        // Changed, and the same on two looks: not caught half redrawn.
        const bool Settled = Face != From && Previous && *Previous == Face;
        Previous = std::move(Face);
        return Settled;
      },
      ChangeTimeout, "the button at " + ::testing::PrintToString(Button) + " to change");
  if (!Shot)
    return std::nullopt;
  return Crop(*Shot, Button);
}

std::optional<TScreenshot> TWindowTest::WaitUntilStill(TDuration Quiet, TDuration Timeout) {
  TScreenshot Last = Screenshot();
  auto LastChange = TClock::now();
  return WaitFor(
      [&](const TScreenshot &Now) {
        if (!SameOutsideButtons(Now, Last)) {
          Last = Now;
          LastChange = TClock::now();
        }
        return TClock::now() - LastChange >= Quiet;
      },
      Timeout, "the window to stay unchanged for " + std::to_string(Quiet.count()) + " ms");
}

bool TWindowTest::SameOutsideButtons(const TScreenshot &A, const TScreenshot &B) const {
  if (A.Width != B.Width || A.Height != B.Height)
    return false;
  for (int Y = 0; Y < A.Height; ++Y)
    for (int X0 = 0; X0 < A.Width; ++X0)
      if (A.At(X0, Y) != B.At(X0, Y) &&
          std::none_of(ChildWindows.begin(), ChildWindows.end(),
                       [&](const TRect &R) { return R.Contains(X0, Y); }))
        return false;
  return true;
}

::testing::AssertionResult TWindowTest::MatchesOutsideButtons(const TScreenshot &Expected,
                                                              const TScreenshot &Actual) {
  if (Expected.Width != Actual.Width || Expected.Height != Actual.Height)
    return ::testing::AssertionFailure() << "expected a " << Expected.Width << " x " << Expected.Height
                                         << " picture, got " << Actual.Width << " x " << Actual.Height;
  std::size_t Count = 0;
  std::ostringstream First;
  for (int Y = 0; Y < Expected.Height; ++Y)
    for (int X0 = 0; X0 < Expected.Width; ++X0) {
      if (Expected.At(X0, Y) == Actual.At(X0, Y) ||
          std::any_of(ChildWindows.begin(), ChildWindows.end(),
                      [&](const TRect &R) { return R.Contains(X0, Y); }))
        continue;
      if (++Count <= 8)
        First << "\n  (" << X0 << ", " << Y << "): expected " << Hex(Expected.At(X0, Y)) << ", actual "
              << Hex(Actual.At(X0, Y));
    }
  if (Count == 0)
    return ::testing::AssertionSuccess();
  WriteInspectionImages(Expected, Actual);
  return ::testing::AssertionFailure() << Count << " pixels differ (colours 0x00BBGGRR); the first:"
                                       << First.str();
}

void TWindowTest::WriteInspectionImages(const TScreenshot &Expected, const TScreenshot &Actual) {
  // Only the first mismatch of a test: it is the one that explains the rest.
  if (ImagesWritten)
    return;
  ImagesWritten = true;
  const std::filesystem::path Folder = InspectionFolder();
  if (!Expected.Pixels.empty())
    WritePpm(Expected, Folder / "expected.ppm");
  WritePpm(Actual, Folder / "actual.ppm");
  std::cout << "Pictures written to " << std::filesystem::absolute(Folder) << "\n";
}

std::filesystem::path TWindowTest::InspectionFolder() const {
  const ::testing::TestInfo *Info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterised tests have slashes in their names; one folder per test.
  std::string Name = std::string(Info->test_suite_name()) + "." + Info->name();
  std::replace(Name.begin(), Name.end(), '/', '.');
  std::error_code Error;
  std::filesystem::create_directories(Name, Error);
  return Name;
}

TScreenshot TWindowTest::WithWrites(TScreenshot Base, const std::vector<TPixelWrite> &Writes) const {
  for (const TPixelWrite &W : Writes)
    if (W.X >= 0 && W.X < Base.Width && W.Y >= 0 && W.Y < Base.Height &&
        std::none_of(ChildWindows.begin(), ChildWindows.end(),
                     [&](const TRect &R) { return R.Contains(W.X, W.Y); }))
      Base.At(W.X, W.Y) = W.Color;
  return Base;
}

unsigned long TWindowTest::MapCover(const TRect &Area, TColor Colour) {
  XSetWindowAttributes Attributes{};
  Attributes.override_redirect = True;
  // The screen is TrueColor: a pixel value is the channels at the visual's masks.
  const Visual *Screen = DefaultVisual(X, DefaultScreen(X));
  Attributes.background_pixel = static_cast<unsigned long>(GetRValue(Colour)) << Shift(Screen->red_mask) |
                                static_cast<unsigned long>(GetGValue(Colour)) << Shift(Screen->green_mask) |
                                static_cast<unsigned long>(GetBValue(Colour)) << Shift(Screen->blue_mask);
  const Window Cover = XCreateWindow(X, DefaultRootWindow(X), Client.Left + Area.Left, Client.Top + Area.Top,
                                     static_cast<unsigned>(Area.Width), static_cast<unsigned>(Area.Height),
                                     0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &Attributes);
  XMapRaised(X, Cover);
  XSync(X, False);
  // The server has mapped it and filled it by now. Read the screen, not our
  // window: what a window returns for a part another window hides is not
  // defined.
  LastXError = 0;
  if (XImage *Image = XGetImage(X, DefaultRootWindow(X), Client.Left + Area.Left, Client.Top + Area.Top,
                                static_cast<unsigned>(Area.Width), static_cast<unsigned>(Area.Height),
                                AllPlanes, ZPixmap)) {
    const unsigned long Corner = XGetPixel(Image, Area.Width - 1, Area.Height - 1);
    EXPECT_EQ(XGetPixel(Image, 0, 0), Attributes.background_pixel) << "the cover is not on the screen";
    EXPECT_EQ(Corner, Attributes.background_pixel) << "the cover is not on the screen";
    XDestroyImage(Image);
  } else {
    ADD_FAILURE() << "XGetImage of the screen failed, X error " << LastXError;
  }
  return Cover;
}

void TWindowTest::DestroyCover(unsigned long Cover) {
  XDestroyWindow(X, Cover);
  XSync(X, False);
}

void TWindowTest::CloseWindow() {
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = TopLevel;
  Event.xclient.message_type = XInternAtom(X, "WM_PROTOCOLS", False);
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = static_cast<long>(XInternAtom(X, "WM_DELETE_WINDOW", False));
  Event.xclient.data.l[1] = CurrentTime;
  XSendEvent(X, TopLevel, False, NoEventMask, &Event);
  XSync(X, False);
}

std::optional<int> TWindowTest::WaitForExit(TDuration Timeout) {
  const auto Ended = Reap(ProgramPid, TClock::now() + Timeout);
  if (!Ended)
    return std::nullopt;
  ProgramPid = -1;
  return WIFEXITED(*Ended) ? WEXITSTATUS(*Ended) : 128 + WTERMSIG(*Ended);
}

std::string TWindowTest::ProgramStdout() const { return ReadAll(ProgramOut); }
std::string TWindowTest::ProgramStderr() const { return ReadAll(ProgramErr); }

void TWindowTest::ReportLogs() {
  std::cout << "tamborel on " << DisplayName << ", stdout:\n" << ProgramStdout() << "\nstderr:\n"
            << ProgramStderr() << "\nXvfb:\n" << ReadAll(ServerLog) << std::endl;
}
