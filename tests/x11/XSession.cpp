/*
 * Runs programs as child processes, starts an Xvfb server among them, and drives what is on that
 * server through an Xlib connection: finding windows, taking screenshots, faking input and sending
 * close requests. A server object launches its process and learns the display name from a pipe; a
 * session opens that name, and the window and paint helpers at the end work through a session or
 * on its screenshots. Waits for a condition go through one polling loop, WaitFor, whose callback
 * also decides when to give up early. X errors do not end the process but land in a map shared by
 * the sessions, keyed by connection, so a caller reads LastError soon after the request that
 * failed.
 */
#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// The program's buttons, not Xlib's names for mouse buttons.
#undef Button1
#undef Button2
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

extern char **environ;

// Done is looked at once at least, even with a zero or negative Timeout. With instant looks, a
// Timeout of 25 ms and an Interval of 10 ms, the looks come at about 0, 10, 20 and 30 ms, and the
// one at 30 is the last.
bool WaitFor(const std::function<bool()> &Done, TDuration Timeout, TDuration Interval) {
  const auto Deadline = TClock::now() + Timeout;
  for (;;) {
    // Read before the look: a look that takes long may not be the last.
    const bool Late = TClock::now() >= Deadline;
    if (Done())
      return true;
    // Tested after Done, so a condition met on the late look still counts as met.
    if (Late)
      return false;
    std::this_thread::sleep_for(Interval);
  }
}

namespace {

std::chrono::nanoseconds CpuOf(const rusage &Usage) {
  using namespace std::chrono;
  // User and system time together. The microseconds may add up to more than a second without harm,
  // as chrono carries them: 1 s + 900000 us and 0 s + 300000 us give 2.2 s.
  return seconds(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
         microseconds(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec);
}

[[noreturn]] void ThrowErrno(const std::string &What) {
  throw std::runtime_error(What + ": " + std::strerror(errno));
}

// Starts from offset 0 at each call, so the result is the whole output so far and may be asked for
// repeatedly while the child still writes. A null File gives an empty text.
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

// Our environment with Changes (NAME=VALUE) in place of same-named variables.
std::vector<std::string> EnvironmentWith(const std::vector<std::string> &Changes) {
  // An entry without '=' is a name as a whole: find gives npos and substr the full string. A bare
  // "WAYLAND_DISPLAY" thus drops the inherited variable, and the bare string put in its place
  // gives it no value.
  const auto NameOf = [](const std::string &Variable) { return Variable.substr(0, Variable.find('=')); };
  std::set<std::string> Changed;
  for (const std::string &Variable : Changes)
    Changed.insert(NameOf(Variable));
  std::vector<std::string> Result;
  for (char **Variable = environ; *Variable; ++Variable)
    if (!Changed.count(NameOf(*Variable)))
      Result.push_back(*Variable);
  Result.insert(Result.end(), Changes.begin(), Changes.end());
  return Result;
}

// The pointers lead into Strings itself, which must outlive them and stay unchanged until execve
// has used them. The closing null is how execve finds the end of the list.
std::vector<char *> Pointers(std::vector<std::string> &Strings) {
  std::vector<char *> Result;
  for (std::string &S : Strings)
    Result.push_back(S.data());
  Result.push_back(nullptr);
  return Result;
}

// Xlib's default error handler ends the process; a failed request (say, a
// screenshot of a window that has just gone) must be a result instead. The
// handler is the whole process's, so it files errors by connection.
std::map<Display *, int> LastXErrors;
// Keeps just the latest code for a connection. Xlib calls it while reading from the server, so the
// error of a request that has no reply shows up only at a later round trip such as XSync.
int RecordXError(Display *Connection, XErrorEvent *Event) {
  LastXErrors[Connection] = Event->error_code;
  return 0;
}

// How far a colour channel's mask lies from bit 0.
int Shift(unsigned long Mask) {
  // Counts the zero bits below the mask: 0xF800 gives 11, 0x07E0 gives 5. A mask of 0 gives 0,
  // where the loop would otherwise never end.
  int S = 0;
  while (Mask && !(Mask & 1)) {
    Mask >>= 1;
    ++S;
  }
  return S;
}

} // namespace

// --- TProcess ---------------------------------------------------------------

TProcess::TProcess(const std::string &Executable, const std::vector<std::string> &Arguments,
                   const TProcessOptions &Options) {
  // Files rather than pipes: a child that prints a lot cannot block on a full pipe that nobody is
  // reading, and its output can still be read after it has ended.
  Out = std::tmpfile();
  Err = std::tmpfile();
  if (!Out || !Err) {
    // Kept aside because fclose may set errno itself, and the message must name the reason tmpfile
    // failed.
    const int Error = errno;
    for (std::FILE *File : {Out, Err})
      if (File)
        std::fclose(File);
    errno = Error;
    ThrowErrno("no temporary file for the output of " + Executable);
  }

  // Everything the child needs is made here: between fork and exec it may
  // only make system calls.
  std::vector<std::string> ArgumentStrings{Executable};
  ArgumentStrings.insert(ArgumentStrings.end(), Arguments.begin(), Arguments.end());
  std::vector<std::string> Changes = Options.Environment;
  if (!Options.Display.empty())
    Changes.insert(Changes.begin(), "DISPLAY=" + Options.Display);
  std::vector<std::string> EnvironmentStrings = EnvironmentWith(Changes);
  const std::vector<char *> Argv = Pointers(ArgumentStrings), Envp = Pointers(EnvironmentStrings);

  // The child writes errno here when exec fails; exec closes it otherwise.
  int Report[2];
  if (pipe2(Report, O_CLOEXEC) != 0) {
    std::fclose(Out);
    std::fclose(Err);
    ThrowErrno("pipe");
  }
  // Taken before the fork, so that the child can tell whether its parent is still the one that
  // started it.
  const pid_t Parent = getpid();
  ChildPid = fork();
  if (ChildPid == 0) {
    // Ends with us, so nothing outlives a test binary that is killed (for
    // instance by CTest's timeout).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died between fork and prctl, in which case the death signal would never
    // come. The child has then been handed to another parent and ends at once.
    if (getppid() != Parent)
      _exit(127);
    // Clears close-on-exec in the child alone, so this one descriptor survives the exec here while
    // the parent's copy keeps its flag.
    if (Options.InheritFd >= 0)
      fcntl(Options.InheritFd, F_SETFD, 0);
    const int Null = open("/dev/null", O_RDONLY);
    dup2(Null, STDIN_FILENO);
    dup2(fileno(Out), STDOUT_FILENO);
    dup2(fileno(Err), STDERR_FILENO);
    execve(Argv[0], Argv.data(), Envp.data());
    const int Error = errno;
    [[maybe_unused]] const ssize_t Written = write(Report[1], &Error, sizeof Error);
    // Not exit, which would flush the stdio buffers copied from the parent and run its exit
    // handlers a second time.
    _exit(127);
  }
  const int ForkError = errno;
  // The parent's own copy of the write end has to go first: while it is open, the read below would
  // never see end of file after a successful exec.
  close(Report[1]);
  if (ChildPid < 0) {
    close(Report[0]);
    std::fclose(Out);
    std::fclose(Err);
    errno = ForkError;
    ThrowErrno("cannot fork for " + Executable);
  }

  int ExecError = 0;
  ssize_t N;
  // Blocks until the child has passed exec or failed at it: 0 bytes mean that exec closed the
  // pipe, an int is the child's errno. The constructor therefore returns only once the new program
  // is in place. A signal merely repeats the read.
  while ((N = read(Report[0], &ExecError, sizeof ExecError)) < 0 && errno == EINTR) {
  }
  close(Report[0]);
  Executed = TClock::now();
  if (N > 0) {
    // The child is ending by itself with 127, but it must still be reaped. The files are closed
    // here too, because a constructor that throws gets no destructor call.
    Stop(SIGKILL);
    std::fclose(Out);
    std::fclose(Err);
    errno = ExecError;
    ThrowErrno("cannot run " + Executable);
  }
}

TProcess::~TProcess() {
  Stop(SIGKILL);
  for (std::FILE *File : {Out, Err})
    if (File)
      std::fclose(File);
}

// A zero timeout makes one look, and that look reaps a child that has ended. Asking is therefore
// enough to fill in its exit status and CPU time.
bool TProcess::Running() {
  WaitForExit(0ms);
  return !Reaped;
}

// Empty when the child is still running at the timeout. After the child has been reaped the stored
// answer is returned without another wait4, since the system may give its process number to
// someone else.
std::optional<int> TProcess::WaitForExit(TDuration Timeout) {
  if (Reaped)
    return Exit;
  WaitFor(
      [&] {
        int WaitStatus = 0;
        rusage Usage{};
        const pid_t Done = wait4(ChildPid, &WaitStatus, WNOHANG, &Usage);
        if (Done == ChildPid) {
          // Follows the shell's convention: a child that exits with 3 gives 3, one ended by
          // SIGKILL (9) gives 128 + 9 = 137.
          Exit = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
          Cpu = CpuOf(Usage);
        }
        // With WNOHANG, wait4 returns 0 while the child runs. An error other than EINTR means
        // there is nothing left to wait for, so the child counts as reaped although Exit stays
        // empty.
        Reaped = Done == ChildPid || (Done < 0 && errno != EINTR);
        return Reaped;
      },
      Timeout, 10ms);
  return Exit;
}

// Sends nothing once the child is reaped, because its number may belong to another process by
// then.
void TProcess::Kill(int Signal) {
  if (!Reaped)
    kill(ChildPid, Signal);
}

// Asks with Signal, waits up to Grace, then forces the end with SIGKILL. On return the child is
// marked reaped, and calling it again does nothing.
void TProcess::Stop(int Signal, TDuration Grace) {
  if (Reaped)
    return;
  kill(ChildPid, Signal);
  // Reaped is tested as well because a failed wait4 leaves the exit status empty though there is
  // no child to kill.
  if (WaitForExit(Grace) || Reaped)
    return;
  kill(ChildPid, SIGKILL);
  int WaitStatus = 0;
  rusage Usage{};
  // Waits without a timeout, relying on SIGKILL, which a process can neither catch nor ignore.
  if (wait4(ChildPid, &WaitStatus, 0, &Usage) == ChildPid) {
    Exit = 128 + SIGKILL;
    Cpu = CpuOf(Usage);
  }
  Reaped = true;
}

std::string TProcess::Stdout() const { return ReadAll(Out); }
std::string TProcess::Stderr() const { return ReadAll(Err); }

// --- TXServer ---------------------------------------------------------------

TXServer::TXServer(const TXServerOptions &Options) {
  // Xvfb picks a free display and writes its number to this pipe once it
  // accepts connections.
  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0)
    ThrowErrno("pipe");
  // The form Xvfb takes for a screen: 800, 600 and 24 give "800x600x24".
  const std::string Screen = std::to_string(Options.Width) + "x" + std::to_string(Options.Height) + "x" +
                             std::to_string(Options.Depth);
  TProcessOptions Launch;
  // Only the write end is handed on; the read end keeps its close-on-exec flag, so the server
  // never holds it.
  Launch.InheritFd = Pipe[1];
  try {
    Server = std::make_unique<TProcess>(
        Options.Executable.empty() ? std::string(TAMBOREL_XVFB) : Options.Executable,
        [&] {
          std::vector<std::string> Arguments{"-displayfd", std::to_string(Pipe[1]), "-screen", "0", Screen,
                                             "-dpi",       std::to_string(Options.Dpi), "-nolisten", "tcp"};
          Arguments.insert(Arguments.end(), Options.Arguments.begin(), Options.Arguments.end());
          return Arguments;
        }(),
        Launch);
  } catch (...) {
    close(Pipe[0]);
    close(Pipe[1]);
    throw;
  }
  // Leaves the server with the only write end that matters, so that its death shows up as end of
  // file in the loop below instead of as a wait for the full timeout.
  close(Pipe[1]);

  std::string Number;
  const auto Deadline = TClock::now() + Options.StartTimeout;
  // The number may come in pieces and is complete only with its newline: "1" followed by "2\n"
  // must become 12, not 1. The 100 ms poll lets the deadline be checked while nothing arrives.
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
  if (Number.find('\n') == std::string::npos) {
    Server->Stop(SIGTERM);
    throw std::runtime_error("Xvfb gave no display number; it printed:\n" + Log());
  }
  // What comes before the newline, with a colon in front: "5\n" gives ":5", the name XOpenDisplay
  // takes.
  Name = std::string(":").append(Number, 0, Number.find('\n'));
}

TXServer::~TXServer() { Server->Stop(SIGTERM); }

// --- TXSession --------------------------------------------------------------

TXSession::TXSession(const std::string &DisplayName, TDuration Timeout) {
  // Set before connecting, so that no request of this session can meet Xlib's own handler. It is
  // one setting for the process, and each session sets the same function.
  XSetErrorHandler(RecordXError);
  WaitFor([&] { return (X = XOpenDisplay(DisplayName.c_str())) != nullptr; }, Timeout);
  if (!X)
    throw std::runtime_error("cannot connect to X display " + DisplayName);
  int Event, Error, Major, Minor;
  if (!XTestQueryExtension(X, &Event, &Error, &Major, &Minor)) {
    // The destructor does not run when the constructor throws, so the connection is closed by
    // hand.
    XCloseDisplay(X);
    throw std::runtime_error("no XTEST extension on " + DisplayName);
  }
}

TXSession::~TXSession() {
  // A later connection may be allocated at the same address and would find this one's error under
  // its key.
  LastXErrors.erase(X);
  XCloseDisplay(X);
}

unsigned long TXSession::Root() const { return DefaultRootWindow(X); }

void TXSession::Sync() { XSync(X, False); }

// X error codes start at 1, so 0 can stand for none. A code stays until it is cleared or replaced;
// a request that succeeds does not reset it.
int TXSession::LastError() const {
  const auto Found = LastXErrors.find(X);
  return Found == LastXErrors.end() ? 0 : Found->second;
}

void TXSession::ClearError() { LastXErrors.erase(X); }

std::vector<unsigned long> TXSession::TopLevelWindows() {
  std::vector<unsigned long> Ids;
  for (const TWindowInfo &Child : Children(Root()))
    Ids.push_back(Child.Id);
  return Ids;
}

// A window without a name and a window that has gone both give an empty string.
std::string TXSession::WindowName(unsigned long Window) {
  std::string Result;
  char *Name = nullptr;
  if (XFetchName(X, Window, &Name) && Name)
    Result = Name;
  if (Name)
    XFree(Name);
  return Result;
}

// The position is relative to the parent, and the size leaves out the border. Viewable is stricter
// than mapped: the window's ancestors must be mapped too.
std::optional<TWindowInfo> TXSession::Info(unsigned long Window) {
  XWindowAttributes Attributes;
  if (!XGetWindowAttributes(X, Window, &Attributes))
    return std::nullopt;
  return TWindowInfo{Window, {Attributes.x, Attributes.y, Attributes.width, Attributes.height},
                     Attributes.map_state == IsViewable};
}

// A window that cannot be queried gives an empty list, just like one without children.
std::vector<TWindowInfo> TXSession::Children(unsigned long Window) {
  std::vector<TWindowInfo> Result;
  ::Window Root, Parent, *Ids = nullptr;
  unsigned Count = 0;
  if (XQueryTree(X, Window, &Root, &Parent, &Ids, &Count)) {
    // Bottom to top, as X lists them; one may go between the two requests.
    for (unsigned I = 0; I < Count; ++I)
      if (const std::optional<TWindowInfo> Child = Info(Ids[I]))
        Result.push_back(*Child);
    if (Ids)
      XFree(Ids);
  }
  return Result;
}

std::optional<unsigned long> TXSession::FindWindow(const std::string &Name) {
  // A frame holds the client directly or in a container window of its own.
  return FindIn(Root(), Name, Framed ? 3 : 1);
}

// The names of one parent's children are compared before the search goes a level down, so a direct
// child wins over a deeper window of the same name. Depth counts levels: 1 looks at Parent's
// children only, 3 also at their children and grandchildren.
std::optional<unsigned long> TXSession::FindIn(unsigned long Parent, const std::string &Name, int Depth) {
  const std::vector<TWindowInfo> Windows = Children(Parent);
  for (const TWindowInfo &Window : Windows)
    if (WindowName(Window.Id) == Name)
      return Window.Id;
  if (Depth > 1)
    for (const TWindowInfo &Window : Windows)
      if (const std::optional<unsigned long> Found = FindIn(Window.Id, Name, Depth - 1))
        return Found;
  return std::nullopt;
}

std::optional<TRect> TXSession::AreaOnScreen(unsigned long Window) {
  const std::optional<TWindowInfo> About = Info(Window);
  int Left = 0, Top = 0;
  ::Window Child;
  // Translates the window's own origin into root coordinates, which takes in the frames between. A
  // client at (5, 24) in a borderless frame at (100, 50) gives (105, 74).
  if (!About || !XTranslateCoordinates(X, Window, Root(), 0, 0, &Left, &Top, &Child))
    return std::nullopt;
  return TRect{Left, Top, About->Area.Width, About->Area.Height};
}

std::optional<unsigned long> TXSession::WaitForWindow(const std::string &Name, TDuration Timeout,
                                                      const std::function<bool()> &GiveUp) {
  std::optional<unsigned long> Found;
  bool GaveUp = false;
  WaitFor(
      [&] {
        Found = FindWindow(Name);
        if (Found) {
          const std::optional<TWindowInfo> About = Info(*Found);
          if (About && About->Viewable)
            return true;
          // Forgets a window that is not viewable yet; otherwise a timeout would return it as if
          // it had been shown.
          Found.reset();
        }
        // Asked only after a look that found nothing, so a window already on the screen is
        // returned even if GiveUp holds by then.
        GaveUp = GiveUp && GiveUp();
        return GaveUp;
      },
      Timeout);
  return Found;
}

namespace {

// One channel of a TrueColor pixel as eight bits; a channel of fewer bits
// (a 16-bit screen's 5 or 6) gives its bits at the top, the rest 0.
unsigned Channel(unsigned long Pixel, unsigned long Mask) {
  const unsigned Bits = static_cast<unsigned>(std::popcount(Mask));
  const unsigned Value = static_cast<unsigned>((Pixel & Mask) >> Shift(Mask));
  // A 5-bit channel at its full value 31 becomes 31 << 3 = 248, not 255. Eight bits pass
  // unchanged, and ten lose their lowest two.
  return Bits >= 8 ? Value >> (Bits - 8) : Value << (8 - Bits);
}

// The image as colours: a TrueColor image's pixels carry their channels;
// those of an indexed screen (8-bit PseudoColor) are looked up in Palette,
// the window's colour map.
TScreenshot ToScreenshot(XImage *Image, int Width, int Height, const std::vector<TColor> &Palette) {
  TScreenshot Shot{Width, Height, {}};
  Shot.Pixels.resize(static_cast<std::size_t>(Width) * Height);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) {
      const unsigned long P = XGetPixel(Image, X, Y);
      // Red goes into the lowest byte and blue into the third, the order of TColor. An indexed
      // pixel beyond the end of the palette becomes 0.
      Shot.At(X, Y) = Palette.empty() ? static_cast<TColor>(Channel(P, Image->red_mask) |
                                                            Channel(P, Image->green_mask) << 8 |
                                                            Channel(P, Image->blue_mask) << 16)
                                      : P < Palette.size() ? Palette[P] : 0;
    }
  return Shot;
}

// The colours of Window's colour map, by pixel value, when its visual has
// indexed colours; empty for TrueColor.
std::vector<TColor> PaletteOf(Display *X, Window Window) {
  XWindowAttributes Attributes;
  if (!XGetWindowAttributes(X, Window, &Attributes) || Attributes.visual->c_class == TrueColor ||
      Attributes.colormap == None)
    return {};
  std::vector<XColor> Cells(static_cast<std::size_t>(Attributes.visual->map_entries));
  // Each cell asks for the colour of its own index, so the finished palette can be indexed
  // directly with a pixel value.
  for (std::size_t I = 0; I < Cells.size(); ++I)
    Cells[I].pixel = I;
  XQueryColors(X, Attributes.colormap, Cells.data(), static_cast<int>(Cells.size()));
  std::vector<TColor> Palette;
  // XQueryColors gives 16 bits a channel, of which the upper eight are kept: 0xFFFF becomes 0xFF.
  for (const XColor &Cell : Cells)
    Palette.push_back(static_cast<TColor>((Cell.red >> 8) | (Cell.green >> 8) << 8 | (Cell.blue >> 8) << 16));
  return Palette;
}

} // namespace

std::optional<TScreenshot> TXSession::Screenshot(unsigned long Window, const TRect &Area) {
  // Makes the error found after a failure this screenshot's own and not one left by an earlier
  // request.
  ClearError();
  TRect Part = Area;
  // An Area without width or height stands for the whole window, whose size is then asked for.
  if (Part.Width <= 0 || Part.Height <= 0) {
    const std::optional<TWindowInfo> About = Info(Window);
    if (!About)
      return std::nullopt;
    Part = {0, 0, About->Area.Width, About->Area.Height};
  }
  // Null when the window has gone, is not viewable, or does not hold the whole part; the server's
  // error code is then in LastError.
  XImage *Image = XGetImage(X, Window, Part.Left, Part.Top, static_cast<unsigned>(Part.Width),
                            static_cast<unsigned>(Part.Height), AllPlanes, ZPixmap);
  if (!Image)
    return std::nullopt;
  // An image without a red mask comes from an indexed screen, and only then is the colour map
  // fetched.
  TScreenshot Shot = ToScreenshot(Image, Part.Width, Part.Height,
                                  Image->red_mask ? std::vector<TColor>{} : PaletteOf(X, Window));
  XDestroyImage(Image);
  return Shot;
}

std::optional<TScreenshot> TXSession::ScreenshotOfScreen(const TRect &Area) {
  return Screenshot(Root(), Area);
}

void TXSession::MovePointer(int X0, int Y0) {
  XTestFakeMotionEvent(X, DefaultScreen(X), X0, Y0, CurrentTime);
  // Returns once the server has processed the motion. The program under the pointer may still have
  // to handle its event, so a test has to wait for the effect separately.
  XSync(X, False);
}

// Coordinates are the screen's. The pointer moves first, as a faked button event carries no place
// and lands wherever the pointer is.
void TXSession::Press(int X0, int Y0, int Button) {
  XTestFakeMotionEvent(X, DefaultScreen(X), X0, Y0, CurrentTime);
  XTestFakeButtonEvent(X, static_cast<unsigned>(Button), True, CurrentTime);
  XSync(X, False);
}

void TXSession::Release(int Button) {
  XTestFakeButtonEvent(X, static_cast<unsigned>(Button), False, CurrentTime);
  XSync(X, False);
}

void TXSession::Click(int X0, int Y0, int Button) {
  Press(X0, Y0, Button);
  Release(Button);
}

namespace {

// Finds the key alone, not the modifiers: for a symbol that needs Shift, the caller has to hold
// Shift down itself.
KeyCode CodeOf(Display *X, unsigned long KeySym) {
  const KeyCode Code = XKeysymToKeycode(X, KeySym);
  if (Code == 0)
    throw std::runtime_error("no key for keysym " + std::to_string(KeySym));
  return Code;
}

} // namespace

void TXSession::KeyDown(unsigned long KeySym) {
  XTestFakeKeyEvent(X, CodeOf(X, KeySym), True, CurrentTime);
  XSync(X, False);
}

void TXSession::KeyUp(unsigned long KeySym) {
  XTestFakeKeyEvent(X, CodeOf(X, KeySym), False, CurrentTime);
  XSync(X, False);
}

void TXSession::PressKey(unsigned long KeySym) {
  // Looked up before anything is sent, so an unknown symbol throws without leaving a key pressed.
  const KeyCode Code = CodeOf(X, KeySym);
  XTestFakeKeyEvent(X, Code, True, CurrentTime);
  XTestFakeKeyEvent(X, Code, False, CurrentTime);
  XSync(X, False);
}

namespace {

// Up to Count 32-bit items of property Name on Window, of Type (any type
// when AnyPropertyType); none when the window has no such property.
std::vector<long> PropertyItems(Display *X, ::Window Window, const char *Name, Atom Type, long Count) {
  // Xlib hands out 32-bit items as C longs, even where a long has 64 bits; hence the element type
  // here and the cast below. A property of another type or format gives no items.
  std::vector<long> Items;
  Atom ActualType;
  int Format;
  unsigned long Found = 0, After;
  unsigned char *Data = nullptr;
  if (XGetWindowProperty(X, Window, XInternAtom(X, Name, False), 0, Count, False, Type, &ActualType, &Format,
                         &Found, &After, &Data) == Success &&
      Data && Format == 32)
    Items.assign(reinterpret_cast<const long *>(Data), reinterpret_cast<const long *>(Data) + Found);
  if (Data)
    XFree(Data);
  return Items;
}

} // namespace

bool TXSession::WindowManagerRuns() {
  return PropertyItems(X, Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).size() == 1;
}

bool TXSession::WaitForWindowManager(TDuration Timeout, const std::function<bool()> &GiveUp) {
  // One deadline for the whole wait: the check window, the supported list and the answer to the
  // probe share Timeout instead of each getting their own.
  const auto Deadline = TClock::now() + Timeout;
  const auto Stop = [&] { return GiveUp && GiveUp(); };
  // The wait ends both when a manager appears and when the caller gives up, so Stop is asked again
  // to tell the two apart. The later waits do the same.
  if (!::WaitFor([&] { return WindowManagerRuns() || Stop(); }, Timeout) || Stop())
    return false;
  // What it handles, published with the check window or soon after.
  const auto Left = [&] { return std::chrono::duration_cast<TDuration>(Deadline - TClock::now()); };
  std::vector<long> Supported;
  if (!::WaitFor(
          [&] {
            Supported = PropertyItems(X, Root(), "_NET_SUPPORTED", XA_ATOM, 4096);
            return !Supported.empty() || Stop();
          },
          Left()) ||
      Stop())
    return false;
  const Atom Request = XInternAtom(X, "_NET_REQUEST_FRAME_EXTENTS", False);
  if (std::find(Supported.begin(), Supported.end(), static_cast<long>(Request)) == Supported.end())
    return true; // it runs, and takes no frame requests

  // A window of its own, never mapped, that the manager is asked about.
  XSetWindowAttributes Attributes{};
  const Window Probe =
      XCreateWindow(X, Root(), 0, 0, 10, 10, 0, CopyFromParent, InputOutput, CopyFromParent, 0, &Attributes);
  // Goes to the root window with the substructure masks, because that is where a window manager
  // listens for requests about other clients' windows.
  const auto Ask = [&] {
    XEvent Event{};
    Event.xclient.type = ClientMessage;
    Event.xclient.window = Probe;
    Event.xclient.message_type = Request;
    Event.xclient.format = 32;
    XSendEvent(X, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &Event);
    XSync(X, False);
  };
  auto Asked = TClock::now();
  Ask();
  const bool Answered = ::WaitFor(
      [&] {
        // The answer is a property of four numbers on the probe. Its arrival shows that the
        // manager is reading and handling requests, not merely that it has announced itself.
        if (FrameExtents(Probe).size() == 4 || Stop())
          return true;
        // Repeats the request every 250 ms, so one that the manager did not take up while starting
        // does not use up the whole wait.
        if (TClock::now() - Asked >= 250ms) {
          Asked = TClock::now();
          Ask();
        }
        return false;
      },
      Left());
  XDestroyWindow(X, Probe);
  XSync(X, False);
  return Answered && !Stop();
}

// Without a frame the window is itself the root's child, and its own area is returned. Empty when
// a window on the way up has gone.
std::optional<TRect> TXSession::OuterArea(unsigned long Window) {
  // Up to the root's child that holds Window.
  ::Window Outer = Window;
  for (;;) {
    ::Window RootId, Parent, *Ids = nullptr;
    unsigned Count = 0;
    if (!XQueryTree(X, Outer, &RootId, &Parent, &Ids, &Count))
      return std::nullopt;
    if (Ids)
      XFree(Ids);
    if (Parent == RootId)
      break;
    Outer = Parent;
  }
  XWindowAttributes Attributes;
  if (!XGetWindowAttributes(X, Outer, &Attributes))
    return std::nullopt;
  const int Border = Attributes.border_width;
  // X gives the position of the border's outer corner but a size without the border, so only the
  // size grows: a width of 526 with a border of 1 gives 528.
  return TRect{Attributes.x, Attributes.y, Attributes.width + 2 * Border, Attributes.height + 2 * Border};
}

std::vector<long> TXSession::FrameExtents(unsigned long Window) {
  return PropertyItems(X, Window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
}

std::string TXSession::ManagedState(unsigned long Window) {
  std::string State = "its parent is ";
  ::Window RootId, Parent, *Ids = nullptr;
  unsigned Count = 0;
  if (XQueryTree(X, Window, &RootId, &Parent, &Ids, &Count))
    State += Parent == RootId ? "the root" : "a frame";
  else
    State += "unknown";
  if (Ids)
    XFree(Ids);
  // The property's type is WM_STATE itself, not a predefined one, hence the request for any type.
  // Its first item is the state, 1 for a normal window and 3 for an iconic one.
  const std::vector<long> WmState = PropertyItems(X, Window, "WM_STATE", AnyPropertyType, 2);
  State += ", WM_STATE " + (WmState.empty() ? std::string("none") : std::to_string(WmState[0]));
  const std::vector<long> Clients = PropertyItems(X, Root(), "_NET_CLIENT_LIST", XA_WINDOW, 1024);
  State += std::find(Clients.begin(), Clients.end(), static_cast<long>(Window)) != Clients.end() ? ", in"
                                                                                                : ", not in";
  State += " the window manager's client list of " + std::to_string(Clients.size());
  return State;
}

// Asks the window manager, through the root window, to close Window, as a click on the frame's
// close box would. It has no effect unless a manager handles it.
void TXSession::RequestClose(unsigned long Window) {
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = Window;
  Event.xclient.message_type = XInternAtom(X, "_NET_CLOSE_WINDOW", False);
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = CurrentTime;
  Event.xclient.data.l[1] = 2; // from a pager or a person's tool, as a close box is
  XSendEvent(X, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &Event);
  XSync(X, False);
}

// Sends the close message straight to the program's window, so it works with no window manager
// running. With an empty event mask, X delivers it to the client that created the window.
void TXSession::CloseWindow(unsigned long Window) {
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = Window;
  Event.xclient.message_type = XInternAtom(X, "WM_PROTOCOLS", False);
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = static_cast<long>(XInternAtom(X, "WM_DELETE_WINDOW", False));
  Event.xclient.data.l[1] = CurrentTime;
  XSendEvent(X, Window, False, NoEventMask, &Event);
  XSync(X, False);
}

// Area is relative to the window's parent. Under a window manager the request may be redirected to
// it, so the resulting place and size can differ from Area even after the sync.
void TXSession::MoveResizeWindow(unsigned long Window, const TRect &Area) {
  XMoveResizeWindow(X, Window, Area.Left, Area.Top, static_cast<unsigned>(Area.Width),
                    static_cast<unsigned>(Area.Height));
  XSync(X, False);
}

void TXSession::MapWindow(unsigned long Window) {
  XMapWindow(X, Window);
  XSync(X, False);
}

void TXSession::UnmapWindow(unsigned long Window) {
  XUnmapWindow(X, Window);
  XSync(X, False);
}

void TXSession::DestroyWindow(unsigned long Window) {
  XDestroyWindow(X, Window);
  XSync(X, False);
}

unsigned long TXSession::PixelValue(TColor Colour) const {
  // The screen is TrueColor: a pixel value is the channels at the visual's
  // masks, each cut to the mask's width.
  const Visual *Screen = DefaultVisual(X, DefaultScreen(X));
  // The reverse of Channel: 255 for the mask 0xF800 is cut to 255 >> 3 = 31 and shifted by 11,
  // which fills the mask.
  const auto Place = [](unsigned Value, unsigned long Mask) {
    const int Bits = std::popcount(Mask);
    return static_cast<unsigned long>(Bits >= 8 ? Value << (Bits - 8) : Value >> (8 - Bits))
           << Shift(Mask);
  };
  return Place(RedOf(Colour), Screen->red_mask) | Place(GreenOf(Colour), Screen->green_mask) |
         Place(BlueOf(Colour), Screen->blue_mask);
}

// Area is in screen coordinates, and the caller takes the cover away with DestroyWindow. Colour
// must survive the screen's depth: with 5-bit channels 248 reads back as 248, but 255 also reads
// back as 248 and counts as not shown.
unsigned long TXSession::MapCover(const TRect &Area, TColor Colour) {
  XSetWindowAttributes Attributes{};
  // Keeps a window manager from framing, moving or delaying the cover.
  Attributes.override_redirect = True;
  Attributes.background_pixel = PixelValue(Colour);
  const Window Cover = XCreateWindow(X, DefaultRootWindow(X), Area.Left, Area.Top,
                                     static_cast<unsigned>(Area.Width), static_cast<unsigned>(Area.Height),
                                     0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &Attributes);
  XMapRaised(X, Cover);
  XSync(X, False);
  // The server has mapped it and filled it by now. Read the screen, not our
  // window: what a window returns for a part another window hides is not
  // defined.
  const std::optional<TScreenshot> Shot = ScreenshotOfScreen(Area);
  // Opposite corners stand for the whole area; a window above the cover at either of them makes
  // this fail.
  const bool Shown = Shot && Shot->At(0, 0) == Colour && Shot->At(Area.Width - 1, Area.Height - 1) == Colour;
  if (!Shown) {
    // Read before the cover is destroyed, since that makes requests of its own that could record
    // another error.
    const int Error = LastError();
    DestroyWindow(Cover);
    throw std::runtime_error(Shot ? "the cover is not on the screen"
                                  : "screenshot of the screen failed, X error " + std::to_string(Error));
  }
  return Cover;
}

// --- The program's main window ---------------------------------------------

std::optional<TTamborelWindow> WaitForTamborelWindow(TXSession &Session, TDuration Timeout,
                                                     const std::function<bool()> &GiveUp) {
  std::optional<TTamborelWindow> Found;
  WaitFor(
      [&] {
        // Ends the wait with Found still empty, so the caller sees the same result as after a
        // timeout.
        if (GiveUp && GiveUp())
          return true;
        const std::optional<unsigned long> Id = Session.FindWindow("Tamborel");
        std::optional<TWindowInfo> About = Id ? Session.Info(*Id) : std::nullopt;
        if (!About || !About->Viewable)
          return false;
        // In a window manager's frame, the place in it is not the place on the screen.
        if (Session.SearchingFrames()) {
          const std::optional<TRect> OnScreen = Session.AreaOnScreen(*Id);
          if (!OnScreen)
            return false;
          About->Area = *OnScreen;
        }
        // Outer and Client start out equal, as the window found is taken to be the client area
        // itself.
        TTamborelWindow Window{*Id, About->Area, About->Area, {}, {}, {}};
        for (const TWindowInfo &Child : Session.Children(*Id))
          if (Child.Viewable)
            Window.ChildWindows.push_back(Child.Area);
        // While the program is starting, its children may not both be visible yet, so the search
        // goes on until exactly two are.
        if (Window.ChildWindows.size() != 2)
          return false;
        // "Start"/"Stop" sits above "One Step".
        const bool FirstIsUpper = Window.ChildWindows[0].Top < Window.ChildWindows[1].Top;
        // The smaller Top decides, not the order of the children, which follows the stacking: Tops
        // of 40 and 10 make the second child Button2.
        Window.Button2 = Window.ChildWindows[FirstIsUpper ? 0 : 1];
        Window.Button1 = Window.ChildWindows[FirstIsUpper ? 1 : 0];
        Found = std::move(Window);
        return true;
      },
      Timeout);
  return Found;
}

// Keeps state from call to call, so it is to be called once for each look. The first call only
// stores the pictures and gives false. With a Quiet of 200 ms and a last change seen at 0, looks
// at 100 and 200 ms give false and true.
bool THeldStill::operator()(const std::vector<TScreenshot> &Parts) {
  const auto Same = [&] {
    if (Previous.size() != Parts.size())
      return false;
    for (std::size_t I = 0; I < Parts.size(); ++I)
      if (!SameOutside(Previous[I], Parts[I], Holes))
        return false;
    return true;
  };
  const auto Now = TClock::now();
  if (!Same()) {
    Previous = Parts;
    Since = Now;
    return false;
  }
  return Now - Since >= Quiet;
}

// Now must be a picture of the client area, since the rows and buttons are cut out by client
// coordinates. More than two colours at the top, at the bottom and on both buttons is the sign
// that painting has reached them.
bool TPaintWatch::operator()(const TScreenshot &Now) {
  const auto Colourful = [](const TScreenshot &Part) {
    return std::set<TColor>(Part.Pixels.begin(), Part.Pixels.end()).size() > 2;
  };
  const TRect TopRow{0, 0, Window.Client.Width, 1};
  const TRect BottomRow{0, Window.Client.Height - 1, Window.Client.Width, 1};
  if (!Colourful(Crop(Now, TopRow)) || !Colourful(Crop(Now, BottomRow)) ||
      !Colourful(Crop(Now, Window.Button1)) || !Colourful(Crop(Now, Window.Button2))) {
    // Time spent still but unpainted must not count, so the quiet period starts only with a
    // picture that passes the colour test.
    Still.Restart();
    return false;
  }
  return Still(Now);
}
