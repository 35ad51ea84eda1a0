// The form's accessible object on Win32, in the process that made it: what
// it answers for the picture, what it leaves to the system's client object,
// the child ids it refuses, and that it answers CO_E_OBJNOTCONNECTED, and
// touches nothing of the form, once the window has gone.

#include "platform/TControl.h"
#include "platform/TForm.h"
#include "windows/ChildVariant.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <ole2.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Given to both CreateStdAccessibleObject and ObjectFromLresult, whose results are stored through
// an IAccessible pointer, so the id and that pointer type must stay in step.
constexpr GUID AccessibleIid = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID EnumVariantIid = {0x00020404, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr wchar_t Caption[] = L"Accessible form test";
// Expected back as both the picture's name and its description. Keep it ASCII, since Narrow cuts
// each wide character down to one char.
constexpr char Hint[] = "A test card: four grey stripes on white";

// The button begins at 120, 60, which leaves the top left corner of the client area to the
// picture; the hit test five pixels in from that corner relies on this.
const TComponentDescription Components[] = {
    {.Class = TComponentClass::Image, .Name = "Image1", .Width = 200, .Height = 100, .Hint = Hint,
     .Align = alClient, .Stretch = true},
    {.Class = TComponentClass::Button, .Name = "Button1", .Left = 120, .Top = 60, .Width = 70, .Height = 30,
     .Caption = "Go"},
};
// The caption here must spell the same text as the wide Caption above: KeepIfTheForm compares the
// window's title with that one, and a mismatch makes SetUp fail for want of a window.
const TFormDescription Description = {
    .Left = 40, .Top = 40, .Width = 240, .Height = 160, .Caption = "Accessible form test", .Components = Components};

// The test's texts are ASCII.
std::string Narrow(BSTR Text) {
  std::string Narrowed;
  // The length comes from the BSTR itself, not from a terminator. A null BSTR gives an empty
  // string, which is what the table of texts expects where the answer is S_FALSE.
  for (UINT I = 0; Text && I < SysStringLen(Text); ++I)
    Narrowed.push_back(static_cast<char>(Text[I]));
  return Narrowed;
}

// Each test gets its own form, window and accessible object. The object is fetched through the
// window message, as a client would fetch it, and the picture's child id is worked out from the
// system's own count instead of being written down.
class TAccessibleFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    // COM has to be up on this thread before the form and the accessible objects are made;
    // TearDown balances it as its last step.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Form = std::make_unique<TForm>(nullptr, Description);
    Window = OwnWindow();
    ASSERT_TRUE(Window);
    Object = Ask(Window);
    ASSERT_TRUE(Object);
    // A plain system object for the same window, made only to learn how many children the system
    // counts by itself. The picture comes right after them: with the button as the one child the
    // count is 1 and the picture's id is 2.
    IAccessible *Standard = nullptr;
    ASSERT_EQ(CreateStdAccessibleObject(Window, OBJID_CLIENT, AccessibleIid, reinterpret_cast<void **>(&Standard)),
              S_OK);
    ASSERT_EQ(Standard->get_accChildCount(&StandardCount), S_OK);
    Standard->Release();
    Picture = StandardCount + 1;
  }

  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, so Object may still be null. The
    // reference is given back before CoUninitialize, and resetting a form that a test has already
    // reset does nothing.
    if (Object)
      Object->Release();
    Form.reset();
    CoUninitialize();
  }

  // The form's window, among this thread's only: the tests run side by side
  // in one Wine session, where FindWindow would also find the same form of
  // another test process and ask that one.
  static HWND OwnWindow() {
    HWND Found = nullptr;
    // The callback writes through the pointer passed as LPARAM. If no window of this thread
    // matches, Found stays null and SetUp's assertion reports it.
    EnumThreadWindows(GetCurrentThreadId(), KeepIfTheForm, reinterpret_cast<LPARAM>(&Found));
    return Found;
  }
  static BOOL CALLBACK KeepIfTheForm(HWND Window, LPARAM Found) {
    wchar_t Class[32] = {}, Text[64] = {};
    // Both buffers start zeroed, so a call that yields no text compares as an empty string and the
    // window is passed over.
    GetClassNameW(Window, Class, static_cast<int>(std::size(Class)));
    GetWindowTextW(Window, Text, static_cast<int>(std::size(Text)));
    if (std::wstring(Class) != L"TamborelForm" || std::wstring(Text) != Caption)
      return TRUE;
    *reinterpret_cast<HWND *>(Found) = Window;
    return FALSE; // found: no need to look further
  }

  // What a client gets for the client area, as it gets it.
  static IAccessible *Ask(HWND Window) {
    // A positive answer is a token that ObjectFromLresult turns into an interface pointer; zero
    // means no object and a negative value is an error code. Either of those leaves the result
    // null. The caller owns the reference returned and must release it.
    const LRESULT Answer = SendMessageW(Window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    IAccessible *Found = nullptr;
    if (Answer > 0)
      ObjectFromLresult(Answer, AccessibleIid, 0, reinterpret_cast<void **>(&Found));
    return Found;
  }

  RECT ClientOnScreen() const {
    RECT R;
    GetClientRect(Window, &R);
    // A RECT is laid out as two POINTs, hence the count of 2; a null target window means screen
    // coordinates.
    MapWindowPoints(Window, nullptr, reinterpret_cast<POINT *>(&R), 2);
    return R;
  }

  // An answer of another type than VT_I4 becomes -1, which equals none of the flag combinations
  // the tests expect.
  LONG State() {
    VARIANT V;
    VariantInit(&V);
    EXPECT_EQ(Object->get_accState(Child(Picture), &V), S_OK);
    return V.vt == VT_I4 ? V.lVal : -1;
  }

  std::unique_ptr<TForm> Form;
  // The handle is kept apart from Form so that it can still be asked about after the form has been
  // destroyed.
  HWND Window = nullptr;
  IAccessible *Object = nullptr;
  LONG StandardCount = 0; // the system's client object's children: the button
  LONG Picture = 0;       // the picture's child id
};

TEST_F(TAccessibleFormTest, DescribesThePictureAfterTheSystemsChildren) {
  LONG Count = 0;
  ASSERT_EQ(Object->get_accChildCount(&Count), S_OK);
  EXPECT_EQ(Count, StandardCount + 1);
  EXPECT_GE(StandardCount, 1) << "the button's window";

  VARIANT Role;
  VariantInit(&Role);
  ASSERT_EQ(Object->get_accRole(Child(Picture), &Role), S_OK);
  EXPECT_EQ(Role.vt, VT_I4);
  EXPECT_EQ(Role.lVal, ROLE_SYSTEM_GRAPHIC);
  ASSERT_EQ(Object->get_accRole(Child(CHILDID_SELF), &Role), S_OK);
  EXPECT_EQ(Role.lVal, ROLE_SYSTEM_CLIENT) << "the client area itself is the system's";

  // The hint names and describes it; it has no value, help, shortcut or action.
  const struct {
    const char *What;
    // The six text getters share one signature, so a single loop can call them through a member
    // pointer.
    HRESULT (STDMETHODCALLTYPE IAccessible::*Get)(VARIANT, BSTR *);
    HRESULT Answer;
    std::string Text;
  } Texts[] = {
      {"name", &IAccessible::get_accName, S_OK, Hint},
      {"description", &IAccessible::get_accDescription, S_OK, Hint},
      {"value", &IAccessible::get_accValue, S_FALSE, ""},
      {"help", &IAccessible::get_accHelp, S_FALSE, ""},
      {"keyboard shortcut", &IAccessible::get_accKeyboardShortcut, S_FALSE, ""},
      {"default action", &IAccessible::get_accDefaultAction, S_FALSE, ""},
  };
  for (const auto &T : Texts) {
    SCOPED_TRACE(T.What);
    BSTR Text = nullptr;
    EXPECT_EQ((Object->*T.Get)(Child(Picture), &Text), T.Answer);
    EXPECT_EQ(Narrow(Text), T.Text);
    // SysFreeString accepts null, so the rows that yield no text need no special case.
    SysFreeString(Text);
  }
  BSTR Name = nullptr;
  ASSERT_EQ(Object->get_accName(Child(CHILDID_SELF), &Name), S_OK);
  EXPECT_EQ(Narrow(Name), "Accessible form test") << "the client area is named by the window's caption";
  SysFreeString(Name);

  // Starts as a non-null marker, never dereferenced, so that the null check below proves the call
  // itself cleared it.
  IDispatch *Simple = reinterpret_cast<IDispatch *>(1);
  EXPECT_EQ(Object->get_accChild(Child(Picture), &Simple), S_FALSE) << "a simple element";
  EXPECT_EQ(Simple, nullptr);
  EXPECT_EQ(Object->accDoDefaultAction(Child(Picture)), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Object->accSelect(SELFLAG_TAKEFOCUS, Child(Picture)), DISP_E_MEMBERNOTFOUND);

  IAccessible *Again = Ask(Window);
  ASSERT_TRUE(Again);
  // Ask brings a further reference even to the same object, so this one is released here and the
  // fixture's own in TearDown.
  EXPECT_EQ(Again, Object) << "one object for the window's life";
  Again->Release();
}

TEST_F(TAccessibleFormTest, PlaceAndStateFollowTheWindow) {
  EXPECT_EQ(State(), STATE_SYSTEM_READONLY | STATE_SYSTEM_INVISIBLE) << "not shown yet";
  ShowWindow(Window, SW_SHOWNOACTIVATE);
  EXPECT_EQ(State(), STATE_SYSTEM_READONLY);

  // The picture fills the client area, wherever the window is and whatever its size.
  for (const RECT Outer : {RECT{40, 40, 280, 200}, RECT{300, 120, 700, 420}}) {
    // Outer holds corners while MoveWindow wants a size: the second one, 300, 120 to 700, 420,
    // becomes 400 by 300. The expected place is then read from the window, because the outer size
    // includes the frame.
    MoveWindow(Window, Outer.left, Outer.top, Outer.right - Outer.left, Outer.bottom - Outer.top, TRUE);
    const RECT Expected = ClientOnScreen();
    SCOPED_TRACE(std::to_string(Expected.left) + "," + std::to_string(Expected.top));
    LONG Left = 0, Top = 0, Width = 0, Height = 0;
    ASSERT_EQ(Object->accLocation(&Left, &Top, &Width, &Height, Child(Picture)), S_OK);
    EXPECT_EQ(Left, Expected.left);
    EXPECT_EQ(Top, Expected.top);
    EXPECT_EQ(Width, Expected.right - Expected.left);
    EXPECT_EQ(Height, Expected.bottom - Expected.top);

    // Left of the button, the picture.
    VARIANT At;
    VariantInit(&At);
    ASSERT_EQ(Object->accHitTest(Expected.left + 5, Expected.top + 5, &At), S_OK);
    EXPECT_EQ(At.vt, VT_I4);
    EXPECT_EQ(At.lVal, Picture);
  }

  // A minimised window still counts as visible to the system, so the state expected is offscreen
  // and not invisible.
  ShowWindow(Window, SW_MINIMIZE);
  EXPECT_EQ(State(), STATE_SYSTEM_READONLY | STATE_SYSTEM_OFFSCREEN);
}

TEST_F(TAccessibleFormTest, EnumeratesAndNavigatesToThePicture) {
  IEnumVARIANT *Enum = nullptr;
  ASSERT_EQ(Object->QueryInterface(EnumVariantIid, reinterpret_cast<void **>(&Enum)), S_OK);
  ASSERT_EQ(Enum->Reset(), S_OK);
  // Steps over the system's children, leaving the enumerator just before the picture.
  ASSERT_EQ(Enum->Skip(ULONG(StandardCount)), S_OK);
  // The clone must take over the position and then keep its own: Enum is read to its end first,
  // and Copy must still deliver the picture afterwards.
  IEnumVARIANT *Copy = nullptr;
  ASSERT_EQ(Enum->Clone(&Copy), S_OK);
  for (IEnumVARIANT *E : {Enum, Copy}) {
    VARIANT Items[2];
    ULONG Got = 0;
    // Asking for two with one left gives S_FALSE, and Got tells how many items were filled in.
    EXPECT_EQ(E->Next(2, Items, &Got), S_FALSE) << "one child left, the picture";
    ASSERT_EQ(Got, 1u);
    EXPECT_EQ(Items[0].vt, VT_I4);
    EXPECT_EQ(Items[0].lVal, Picture);
  }
  Copy->Release();
  Enum->Release();

  const struct {
    LONG Direction, From;
    HRESULT Answer;
    VARTYPE Kind;
    LONG To; // for VT_I4
  } Steps[] = {
      {NAVDIR_LASTCHILD, CHILDID_SELF, S_OK, VT_I4, Picture},
      {NAVDIR_NEXT, Picture, S_FALSE, VT_EMPTY, 0},
      {NAVDIR_LEFT, Picture, S_FALSE, VT_EMPTY, 0},
      {NAVDIR_FIRSTCHILD, Picture, E_INVALIDARG, VT_EMPTY, 0}, // a simple element has none
  };
  for (const auto &S : Steps) {
    SCOPED_TRACE("direction " + std::to_string(S.Direction) + " from " + std::to_string(S.From));
    VARIANT End;
    VariantInit(&End);
    EXPECT_EQ(Object->accNavigate(S.Direction, Child(S.From), &End), S.Answer);
    EXPECT_EQ(End.vt, S.Kind);
    // With VT_EMPTY there is no id to compare, so the To of those rows is not looked at.
    if (S.Kind == VT_I4) {
      EXPECT_EQ(End.lVal, S.To);
    }
  }
}

TEST_F(TAccessibleFormTest, RefusesWhatNamesNoChild) {
  VARIANT Text;
  VariantInit(&Text);
  // A string type is refused for its type alone; its pointer is null, so there is nothing to free.
  // Nothing stays VT_EMPTY as VariantInit leaves it.
  Text.vt = VT_BSTR;
  Text.bstrVal = nullptr;
  VARIANT Nothing;
  VariantInit(&Nothing);
  // The picture is the last child, so Picture + 1 is the first id past the end: 3 when the system
  // counts one child.
  for (const VARIANT &Bad : {Child(Picture + 1), Child(1000), Text, Nothing}) {
    // The id is read only for VT_I4, since for the other types lVal is not the member that was
    // set.
    SCOPED_TRACE("type " + std::to_string(Bad.vt) + ", id " + std::to_string(Bad.vt == VT_I4 ? Bad.lVal : 0));
    BSTR Name = nullptr;
    EXPECT_EQ(Object->get_accName(Bad, &Name), E_INVALIDARG);
    VARIANT Role;
    VariantInit(&Role);
    EXPECT_EQ(Object->get_accRole(Bad, &Role), E_INVALIDARG);
    LONG Left, Top, Width, Height;
    EXPECT_EQ(Object->accLocation(&Left, &Top, &Width, &Height, Bad), E_INVALIDARG);
  }
}

// The form and its window go while a client holds the object: every
// question then gets CO_E_OBJNOTCONNECTED, and letting go of it is safe.
TEST_F(TAccessibleFormTest, AnswersNotConnectedOnceTheWindowIsGone) {
  // Object still holds its reference here, so it outlives the form; Window and Picture are plain
  // values and remain usable for the questions.
  Form.reset();
  EXPECT_FALSE(IsWindow(Window));
  const std::function<HRESULT()> Questions[] = {
      [&] { LONG Count; return Object->get_accChildCount(&Count); },
      [&] { BSTR Name = nullptr; return Object->get_accName(Child(Picture), &Name); },
      [&] { BSTR Name = nullptr; return Object->get_accName(Child(CHILDID_SELF), &Name); },
      [&] { VARIANT Role; return Object->get_accRole(Child(Picture), &Role); },
      [&] { LONG L, T, W, H; return Object->accLocation(&L, &T, &W, &H, Child(Picture)); },
      [&] { VARIANT At; return Object->accHitTest(0, 0, &At); },
      [&] { IDispatch *Parent; return Object->get_accParent(&Parent); },
      [&] { VARIANT End; return Object->accNavigate(NAVDIR_FIRSTCHILD, Child(CHILDID_SELF), &End); },
      [&] {
        IEnumVARIANT *Enum = nullptr;
        // The enumerator must still be obtainable; it is Next that has to report the lost
        // connection. A failed query returns a different code, so it shows up as a failure in the
        // loop below.
        if (FAILED(Object->QueryInterface(EnumVariantIid, reinterpret_cast<void **>(&Enum))))
          return E_NOINTERFACE;
        VARIANT Item;
        // A null count is allowed because just one item is asked for.
        const HRESULT Answer = Enum->Next(1, &Item, nullptr);
        Enum->Release();
        return Answer;
      },
  };
  // The index in the message tells which question failed: 0 is the child count, 8 the enumerator.
  for (std::size_t I = 0; I < std::size(Questions); ++I)
    EXPECT_EQ(Questions[I](), CO_E_OBJNOTCONNECTED) << "question " << I;
}

} // namespace
