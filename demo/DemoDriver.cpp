// tamborel_demo: the program used the way a person would, on an X server of
// its own, filmed frame by frame. script/run calls it when there is no
// display and turns the frames into the README's PNG and GIF.
//
//   tamborel_demo [--xvfb FILE] [--program FILE] FOLDER
//
// It starts Xvfb and tamborel on it, clicks "One Step" five times, "Start",
// lets 16 ticks go by, clicks "Stop" and closes the window as a window
// manager does; the program must then exit with 0. FOLDER gets frame-00.ppm
// (the five lines) and frame-01.ppm to frame-16.ppm (after each tick), and
// buttons.txt.
//
// Every frame is waited for until the screen equals, outside the buttons,
// what the drawing code gives: the photograph, the writes of the clicks and
// the writes of the tick. No fixed sleeps, so a frame is never half drawn
// and a slow machine only makes the demo take longer.
//
// Exit status: 0 when all went well; 1 with one line on stderr saying what
// went wrong (the details in FOLDER); 128 + the signal after SIGINT, SIGTERM
// or SIGHUP, once everything it started has ended.

#include "DemoFiles.h"
#include "LostConnection.h"
#include "ExpectedPictures.h"
#include "MainWindow.h"
#include "XServer.h"

#include <signal.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int OneStepClicks = 5;
constexpr int Ticks = 16;

// Generous, for a loaded machine or a sanitizer build: every wait ends as
// soon as its condition holds.
constexpr TDuration StartTimeout = 60s;
constexpr TDuration ChangeTimeout = 30s;

volatile std::sig_atomic_t Signalled = 0;

void OnSignal(int Signal) { Signalled = Signal; }

// Thrown from inside a wait once a signal has come: unwinding ends the
// program and the X server through their owners' destructors.
struct TInterrupted {};

// What went wrong, in one line.
struct TDemoFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void CheckSignals() {
  if (Signalled)
    throw TInterrupted{};
}

void WriteText(const std::filesystem::path &File, const std::string &Text) {
  std::ofstream(File) << Text;
}

std::string Seconds(TDuration Time) { return std::to_string(Time.count() / 1000) + " s"; }

struct TOptions {
  std::string Xvfb;    // empty: the one found when the project was configured
  std::string Program = TAMBOREL_EXECUTABLE;
  std::filesystem::path Folder;
};

class TDemo;
TDemo *Current = nullptr; // for the lost connection's handler

class TDemo {
public:
  explicit TDemo(const TOptions &Options) : Options(Options), Folder(Options.Folder) { Current = this; }
  ~TDemo() { Current = nullptr; }
  TDemo(const TDemo &) = delete;
  TDemo &operator=(const TDemo &) = delete;

  void Run() {
    Start();
    const TPicture Picture = StretchedPicture(Window.Client.Width, Window.Client.Height);
    if (!SameOutside(Picture, Background, Window.ChildWindows)) {
      WritePpm(Picture, Folder / "expected.ppm");
      WritePpm(Background, Folder / "actual.ppm");
      throw TDemoFailure("the window does not show the photograph (see expected.ppm and actual.ppm in " +
                         Folder.string() + ")");
    }

    // The line, one click after the other, each drawn one step further on.
    TPicture Lines = Picture;
    for (int K = 0; K < OneStepClicks; ++K) {
      ClickButton(Window.Button1, "\"One Step\"");
      Lines = WithWrites(Lines, OneStepWrites(K), Window.ChildWindows);
      const TPicture Shot =
          WaitForScreen(Lines, {}, "the line of \"One Step\" click " + std::to_string(K + 1));
      if (K == OneStepClicks - 1)
        SaveFrame(0, Shot);
    }

    // The animation. Its first tick after start-up is tick 0. Tick N + 8
    // looks exactly like tick N, so a frame missed between two looks only
    // makes the wait longer; it never puts the frames out of order.
    const TPicture Running = ClickButton(Window.Button2, "\"Start\"");
    const std::vector<TPicture> Faces = {Crop(Running, Window.Button1), Crop(Running, Window.Button2)};
    for (int N = 0; N < Ticks; ++N) {
      const TPicture Expected = WithWrites(Lines, TickWrites(N), Window.ChildWindows);
      SaveFrame(N + 1, WaitForScreen(Expected, Faces, "the frame of tick " + std::to_string(N)));
    }
    ClickButton(Window.Button2, "\"Stop\"");

    Session->CloseWindow(Window.Id);
    const std::optional<int> Status = WaitForProgramExit(ChangeTimeout);
    if (!Status)
      throw TDemoFailure("tamborel was still running " + Seconds(ChangeTimeout) +
                         " after it was asked to close its window");
    if (*Status != 0)
      throw TDemoFailure("tamborel ended with exit status " + std::to_string(*Status) + ProgramLog());
  }

  // Ends the program and the X server now, from a handler that cannot
  // unwind; returns what became of the server.
  std::string EndChildren() {
    if (Program)
      Program->Stop(SIGKILL);
    if (!Server)
      return "";
    Server->Process().Stop(SIGTERM);
    const std::optional<int> Status = Server->Process().ExitStatus();
    return Status ? "Xvfb ended with exit status " + std::to_string(*Status) : "";
  }

private:
  void Start() {
    TXServerOptions Screen;
    Screen.Executable = Options.Xvfb;
    Screen.StartTimeout = StartTimeout;
    try {
      Server = std::make_unique<TXServer>(Screen);
    } catch (const std::exception &Error) {
      // Either it could not be run at all (one line), or it ran and failed:
      // then the message goes on with the server's output, which says why.
      const std::string Message = Error.what();
      const std::size_t End = Message.find('\n');
      if (End == std::string::npos)
        throw TDemoFailure("Xvfb did not start: " + Message);
      WriteText(Folder / "xvfb.log", Message.substr(End + 1));
      throw TDemoFailure("Xvfb did not start (its output is in " + (Folder / "xvfb.log").string() + ")");
    }
    CheckSignals();
    try {
      Session = std::make_unique<TXSession>(Server->DisplayName(), StartTimeout);
      TProcessOptions Launch;
      Launch.Display = Server->DisplayName();
      Program = std::make_unique<TProcess>(Options.Program, std::vector<std::string>{}, Launch);
    } catch (const std::exception &Error) {
      throw TDemoFailure(Error.what());
    }

    bool Ended = false;
    const std::optional<TTamborelWindow> Found = WaitForTamborelWindow(*Session, StartTimeout, [&] {
      CheckSignals();
      return Ended = !Program->Running();
    });
    if (Ended)
      throw TDemoFailure("tamborel ended with exit status " +
                         std::to_string(Program->ExitStatus().value_or(-1)) +
                         " before it showed its window" + ProgramLog());
    if (!Found)
      throw TDemoFailure("tamborel showed no window with two buttons within " + Seconds(StartTimeout));
    Window = *Found;
    WriteButtons(ButtonsFile(Folder), {Window.Button1, Window.Button2});

    TPaintWatch Painted(Window);
    Background = WaitFor(std::ref(Painted), StartTimeout, "the window's first paint");
  }

  // The client area now, buttons included.
  TPicture Look() {
    std::optional<TPicture> Shot =
        Session->Screenshot(Window.Id, {0, 0, Window.Client.Width, Window.Client.Height});
    if (!Shot)
      throw TDemoFailure("no screenshot of the window (X error " + std::to_string(Session->LastError()) + ")" +
                         (Program->Running() ? "" : ": tamborel has ended" + ProgramLog()));
    return std::move(*Shot);
  }

  // Looks until Done holds for a look and returns that look. Running out of
  // time, or the program's end, is a failure; the last look is kept.
  TPicture WaitFor(const std::function<bool(const TPicture &)> &Done, TDuration Timeout,
                      const std::string &What, const TPicture *Expected = nullptr) {
    TPicture Shot;
    const bool Met = ::WaitFor(
        [&] {
          CheckSignals();
          if (!Program->Running())
            throw TDemoFailure("tamborel ended with exit status " +
                               std::to_string(Program->ExitStatus().value_or(-1)) + " while waiting for " +
                               What + ProgramLog());
          Shot = Look();
          return Done(Shot);
        },
        Timeout);
    if (!Met) {
      if (Expected)
        WritePpm(*Expected, Folder / "expected.ppm");
      WritePpm(Shot, Folder / "actual.ppm");
      throw TDemoFailure("timed out after " + Seconds(Timeout) + " waiting for " + What + " (the last look is " +
                         (Folder / "actual.ppm").string() + (Expected ? ", beside expected.ppm)" : ")"));
    }
    return Shot;
  }

  // Waits until the screen is Expected outside the buttons and, when Faces
  // are given, the buttons show Faces: no frame catches a button half drawn.
  TPicture WaitForScreen(const TPicture &Expected, const std::vector<TPicture> &Faces,
                            const std::string &What) {
    return WaitFor(
        [&](const TPicture &Now) {
          if (!SameOutside(Expected, Now, Window.ChildWindows))
            return false;
          return Faces.empty() ||
                 (Crop(Now, Window.Button1) == Faces[0] && Crop(Now, Window.Button2) == Faces[1]);
        },
        ChangeTimeout, What, &Expected);
  }

  // Presses Button in its middle and lets go once it shows itself pressed;
  // returns the first look after its face has changed again and held still,
  // which is after the program has handled the click.
  TPicture ClickButton(const TRect &Button, const std::string &Name) {
    const TPicture Up = Crop(Look(), Button);
    Session->Press(Window.Client.Left + Button.Left + Button.Width / 2,
                   Window.Client.Top + Button.Top + Button.Height / 2);
    const TPicture Down = WaitForFaceChange(Button, Up, Name + " to go down");
    Session->Release();
    return WaitForFaceChange(Button, Down, Name + " to come up");
  }

  // Waits until Button's face differs from From and neither button's face
  // has changed for the settle time: a click may redraw both, as the focus
  // goes from one to the other, and a face may come in several paints (the
  // pressed look, the caption), one of which may stay up for a few looks on
  // a busy machine.
  TPicture WaitForFaceChange(const TRect &Button, const TPicture &From, const std::string &What) {
    THeldStill Still;
    return WaitFor(
        [&](const TPicture &Now) {
          return Still(std::vector<TPicture>{Crop(Now, Window.Button1), Crop(Now, Window.Button2)}) &&
                 Crop(Now, Button) != From;
        },
        ChangeTimeout, What);
  }

  std::optional<int> WaitForProgramExit(TDuration Timeout) {
    std::optional<int> Status;
    ::WaitFor(
        [&] {
          CheckSignals();
          Status = Program->WaitForExit(0ms);
          return !Program->Running();
        },
        Timeout);
    return Status;
  }

  // Where the program's output went, when it wrote any.
  std::string ProgramLog() {
    const std::string Output = Program->Stdout() + Program->Stderr();
    if (Output.empty())
      return "";
    WriteText(Folder / "program.log", Output);
    return " (its output is in " + (Folder / "program.log").string() + ")";
  }

  void SaveFrame(int Frame, const TPicture &Shot) { WritePpm(Shot, FrameFile(Folder, Frame)); }

  TOptions Options;
  std::filesystem::path Folder;
  // Declared in the order they start; they end the other way round: our
  // connection, the program, then the server.
  std::unique_ptr<TXServer> Server;
  std::unique_ptr<TProcess> Program;
  std::unique_ptr<TXSession> Session;
  TTamborelWindow Window;
  TPicture Background;
};

// The X server has gone, usually because a Ctrl-C reached it as well as us.
[[noreturn]] void ConnectionLost() {
  const std::string Server = Current ? Current->EndChildren() : "";
  if (Signalled)
    std::_Exit(128 + Signalled);
  std::cerr << "tamborel_demo: lost the connection to the X server" << (Server.empty() ? "" : " (" + Server + ")")
            << std::endl;
  std::_Exit(1);
}

[[noreturn]] void Usage() {
  std::cerr << "usage: tamborel_demo [--xvfb FILE] [--program FILE] FOLDER\n";
  std::exit(2);
}

TOptions ParseArguments(int Count, char **Arguments) {
  TOptions Options;
  for (int I = 1; I < Count; ++I) {
    const std::string Argument = Arguments[I];
    if ((Argument == "--xvfb" || Argument == "--program") && I + 1 < Count)
      (Argument == "--xvfb" ? Options.Xvfb : Options.Program) = Arguments[++I];
    else if (Argument.starts_with("-") || !Options.Folder.empty())
      Usage();
    else
      Options.Folder = Argument;
  }
  if (Options.Folder.empty())
    Usage();
  return Options;
}

// Frames of an earlier run would mix with this run's.
void PrepareFolder(const std::filesystem::path &Folder) {
  std::filesystem::create_directories(Folder);
  for (const auto &Entry : std::filesystem::directory_iterator(Folder)) {
    const std::string Name = Entry.path().filename().string();
    if (Name.starts_with("frame-") || Entry.path().extension() == ".log" || Name == "expected.ppm" ||
        Name == "actual.ppm")
      std::filesystem::remove(Entry.path());
  }
}

} // namespace

int main(int Count, char **Arguments) {
  // A script that runs us in the background ends us if it dies outright.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Installed before anything starts: the children go back to the default
  // actions when they exec, even where we were started with SIGINT ignored.
  struct sigaction Action {};
  Action.sa_handler = OnSignal;
  sigemptyset(&Action.sa_mask);
  for (const int Signal : {SIGINT, SIGTERM, SIGHUP})
    sigaction(Signal, &Action, nullptr);
  OnLostConnection(ConnectionLost);

  const TOptions Options = ParseArguments(Count, Arguments);
  try {
    PrepareFolder(Options.Folder);
    TDemo(Options).Run();
  } catch (const TInterrupted &) {
    // Everything we started has ended by now: the destructors have run.
    return 128 + Signalled;
  } catch (const std::exception &Error) {
    if (Signalled)
      return 128 + Signalled;
    std::cerr << "tamborel_demo: " << Error.what() << std::endl;
    return 1;
  }
  return Signalled ? 128 + Signalled : 0;
}
