// Which session bus the program asks whether accessibility is on: only one
// it may talk to without starting anything, a unix socket named by
// DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus when that is a socket.

#include "platform/atspi/A11yStatus.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace {

using TAddresses = std::vector<TA11yStatus::TAddress>;

struct TAddressCase {
  const char *Name;
  const char *Variable; // DBUS_SESSION_BUS_ADDRESS; nullptr: unset
  TAddresses Expected;
  // Named by its name: GoogleTest would print the case's bytes, which change
  // from build to build, into the test's name as CTest lists it.
  friend std::ostream &operator<<(std::ostream &Out, const TAddressCase &Case) { return Out << Case.Name; }
};

const TAddressCase AddressCases[] = {
    {"Path", "unix:path=/run/user/1000/bus", {{"/run/user/1000/bus", false}}},
    {"AbstractWithGuid", "unix:abstract=/tmp/dbus-Xy12,guid=0123abcd", {{"/tmp/dbus-Xy12", true}}},
    {"EscapedPath", "unix:path=/tmp/a%20b%2cc", {{"/tmp/a b,c", false}}},
    {"UnixAfterTcp", "tcp:host=localhost,port=4;unix:path=/b", {{"/b", false}}},
    {"EveryUnixEntry", "unix:path=/a;unix:abstract=b", {{"/a", false}, {"b", true}}},
    // Set, but naming nothing we may use: no other bus is this session's.
    {"Empty", "", {}},
    {"TcpOnly", "tcp:host=localhost,port=4", {}},
    {"Autolaunch", "autolaunch:", {}},
    {"DirectoryToListenIn", "unix:tmpdir=/tmp", {}},
};

class TSessionBusAddress : public ::testing::TestWithParam<TAddressCase> {};

TEST_P(TSessionBusAddress, ComesFromTheVariableAlone) {
  // A runtime folder with a bus socket in it, which the variable overrides.
  EXPECT_EQ(TA11yStatus::SessionBusAddresses(GetParam().Variable, "/nonexistent"), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Variable, TSessionBusAddress, ::testing::ValuesIn(AddressCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(SessionBusWithoutVariable, IsTheRuntimeFoldersSocketOnly) {
  char Template[] = "/tmp/tamborel-runtime-XXXXXX";
  ASSERT_TRUE(mkdtemp(Template));
  const std::filesystem::path Runtime = Template;
  // No bus yet; then a file that is no socket; then a socket.
  EXPECT_EQ(TA11yStatus::SessionBusAddresses(nullptr, Template), TAddresses{});
  std::FILE *File = std::fopen((Runtime / "bus").c_str(), "w");
  ASSERT_TRUE(File);
  std::fclose(File);
  EXPECT_EQ(TA11yStatus::SessionBusAddresses(nullptr, Template), TAddresses{});
  std::filesystem::remove(Runtime / "bus");
  const int Socket = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un Where{};
  Where.sun_family = AF_UNIX;
  (Runtime / "bus").string().copy(Where.sun_path, sizeof Where.sun_path - 1);
  ASSERT_EQ(bind(Socket, reinterpret_cast<sockaddr *>(&Where), sizeof Where), 0);
  EXPECT_EQ(TA11yStatus::SessionBusAddresses(nullptr, Template), (TAddresses{{(Runtime / "bus").string(), false}}));
  // A relative runtime folder is none (as libdbus and GLib hold).
  EXPECT_EQ(TA11yStatus::SessionBusAddresses(nullptr, "tmp"), TAddresses{});
  EXPECT_EQ(TA11yStatus::SessionBusAddresses(nullptr, nullptr), TAddresses{});
  close(Socket);
  std::filesystem::remove_all(Runtime);
}

} // namespace
