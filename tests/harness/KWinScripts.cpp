/*
 * Has KWin run a piece of JavaScript against one process's window and brings back what it printed.
 * D-Bus carries only the commands to load, start and unload; the answer travels through KWin's
 * log, which is polled until a marked line turns up. Each run therefore needs a name of its own,
 * which serves as file name, script name and mark at once.
 */
#include "KWinScripts.h"

#include <fstream>
#include <stdexcept>

namespace {

// A null reply type lets one helper serve methods with different results. Without auto-start, a
// call to an absent KWin fails instead of having the bus launch one.
TGVariant CallScripting(GDBusConnection *Bus, const char *Path, const char *Interface, const char *Method,
                        GVariant *Arguments) {
  TGError Error;
  TGVariant Reply(g_dbus_connection_call_sync(Bus, "org.kde.KWin", Path, Interface, Method, Arguments, nullptr,
                                              G_DBUS_CALL_FLAGS_NO_AUTO_START, 10000, nullptr, &Error.Error));
  if (!Reply)
    throw std::runtime_error(std::string("KWin's scripting refused ") + Method + ": " + Error.Message());
  return Reply;
}

} // namespace

TKWinScripts::TKWinScripts(const std::string &BusAddress, std::filesystem::path Folder,
                           std::function<std::string()> Log)
    : Bus(ConnectToBus(BusAddress)), Folder(std::move(Folder)), Log(std::move(Log)) {}

std::string TKWinScripts::RunOn(pid_t Pid, const std::string &Body, TDuration Timeout) {
  const std::string Name = "tamborel-" + std::to_string(++Runs);
  const std::filesystem::path File = Folder / (Name + ".js");
  // print() comes to KWin's log as a line of its own, after the category's name.
  std::ofstream(File) << "function answer() {\n"
                         "  print('"
                      << Name
                      << " ' + Array.prototype.slice.call(arguments).join(' ') + ' .');\n"
                         "}\n"
                         "var all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
                         "var w = null;\n"
                         "for (var i = 0; i < all.length; ++i)\n"
                         "  if (all[i].pid == "
                      << Pid
                      << ")\n"
                         "    w = all[i];\n"
                         "if (w) {\n"
                      << Body
                      << "\n} else\n"
                         "  answer('none');\n";
  // The trailing space keeps run 1 from matching "tamborel-12 ". An error line is known by the
  // file name and colon, as in "tamborel-1.js:".
  const std::string Mark = Name + " ", Failed = File.filename().string() + ":";
  CallScripting(Bus.get(), "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                g_variant_new("(ss)", File.c_str(), Name.c_str()));
  CallScripting(Bus.get(), "/Scripting", "org.kde.kwin.Scripting", "start", nullptr);
  std::string Answer, Error;
  const bool Answered = WaitFor(
      [&] {
        const std::string Printed = Log();
        // Looked for first, so a script that answers and then breaks still counts as failed.
        if (const std::size_t Bad = Printed.find(Failed); Bad != std::string::npos) {
          Error = Printed.substr(Bad, Printed.find('\n', Bad) - Bad);
          return true;
        }
        const std::size_t At = Printed.find(Mark);
        if (At == std::string::npos)
          return false;
        // Until the closing " ." and newline are there, the line may be half written, so the next
        // poll reads it again. "tamborel-3 800 600 ." gives "800 600".
        const std::size_t End = Printed.find(" .\n", At);
        if (End == std::string::npos)
          return false;
        Answer = Printed.substr(At + Mark.size(), End - At - Mark.size());
        return true;
      },
      Timeout);
  // Unloaded before the outcome is judged, so a script error or a timeout leaves neither script
  // nor file behind.
  CallScripting(Bus.get(), "/Scripting", "org.kde.kwin.Scripting", "unloadScript", g_variant_new("(s)", Name.c_str()));
  std::error_code Ignored;
  std::filesystem::remove(File, Ignored);
  if (!Error.empty())
    throw std::runtime_error("KWin's script failed: " + Error);
  if (!Answered)
    throw std::runtime_error("KWin's script " + Name + " did not answer within " + std::to_string(Timeout.count()) +
                             " ms; KWin printed:\n" + Log());
  return Answer;
}
