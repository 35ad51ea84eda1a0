// tamborel_accessibility_client: reads a window as a screen reader does,
// through Microsoft Active Accessibility, from a process of its own.
//
//   tamborel_accessibility_client <caption> [--close] [--unredeemed N]
//
// With --unredeemed, it first sends the window N WM_GETOBJECT for its client
// area and redeems none of the answers, as a careless or hostile program may,
// then adds 1,000 global atoms of its own and deletes them again, and prints
//   atoms <how many it could add>
// before it reads the window as below.
//
// Finds the visible top-level window with that caption, asks it for its
// client area's accessible object (AccessibleObjectFromWindow, so the window
// answers WM_GETOBJECT across processes) and prints, one per line, fields
// separated by tabs:
//   client <role> <name>                       the client area's object
//   child <kind> <id> <role> <state> <left> <top> <width> <height> <name> <description>
//                                              each child AccessibleChildren
//                                              gives: kind "object" (an object
//                                              of its own, id 0) or "element"
//                                              (a child id of the client's)
//   window <name>                              each child window's own client
//                                              object's name (the buttons')
//   hit <kind> <id>                            what accHitTest finds at the
//                                              middle of each child, in order
// A role, state or place the object does not give is printed as "-" and the
// HRESULT, in hexadecimal. With --close it then keeps the client area's
// object, closes the window (WM_CLOSE), waits until it is gone and prints
//   after <child count HRESULT> <picture name HRESULT>
// asked of the object it kept. Exit status 0 when it read the window, 1 when
// it found none or could not read it, 2 on bad usage.

#include "ChildVariant.h"
#include "TopLevelWindow.h"

#include <ole2.h>
#include <oleacc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// mingw's oleacc import library defines IID_IAccessible as a stub that no
// object answers to: the real one.
constexpr GUID AccessibleIid = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

std::string Hex(HRESULT Result) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "%08lx", static_cast<unsigned long>(Result));
  return Text;
}

// What a field shows for an answer that failed.
std::string Failure(HRESULT Result) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "-%08lx", static_cast<unsigned long>(Result));
  return Text;
}

std::string Narrow(const wchar_t *Text, int Length) {
  const int Size = WideCharToMultiByte(CP_UTF8, 0, Text, Length, nullptr, 0, nullptr, nullptr);
  std::string Result(std::size_t(Size > 0 ? Size : 0), '\0');
  if (Size > 0)
    WideCharToMultiByte(CP_UTF8, 0, Text, Length, Result.data(), Size, nullptr, nullptr);
  return Result;
}

// A text property: the text, "" for none, or "-" and the HRESULT.
std::string Text(IAccessible &Object, LONG Id, HRESULT (STDMETHODCALLTYPE IAccessible::*Get)(VARIANT, BSTR *)) {
  BSTR Value = nullptr;
  const HRESULT Result = (Object.*Get)(Child(Id), &Value);
  if (FAILED(Result))
    return Failure(Result);
  std::string Narrowed = Value ? Narrow(Value, int(SysStringLen(Value))) : "";
  SysFreeString(Value);
  return Narrowed;
}

// A role or state: the number, or "-" and the HRESULT.
std::string Number(IAccessible &Object, LONG Id, HRESULT (STDMETHODCALLTYPE IAccessible::*Get)(VARIANT, VARIANT *)) {
  VARIANT Value;
  VariantInit(&Value);
  const HRESULT Result = (Object.*Get)(Child(Id), &Value);
  std::string Shown = FAILED(Result) ? Failure(Result) : Value.vt == VT_I4 ? std::to_string(Value.lVal) : std::string("-vt").append(std::to_string(Value.vt));
  VariantClear(&Value);
  return Shown;
}

struct TPlace {
  std::string Text; // four tab-separated numbers, or "-" fields
  LONG X = 0, Y = 0; // the middle
  bool Known = false;
};

TPlace Place(IAccessible &Object, LONG Id) {
  LONG Left = 0, Top = 0, Width = 0, Height = 0;
  const HRESULT Result = Object.accLocation(&Left, &Top, &Width, &Height, Child(Id));
  if (FAILED(Result))
    return {Failure(Result).append("\t-\t-\t-")};
  return {std::to_string(Left) + "\t" + std::to_string(Top) + "\t" + std::to_string(Width) + "\t" +
              std::to_string(Height),
          Left + Width / 2, Top + Height / 2, true};
}

void PrintChild(const char *Kind, IAccessible &Object, LONG Id, LONG ShownId, std::vector<TPlace> &Places) {
  const TPlace Where = Place(Object, Id);
  std::printf("child\t%s\t%ld\t%s\t%s\t%s\t%s\t%s\n", Kind, static_cast<long>(ShownId),
              Number(Object, Id, &IAccessible::get_accRole).c_str(),
              Number(Object, Id, &IAccessible::get_accState).c_str(), Where.Text.c_str(),
              Text(Object, Id, &IAccessible::get_accName).c_str(),
              Text(Object, Id, &IAccessible::get_accDescription).c_str());
  Places.push_back(Where);
}

// Prints the client area's object and its children; the child id of the
// first graphic among them in Picture (0: none).
void PrintClient(IAccessible &Client, LONG &Picture) {
  std::printf("client\t%s\t%s\n", Number(Client, CHILDID_SELF, &IAccessible::get_accRole).c_str(),
              Text(Client, CHILDID_SELF, &IAccessible::get_accName).c_str());
  LONG Count = 0;
  if (FAILED(Client.get_accChildCount(&Count)) || Count < 0)
    Count = 0;
  std::vector<VARIANT> Children(std::size_t(Count) + 1);
  LONG Got = 0;
  const HRESULT Listed = Count ? AccessibleChildren(&Client, 0, Count, Children.data(), &Got) : S_OK;
  if (FAILED(Listed))
    std::printf("children\t-%s\n", Hex(Listed).c_str());
  std::vector<TPlace> Places;
  for (LONG I = 0; I < Got; ++I) {
    VARIANT &V = Children[std::size_t(I)];
    if (V.vt == VT_DISPATCH && V.pdispVal) {
      IAccessible *Object = nullptr;
      if (SUCCEEDED(V.pdispVal->QueryInterface(AccessibleIid, reinterpret_cast<void **>(&Object))) && Object) {
        PrintChild("object", *Object, CHILDID_SELF, 0, Places);
        Object->Release();
      } else {
        std::printf("child\tdispatch\n");
        Places.emplace_back();
      }
    } else if (V.vt == VT_I4) {
      PrintChild("element", Client, V.lVal, V.lVal, Places);
      if (!Picture && Number(Client, V.lVal, &IAccessible::get_accRole) == std::to_string(ROLE_SYSTEM_GRAPHIC))
        Picture = V.lVal;
    } else {
      std::printf("child\tvt%d\n", V.vt);
      Places.emplace_back();
    }
    VariantClear(&V);
  }
  for (const TPlace &Where : Places) {
    VARIANT At;
    VariantInit(&At);
    const HRESULT Hit = Where.Known ? Client.accHitTest(Where.X, Where.Y, &At) : E_FAIL;
    if (FAILED(Hit))
      std::printf("hit\t-%s\t-\n", Hex(Hit).c_str());
    else if (At.vt == VT_I4)
      std::printf("hit\telement\t%ld\n", static_cast<long>(At.lVal));
    else
      std::printf("hit\t%s\t0\n", At.vt == VT_DISPATCH ? "object" : "none");
    VariantClear(&At);
  }
}

// Each child window's own client object's name: what the system's proxies
// say of the buttons.
void PrintChildWindows(HWND Window) {
  for (HWND Child = GetWindow(Window, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
    IAccessible *Object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(Child, DWORD(OBJID_CLIENT), AccessibleIid,
                                          reinterpret_cast<void **>(&Object))) ||
        !Object) {
      std::printf("window\t-\n");
      continue;
    }
    std::printf("window\t%s\n", Text(*Object, CHILDID_SELF, &IAccessible::get_accName).c_str());
    Object->Release();
  }
}

} // namespace

// Asks Window for its client area's object Count times and never redeems
// an answer; then how many of 1,000 atoms of our own the session's table takes.
void AskUnredeemed(HWND Window, long Count) {
  for (long I = 0; I < Count; ++I)
    SendMessageW(Window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
  std::vector<ATOM> Added;
  for (int I = 0; I < 1000; ++I) {
    const std::wstring Name = L"tamborel-accessibility-client-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(I);
    if (const ATOM Atom = GlobalAddAtomW(Name.c_str()))
      Added.push_back(Atom);
  }
  for (const ATOM Atom : Added)
    GlobalDeleteAtom(Atom);
  std::printf("atoms\t%zu\n", Added.size());
}

int main(int Argc, char **Argv) {
  SeeScreenPixels();
  bool Close = false;
  long Unredeemed = 0;
  bool Usage = Argc < 2;
  for (int I = 2; I < Argc && !Usage; ++I) {
    if (std::strcmp(Argv[I], "--close") == 0)
      Close = true;
    else if (std::strcmp(Argv[I], "--unredeemed") == 0 && I + 1 < Argc)
      Unredeemed = std::strtol(Argv[++I], nullptr, 10);
    else
      Usage = true;
  }
  if (Usage) {
    std::fputs("usage: tamborel_accessibility_client <caption> [--close] [--unredeemed N]\n", stderr);
    return 2;
  }
  const HWND Found = FindTopLevel(Argv[1]);
  if (!Found)
    return 1;
  if (Unredeemed > 0)
    AskUnredeemed(Found, Unredeemed);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IAccessible *Client = nullptr;
  const HRESULT Asked = AccessibleObjectFromWindow(Found, DWORD(OBJID_CLIENT), AccessibleIid,
                                                   reinterpret_cast<void **>(&Client));
  if (FAILED(Asked) || !Client) {
    std::fprintf(stderr, "tamborel_accessibility_client: no client object: %s\n", Hex(Asked).c_str());
    return 1;
  }
  LONG Picture = 0;
  PrintClient(*Client, Picture);
  PrintChildWindows(Found);
  if (Close) {
    PostMessageW(Found, WM_CLOSE, 0, 0);
    // The caller's deadline is the one that counts; this one only keeps the
    // client from waiting for ever on a window that never goes.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (IsWindow(Found) && std::chrono::steady_clock::now() < Deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    LONG Count = 0;
    const HRESULT Counted = Client->get_accChildCount(&Count);
    BSTR Name = nullptr;
    const HRESULT Named = Client->get_accName(Child(Picture), &Name);
    SysFreeString(Name);
    std::printf("after\t%s\t%s\n", Hex(Counted).c_str(), Hex(Named).c_str());
  }
  std::fflush(stdout);
  Client->Release();
  CoUninitialize();
  return 0;
}
