// A D-Bus client of the smallest kind: EXTERNAL authentication, method calls
// with basic arguments, and the replies and signals the status needs read.
// Messages go in little-endian order; either order is read.

#include "A11yStatus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using TClock = std::chrono::steady_clock;

// How long the bus has, in all, to accept us and answer at start: a bus
// that hangs must not hold up the window.
constexpr std::chrono::milliseconds AnswerTimeout{1000};

// These three lists carry the numbers of the D-Bus wire format, so their values are fixed.
enum : std::uint8_t { MethodCall = 1, MethodReturn = 2, Error = 3, Signal = 4 };
enum : std::uint8_t { NoReplyExpected = 1, NoAutoStart = 2 };
enum : std::uint8_t { FieldPath = 1, FieldInterface = 2, FieldMember = 3, FieldErrorName = 4,
                      FieldReplySerial = 5, FieldDestination = 6, FieldSender = 7, FieldSignature = 8 };

// ---- writing ------------------------------------------------------------------

class TWriter {
public:
  // Pads with zero bytes to the next multiple of N, counted from the start of Bytes: with N = 8,
  // 13 bytes become 16. The count is right for a message only because the header starts at 0 and
  // the body at a multiple of 8.
  void Align(std::size_t N) { Bytes.resize((Bytes.size() + N - 1) / N * N, '\0'); }
  void Byte(std::uint8_t B) { Bytes += static_cast<char>(B); }
  void U32(std::uint32_t V) {
    Align(4);
    for (int I = 0; I < 4; ++I)
      Byte(static_cast<std::uint8_t>(V >> (8 * I)));
  }
  // The length leaves out the closing zero byte, which is sent all the same.
  void String(const std::string &S) {
    U32(static_cast<std::uint32_t>(S.size()));
    Bytes += S;
    Byte(0);
  }
  // Unlike a string, a signature has a one-byte length and needs no alignment, so it can hold at
  // most 255 characters.
  void Signature(const std::string &S) {
    Byte(static_cast<std::uint8_t>(S.size()));
    Bytes += S;
    Byte(0);
  }
  // Overwrites four bytes already written, for a length known only later; At + 3 must lie inside
  // Bytes.
  void PutU32At(std::size_t At, std::uint32_t V) {
    for (int I = 0; I < 4; ++I)
      Bytes[At + I] = static_cast<char>(V >> (8 * I));
  }
  std::string Bytes;
};

// A method call with string arguments only (every call here has no more).
std::string MethodCallMessage(unsigned Serial, std::uint8_t Flags, const std::string &Destination,
                              const std::string &Path, const std::string &Interface,
                              const std::string &Member, const std::vector<std::string> &Arguments) {
  // The body is built first because the header states its length ahead of everything else. Its own
  // writer aligns from 0, which still fits once it is appended at a multiple of 8.
  TWriter Body;
  for (const std::string &Argument : Arguments)
    Body.String(Argument);
  TWriter M;
  M.Byte('l');
  M.Byte(MethodCall);
  M.Byte(Flags);
  // The protocol version.
  M.Byte(1);
  M.U32(static_cast<std::uint32_t>(Body.Bytes.size()));
  M.U32(Serial);
  M.U32(0); // the fields' length, filled in below
  const std::size_t FieldsStart = M.Bytes.size();
  // Each header field is a struct aligned to 8: its code, the signature of its value, then the
  // value. Only a signature value ('g') takes the short form; paths and strings are written alike.
  auto Field = [&](std::uint8_t Code, const char *Type, const std::string &Value) {
    M.Align(8);
    M.Byte(Code);
    M.Signature(Type);
    if (*Type == 'g')
      M.Signature(Value);
    else
      M.String(Value);
  };
  Field(FieldPath, "o", Path);
  Field(FieldInterface, "s", Interface);
  Field(FieldMember, "s", Member);
  Field(FieldDestination, "s", Destination);
  // One 's' for each argument, so two give "ss". A message with an empty body goes without this
  // field.
  if (!Arguments.empty())
    Field(FieldSignature, "g", std::string(Arguments.size(), 's'));
  // Offset 12 follows four single bytes, the body length and the serial. The length stops at the
  // last field's end, before the padding added next.
  M.PutU32At(12, static_cast<std::uint32_t>(M.Bytes.size() - FieldsStart));
  M.Align(8);
  return M.Bytes + Body.Bytes;
}

// ---- reading --------------------------------------------------------------------

// Reads values out of a message; any read past the end sets Bad and gives 0.
class TReader {
public:
  // At counts from the start of Bytes even when Start is later, so alignment inside a body comes
  // out right. The reader keeps a reference: Bytes must outlive it and stay unchanged while it
  // reads.
  TReader(const std::string &Bytes, bool Little, std::size_t Start = 0, std::size_t End = std::string::npos)
      : At(Start), Bytes(Bytes), Little(Little), End(std::min(End, Bytes.size())) {}

  bool Bad = false;
  std::size_t At;

  // May carry At past End; the Has of the next read catches that.
  void Align(std::size_t N) { At = (At + N - 1) / N * N; }
  // Bad stays set, so after one failed read all later ones fail too, and a caller can check once
  // after several reads.
  bool Has(std::size_t N) {
    if (At + N > End)
      Bad = true;
    return !Bad;
  }
  std::uint8_t Byte() { return Has(1) ? static_cast<std::uint8_t>(Bytes[At++]) : 0; }
  std::uint32_t U32() {
    Align(4);
    if (!Has(4))
      return 0;
    std::uint32_t V = 0;
    for (int I = 0; I < 4; ++I) {
      // The loop builds the value from its lowest byte up: for big-endian data, I = 0 takes the
      // byte at offset 3.
      const auto B = static_cast<std::uint8_t>(Bytes[At + (Little ? I : 3 - I)]);
      V |= std::uint32_t{B} << (8 * I);
    }
    At += 4;
    return V;
  }
  std::string String() {
    const std::uint32_t N = U32();
    // Widened before adding the closing zero, so a length of 0xFFFFFFFF cannot wrap round to 0 and
    // pass.
    if (!Has(std::size_t{N} + 1))
      return {};
    std::string S = Bytes.substr(At, N);
    At += N + 1;
    return S;
  }
  std::string Signature() {
    const std::uint8_t N = Byte();
    if (!Has(std::size_t{N} + 1))
      return {};
    std::string S = Bytes.substr(At, N);
    At += N + 1u;
    return S;
  }
  // Skips a value of a basic type; false for any other (an array, a struct).
  bool Skip(char Type) {
    switch (Type) {
    case 'y': Byte(); return !Bad;
    // A boolean takes four bytes on the wire, like the integers beside it.
    case 'b': case 'i': case 'u': case 'h': U32(); return !Bad;
    case 'n': case 'q': Align(2); return Has(2) && (At += 2, true);
    case 'x': case 't': case 'd': Align(8); return Has(8) && (At += 8, true);
    case 's': case 'o': String(); return !Bad;
    case 'g': Signature(); return !Bad;
    default: return false;
    }
  }

private:
  const std::string &Bytes;
  bool Little;
  std::size_t End;
};

// The header fields the status needs, and where the body lies. BodyStart and BodyEnd are offsets
// into the buffer that was parsed; the body itself is not copied.
struct TMessage {
  std::uint8_t Type = 0;
  std::uint32_t ReplySerial = 0;
  std::string Path, Interface, Member, Signature;
  bool Little = true;
  std::size_t BodyStart = 0, BodyEnd = 0;
};

// The whole message at the start of Bytes: its length, 0 while it is not
// all there, nullopt when it cannot be a message.
std::optional<std::size_t> MessageLength(const std::string &Bytes) {
  // The fixed part of a header: 12 bytes and the four-byte length of the fields.
  if (Bytes.size() < 16)
    return 0;
  if (Bytes[0] != 'l' && Bytes[0] != 'B')
    return std::nullopt;
  // Starts behind the byte order, type, flags and version.
  TReader R(Bytes, Bytes[0] == 'l', 4);
  const std::uint32_t Body = R.U32();
  R.U32(); // serial
  const std::uint32_t Fields = R.U32();
  // The protocol's own limits, 128 MiB for a message and 64 MiB for an array. Without them a
  // garbled length would have us wait for bytes that never come.
  if (Body > (1u << 27) || Fields > (1u << 26))
    return std::nullopt;
  // The header is padded to a multiple of 8, the body is not: 61 bytes of fields and a body of 8
  // give 77, padded to 80, and 88 in all.
  const std::size_t Length = (16 + std::size_t{Fields} + 7) / 8 * 8 + Body;
  return Bytes.size() < Length ? 0 : Length;
}

// Length must be a nonzero result of MessageLength for the same Bytes, which guarantees that the
// fixed header is there.
std::optional<TMessage> ParseMessage(const std::string &Bytes, std::size_t Length) {
  TMessage M;
  M.Little = Bytes[0] == 'l';
  M.Type = static_cast<std::uint8_t>(Bytes[1]);
  // Ending at Length keeps a bad field from reading into the next message in the buffer.
  TReader R(Bytes, M.Little, 4, Length);
  const std::uint32_t Body = R.U32();
  R.U32();
  const std::uint32_t Fields = R.U32();
  // R.At is 16 here, the first byte of the fields.
  const std::size_t FieldsEnd = R.At + Fields;
  while (!R.Bad && R.At < FieldsEnd) {
    R.Align(8);
    const std::uint8_t Code = R.Byte();
    const std::string Type = R.Signature();
    if (Type.size() != 1)
      return std::nullopt;
    switch (Code) {
    case FieldPath: M.Path = R.String(); break;
    case FieldInterface: M.Interface = R.String(); break;
    case FieldMember: M.Member = R.String(); break;
    case FieldReplySerial: M.ReplySerial = R.U32(); break;
    case FieldSignature: M.Signature = R.Signature(); break;
    // A field we have no use for must still be stepped over to reach the next one.
    default:
      if (!R.Skip(Type[0]))
        return std::nullopt;
    }
  }
  if (R.Bad)
    return std::nullopt;
  M.BodyStart = (FieldsEnd + 7) / 8 * 8;
  M.BodyEnd = M.BodyStart + Body;
  // Agrees with MessageLength's sum when the fields kept to their stated length.
  if (M.BodyEnd != Length)
    return std::nullopt;
  return M;
}

// Reads an a{sv} of properties, handing each boolean to Use. Values of
// other types are passed over; one that cannot be ends the reading.
template <class TUse> bool ReadProperties(TReader &R, TUse Use) {
  const std::uint32_t Length = R.U32();
  // The array's length does not count the padding before its first entry, so this comes before End
  // is worked out.
  R.Align(8);
  const std::size_t End = R.At + Length;
  while (!R.Bad && R.At < End) {
    R.Align(8);
    const std::string Name = R.String();
    // A property's value is a variant: it brings its own signature, then the value.
    const std::string Type = R.Signature();
    if (Type == "b")
      Use(Name, R.U32() != 0);
    else if (Type.size() != 1 || !R.Skip(Type[0]))
      return false;
  }
  return !R.Bad;
}

// ---- connecting -------------------------------------------------------------------

// Waits until Fd is ready for Events, up to Deadline.
bool WaitReady(int Fd, short Events, TClock::time_point Deadline) {
  for (;;) {
    // Worked out anew on each round, so signals that interrupt poll cannot stretch the wait. Less
    // than a millisecond left counts as none.
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
    if (Left.count() <= 0)
      return false;
    pollfd P{Fd, Events, 0};
    const int Ready = poll(&P, 1, static_cast<int>(Left.count()));
    // A hang-up or error alone also wakes poll; without the wanted event it counts as failure.
    if (Ready > 0)
      return (P.revents & Events) != 0;
    if (Ready < 0 && errno != EINTR)
      return false;
  }
}

bool SendAll(int Fd, const std::string &Data, TClock::time_point Deadline) {
  std::size_t Sent = 0;
  while (Sent < Data.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE, which
    // would end the process.
    const ssize_t N = send(Fd, Data.data() + Sent, Data.size() - Sent, MSG_NOSIGNAL);
    if (N > 0)
      Sent += static_cast<std::size_t>(N);
    else if (N < 0 && errno == EINTR)
      continue;
    else if (N < 0 && errno == EAGAIN && WaitReady(Fd, POLLOUT, Deadline))
      continue;
    else
      return false;
  }
  return true;
}

// Appends what Fd has to Into; false at the end of the connection or an error.
bool ReceiveSome(int Fd, std::string &Into) {
  char Buffer[4096];
  for (;;) {
    const ssize_t N = recv(Fd, Buffer, sizeof Buffer, 0);
    if (N > 0) {
      Into.append(Buffer, static_cast<std::size_t>(N));
      continue;
    }
    if (N < 0 && errno == EINTR)
      continue;
    // The socket does not block, so EAGAIN means it has been emptied: true, even if nothing came.
    // At the end of the connection N is 0 and the result false, but what arrived before is already
    // in Into.
    return N < 0 && errno == EAGAIN;
  }
}

// Returns a connected, non-blocking socket that the caller must close, or -1.
int ConnectTo(const TA11yStatus::TAddress &Address, TClock::time_point Deadline) {
  sockaddr_un Where{};
  Where.sun_family = AF_UNIX;
  // An abstract name is marked by a leading zero byte, which Where already holds.
  const std::size_t Offset = Address.Abstract ? 1 : 0;
  if (Address.Path.empty() || Address.Path.size() + Offset >= sizeof Where.sun_path)
    return -1;
  std::memcpy(Where.sun_path + Offset, Address.Path.data(), Address.Path.size());
  // A path counts its closing zero. An abstract name must not, since every byte within the length
  // is part of the name.
  const auto Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + Offset + Address.Path.size() +
                                             (Address.Abstract ? 0 : 1));
  const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (Fd < 0)
    return -1;
  if (connect(Fd, reinterpret_cast<const sockaddr *>(&Where), Length) == 0)
    return Fd;
  int Failure = 0;
  socklen_t Size = sizeof Failure;
  // A connection still in progress is settled once the socket is writable; SO_ERROR then tells
  // whether it succeeded.
  if (errno == EINPROGRESS && WaitReady(Fd, POLLOUT, Deadline) &&
      getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Failure, &Size) == 0 && Failure == 0)
    return Fd;
  close(Fd);
  return -1;
}

// The EXTERNAL mechanism: we are who the socket says we are.
bool Authenticate(int Fd, TClock::time_point Deadline) {
  // The protocol opens with a single zero byte. The user id follows as decimal digits, each
  // written as the hex of its character: 1000 becomes 31303030.
  std::string Hello = std::string(1, '\0') + "AUTH EXTERNAL ";
  for (const char C : std::to_string(getuid())) {
    static const char Hex[] = "0123456789abcdef";
    Hello += Hex[static_cast<unsigned char>(C) >> 4];
    Hello += Hex[static_cast<unsigned char>(C) & 15];
  }
  Hello += "\r\n";
  if (!SendAll(Fd, Hello, Deadline))
    return false;
  std::string Line;
  while (Line.find("\r\n") == std::string::npos) {
    // The size limit ends the wait on a peer that sends without ever finishing a line.
    if (Line.size() > 512 || !WaitReady(Fd, POLLIN, Deadline) || !ReceiveSome(Fd, Line))
      return false;
  }
  // Nothing may follow the line: the bus has no more to say before BEGIN, and extra bytes would be
  // lost with Line.
  return Line.rfind("OK ", 0) == 0 && Line.size() == Line.find("\r\n") + 2;
}

// Undoes the %XX escapes of a bus address: "%2f" becomes "/". A '%' without two characters behind
// it is kept as it stands.
std::string Unescaped(const std::string &Value) {
  std::string Out;
  for (std::size_t I = 0; I < Value.size(); ++I) {
    if (Value[I] == '%' && I + 2 < Value.size()) {
      Out += static_cast<char>(std::strtol(Value.substr(I + 1, 2).c_str(), nullptr, 16));
      I += 2;
    } else
      Out += Value[I];
  }
  return Out;
}

} // namespace

std::vector<TA11yStatus::TAddress> TA11yStatus::SessionBusAddresses(const char *BusAddress,
                                                                    const char *RuntimeDir) {
  std::vector<TAddress> Found;
  if (BusAddress) {
    // Entries separated by ';', each "transport:key=value,key=value".
    std::string All = BusAddress;
    std::size_t Start = 0;
    while (Start <= All.size()) {
      const std::size_t End = std::min(All.find(';', Start), All.size());
      const std::string Entry = All.substr(Start, End - Start);
      Start = End + 1;
      if (Entry.rfind("unix:", 0) != 0)
        continue;
      // Just behind "unix:".
      std::size_t Key = 5;
      while (Key < Entry.size()) {
        const std::size_t Comma = std::min(Entry.find(',', Key), Entry.size());
        const std::string Pair = Entry.substr(Key, Comma - Key);
        Key = Comma + 1;
        // Other keys, such as guid, are passed over.
        if (Pair.rfind("path=", 0) == 0)
          Found.push_back({Unescaped(Pair.substr(5)), false});
        else if (Pair.rfind("abstract=", 0) == 0)
          Found.push_back({Unescaped(Pair.substr(9)), true});
      }
    }
    return Found; // the variable is set: no other bus is this session's
  }
  if (RuntimeDir && *RuntimeDir == '/') {
    const std::string Path = std::string(RuntimeDir) + "/bus";
    struct stat Info{};
    if (stat(Path.c_str(), &Info) == 0 && S_ISSOCK(Info.st_mode))
      Found.push_back({Path, false});
  }
  return Found;
}

std::unique_ptr<TA11yStatus> TA11yStatus::Connect() {
  if (const char *Off = std::getenv("NO_AT_BRIDGE"); Off && std::strcmp(Off, "1") == 0)
    return nullptr;
  // One deadline for all the addresses together, so several dead ones cannot add up their waits.
  const auto Deadline = TClock::now() + AnswerTimeout;
  for (const TAddress &Address :
       SessionBusAddresses(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"))) {
    const int Fd = ConnectTo(Address, Deadline);
    if (Fd < 0)
      continue;
    // Status owns the socket from here on: each continue below closes it through the destructor.
    std::unique_ptr<TA11yStatus> Status(new TA11yStatus(Fd));
    if (!Authenticate(Fd, Deadline))
      continue;
    // BEGIN, then the calls, in one write: the bus takes messages right
    // behind BEGIN. The status question comes last, so its answer does too.
    std::string Start = "BEGIN\r\n";
    const std::string Bus = "org.freedesktop.DBus";
    // The bus accepts no other call before Hello. Its reply is read and dropped, as its serial is
    // not that of StatusQuery.
    Start += MethodCallMessage(++Status->Serial, 0, Bus, "/org/freedesktop/DBus", Bus, "Hello", {});
    // Both watches are set up before the status is asked for, so a change right after the answer
    // is not missed.
    Start += MethodCallMessage(++Status->Serial, NoReplyExpected, Bus, "/org/freedesktop/DBus", Bus, "AddMatch",
                               {"type='signal',interface='org.freedesktop.DBus.Properties',"
                                "member='PropertiesChanged',path='/org/a11y/bus'"});
    Start += MethodCallMessage(++Status->Serial, NoReplyExpected, Bus, "/org/freedesktop/DBus", Bus, "AddMatch",
                               {"type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
                                "arg0='org.a11y.Bus'"});
    if (!SendAll(Fd, Start, Deadline))
      continue;
    Status->AskStatus();
    // HandleReceived sets StatusQuery to 0 once the answer is in, an error answer included.
    while (Status->StatusQuery) {
      if (!WaitReady(Fd, POLLIN, Deadline) || !Status->Read())
        break;
    }
    if (Status->StatusQuery)
      continue; // no answer in time: as if there were no bus
    return Status;
  }
  return nullptr;
}

TA11yStatus::~TA11yStatus() {
  if (Socket >= 0)
    close(Socket);
}

// A failed send closes the connection for good; later calls then do nothing. A full socket can
// hold the caller up for as long as AnswerTimeout.
void TA11yStatus::Send(const std::string &Message) {
  if (Socket >= 0 && !SendAll(Socket, Message, TClock::now() + AnswerTimeout)) {
    close(Socket);
    Socket = -1;
  }
}

void TA11yStatus::AskStatus() {
  // Without auto-start: asking must not start the launcher. When it is not
  // running, the error answer means "off", and its start is watched for.
  StatusQuery = ++Serial;
  // A second question replaces the serial in StatusQuery, so a late answer to the first is
  // ignored.
  Send(MethodCallMessage(StatusQuery, NoAutoStart, "org.a11y.Bus", "/org/a11y/bus",
                         "org.freedesktop.DBus.Properties", "GetAll", {"org.a11y.Status"}));
}

bool TA11yStatus::Read() {
  if (Socket < 0)
    return false;
  if (!ReceiveSome(Socket, Received) || !HandleReceived()) {
    // When receiving failed, the condition above skipped the handling: messages that came just
    // before the end are taken here. After a malformed message this stops at the same one again.
    HandleReceived();
    close(Socket);
    Socket = -1;
    StatusQuery = 0;
    return false;
  }
  return true;
}

// Takes every complete message off the front of Received and leaves a partial one for the next
// Read. False means a malformed message, after which there is no telling where the next one
// starts.
bool TA11yStatus::HandleReceived() {
  for (;;) {
    const std::optional<std::size_t> Length = MessageLength(Received);
    if (!Length)
      return false;
    if (*Length == 0)
      return true;
    const std::optional<TMessage> M = ParseMessage(Received, *Length);
    if (!M)
      return false;
    TReader Body(Received, M->Little, M->BodyStart, M->BodyEnd);
    auto Set = [this](const std::string &Name, bool Value) {
      if (Name == "IsEnabled")
        IsEnabled = Value;
      else if (Name == "ScreenReaderEnabled")
        ScreenReaderEnabled = Value;
    };
    // An error answer settles the question too, and leaves both flags as they were.
    if (StatusQuery && M->ReplySerial == StatusQuery && (M->Type == MethodReturn || M->Type == Error)) {
      StatusQuery = 0;
      if (M->Type == MethodReturn && M->Signature == "a{sv}")
        ReadProperties(Body, Set);
    } else if (M->Type == Signal && M->Member == "PropertiesChanged" && M->Path == "/org/a11y/bus" &&
               M->Signature == "sa{sv}as") {
      // The body holds the interface's name, its changed properties with values, and the names of
      // those without, read in that order.
      if (Body.String() == "org.a11y.Status") {
        ReadProperties(Body, Set);
        // The length in bytes of the last array, so anything but 0 means at least one name.
        if (Body.U32() != 0) // some went without their values: ask for them
          AskStatus();
      }
    } else if (M->Type == Signal && M->Member == "NameOwnerChanged" && M->Signature == "sss") {
      // Declarators are evaluated from left to right, which keeps these reads in the order of the
      // body.
      const std::string Name = Body.String(), Old = Body.String(), New = Body.String();
      if (Name == "org.a11y.Bus") {
        // An empty new owner means that the name has left the bus.
        if (New.empty())
          IsEnabled = ScreenReaderEnabled = false;
        else
          AskStatus(); // the launcher has started: what does it say?
      }
    }
    // Only now, as Body reads straight from Received.
    Received.erase(0, *Length);
  }
}
