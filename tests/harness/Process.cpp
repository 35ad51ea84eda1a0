/*
 * Starts a child with fork and execve, keeps its output in temporary files and ends it with
 * signals. The constructor returns only once exec has succeeded; otherwise it throws. After that,
 * waiting and stopping share Reaped, Exit and Cpu: the wait4 call that collects the child fills
 * them in, and once Reaped is set no method waits for the child again.
 */
#include "Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

extern char **environ;

namespace {

std::chrono::nanoseconds CpuOf(const rusage &Usage) {
  using namespace std::chrono;
  // The two microsecond parts may add up to more than a second; chrono carries it: 1.7 s of user
  // and 0.6 s of system time give 2.3 s.
  return seconds(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
         microseconds(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec);
}

[[noreturn]] void ThrowErrno(const std::string &What) {
  throw std::runtime_error(What + ": " + std::strerror(errno));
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

// Our environment with Changes (NAME=VALUE) in place of same-named
// variables; of two changes to one name, the later holds.
std::vector<std::string> EnvironmentWith(const std::vector<std::string> &Changes) {
  // Without an '=', find gives npos and substr takes the whole string, so a bare NAME is its own
  // name.
  const auto NameOf = [](const std::string &Variable) { return Variable.substr(0, Variable.find('=')); };
  std::map<std::string, std::string> Changed;
  for (const std::string &Variable : Changes)
    Changed[NameOf(Variable)] = Variable;
  std::vector<std::string> Result;
  for (char **Variable = environ; *Variable; ++Variable)
    if (!Changed.count(NameOf(*Variable)))
      Result.push_back(*Variable);
  // A bare NAME takes the variable away.
  for (const auto &[Name, Variable] : Changed)
    if (Variable.find('=') != std::string::npos)
      Result.push_back(Variable);
  return Result;
}

// The pointers lead into Strings, which must stay alive and unchanged until execve; the null
// pointer at the end is how execve finds the end of the array.
std::vector<char *> Pointers(std::vector<std::string> &Strings) {
  std::vector<char *> Result;
  for (std::string &S : Strings)
    Result.push_back(S.data());
  Result.push_back(nullptr);
  return Result;
}

} // namespace

TProcess::TProcess(const std::string &Executable, const std::vector<std::string> &Arguments,
                   const TProcessOptions &Options) {
  Out = std::tmpfile();
  Err = std::tmpfile();
  if (!Out || !Err) {
    // fclose may change errno, so the first failure is kept for the message.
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
  // Put first, so that a DISPLAY in Options.Environment, coming later, wins over it.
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
  const pid_t Parent = getpid();
  ChildPid = fork();
  if (ChildPid == 0) {
    // Ends with us, so nothing outlives a test binary that is killed (for
    // instance by CTest's timeout).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before the prctl took effect, no signal will ever come; a changed parent
    // pid shows that.
    if (getppid() != Parent)
      _exit(127);
    // Clears close-on-exec, which would otherwise close the descriptor at execve.
    if (Options.InheritFd >= 0)
      fcntl(Options.InheritFd, F_SETFD, 0);
    // Done before exec, so the group exists by the time the constructor returns and StopGroup can
    // signal it.
    if (Options.NewProcessGroup)
      setpgid(0, 0);
    const int Null = open("/dev/null", O_RDONLY);
    dup2(Null, STDIN_FILENO);
    dup2(fileno(Out), STDOUT_FILENO);
    dup2(fileno(Err), STDERR_FILENO);
    execve(Argv[0], Argv.data(), Envp.data());
    const int Error = errno;
    [[maybe_unused]] const ssize_t Written = write(Report[1], &Error, sizeof Error);
    _exit(127);
  }
  const int ForkError = errno;
  // While we held a write end ourselves, the read below would never see the end of the pipe after
  // a successful exec.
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
  while ((N = read(Report[0], &ExecError, sizeof ExecError)) < 0 && errno == EINTR) {
  }
  close(Report[0]);
  Executed = TClock::now();
  // Zero bytes mean that exec closed the pipe, so the program runs. Otherwise the child is reaped
  // here, since no destructor runs for a constructor that throws.
  if (N > 0) {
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

bool TProcess::Running() {
  WaitForExit(0ms);
  return !Reaped;
}

std::optional<int> TProcess::WaitForExit(TDuration Timeout) {
  if (Reaped)
    return Exit;
  WaitFor(
      [&] {
        int WaitStatus = 0;
        rusage Usage{};
        const pid_t Done = wait4(ChildPid, &WaitStatus, WNOHANG, &Usage);
        if (Done == ChildPid) {
          // A child ended by SIGKILL (9) gives 137, as in a shell.
          Exit = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
          Cpu = CpuOf(Usage);
        }
        // A wait4 error other than EINTR also ends the waiting: Reaped is set, but Exit and Cpu
        // stay empty.
        Reaped = Done == ChildPid || (Done < 0 && errno != EINTR);
        return Reaped;
      },
      Timeout, 10ms);
  return Exit;
}

void TProcess::Kill(int Signal) {
  // Once reaped, the pid may belong to another process.
  if (!Reaped)
    kill(ChildPid, Signal);
}

void TProcess::Stop(int Signal, TDuration Grace) {
  if (Reaped)
    return;
  kill(ChildPid, Signal);
  // An empty result alone may also mean that wait4 failed; Reaped tells that from a Grace that ran
  // out.
  if (WaitForExit(Grace) || Reaped)
    return;
  kill(ChildPid, SIGKILL);
  int WaitStatus = 0;
  rusage Usage{};
  if (wait4(ChildPid, &WaitStatus, 0, &Usage) == ChildPid) {
    Exit = 128 + SIGKILL;
    Cpu = CpuOf(Usage);
  }
  Reaped = true;
}

void TProcess::StopGroup(int Signal, TDuration Grace) {
  // A negative pid names a process group, here the one the child leads.
  kill(-ChildPid, Signal);
  if (!WaitForExit(Grace))
    kill(-ChildPid, SIGKILL);
  Stop(SIGKILL);
  // The leader may have gone first, leaving others of its group.
  kill(-ChildPid, SIGKILL);
}

std::string TProcess::Stdout() const { return ReadAll(Out); }
std::string TProcess::Stderr() const { return ReadAll(Err); }
