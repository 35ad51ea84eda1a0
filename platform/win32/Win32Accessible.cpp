// The form's accessible object on Win32 (see Win32Accessible.h): the
// system's standard client object, with the pictures added as simple
// elements after its children.
//
// A picture's child id is the standard object's child count plus its place
// among the pictures (1 for the first). Whatever ids the standard object
// uses for its own children (counted from 1, or ids made from window
// handles), they are passed to it unchanged and never meet the pictures'.

#include "Win32Accessible.h"

#include "Win32Form.h"

#include <ole2.h>
#include <oleacc.h>

#include <string>
#include <vector>

namespace {

// The interfaces we compare with. mingw's import libraries define some of
// these as stubs that are not the real identifiers, so they are written out.
constexpr GUID AccessibleIid = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID UnknownIid = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID DispatchIid = {0x00020400, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID EnumVariantIid = {0x00020404, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A COM object implementing Interfaces, counting its references: one for
// its maker at first, and it goes at the last Release. Its virtual
// destructor comes after the interfaces' methods in their tables, where no
// caller, which knows only the interfaces, looks.
template <class... Interfaces> class TCounted : public Interfaces... {
public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&References)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG Left = InterlockedDecrement(&References);
    if (Left == 0)
      delete this;
    return ULONG(Left);
  }

protected:
  virtual ~TCounted() = default;

private:
  LONG References = 1;
};

// The functions of the accessibility and COM libraries we use, looked up
// once on first use: linked, they would load with the program at every start.
struct TOleFunctions {
  decltype(&::LresultFromObject) LresultFromObject = nullptr;
  decltype(&::ObjectFromLresult) ObjectFromLresult = nullptr;
  decltype(&::CreateStdAccessibleObject) CreateStdAccessibleObject = nullptr;
  decltype(&::SysAllocStringLen) SysAllocStringLen = nullptr;
  decltype(&::CoInitializeEx) CoInitializeEx = nullptr;
  decltype(&::CoDisconnectObject) CoDisconnectObject = nullptr;
};

// From the system folder only: a DLL of that name beside the program is
// never loaded in its place.
HMODULE LoadSystemLibrary(const wchar_t *Name) {
  wchar_t Folder[MAX_PATH];
  const UINT Length = GetSystemDirectoryW(Folder, MAX_PATH);
  if (Length == 0 || Length >= MAX_PATH)
    return nullptr;
  return LoadLibraryW((std::wstring(Folder, Length) + L"\\" + Name).c_str());
}

template <class TFunction> bool Find(HMODULE Library, const char *Name, TFunction &Function) {
  // Through a function pointer of no arguments: GCC's blessed cast between
  // function pointer types.
  Function = Library ? reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(GetProcAddress(Library, Name)))
                     : nullptr;
  return Function != nullptr;
}

// nullptr when a library or a function is missing.
const TOleFunctions *Ole() {
  static const TOleFunctions *const Loaded = []() -> const TOleFunctions * {
    static TOleFunctions F;
    const HMODULE Accessibility = LoadSystemLibrary(L"oleacc.dll"), Automation = LoadSystemLibrary(L"oleaut32.dll"),
                  Com = LoadSystemLibrary(L"ole32.dll");
    if (!Find(Accessibility, "LresultFromObject", F.LresultFromObject) ||
        !Find(Accessibility, "ObjectFromLresult", F.ObjectFromLresult) ||
        !Find(Accessibility, "CreateStdAccessibleObject", F.CreateStdAccessibleObject) ||
        !Find(Automation, "SysAllocStringLen", F.SysAllocStringLen) ||
        !Find(Com, "CoInitializeEx", F.CoInitializeEx) || !Find(Com, "CoDisconnectObject", F.CoDisconnectObject))
      return nullptr;
    // Marshalling the object to a client in another process needs COM on
    // this thread, the user-interface thread, which lives as long as the
    // program; S_FALSE or RPC_E_CHANGED_MODE when it already has it.
    F.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return &F;
  }();
  return Loaded;
}

VARIANT ChildVariant(LONG Id) {
  VARIANT V;
  V.vt = VT_I4;
  V.lVal = Id;
  return V;
}

void Empty(VARIANT *V) { V->vt = VT_EMPTY; }

// A copy of V that holds its own reference.
VARIANT Copied(const VARIANT &V) {
  if (V.vt == VT_DISPATCH && V.pdispVal)
    V.pdispVal->AddRef();
  return V;
}

void Clear(VARIANT &V) {
  if (V.vt == VT_DISPATCH && V.pdispVal)
    V.pdispVal->Release();
  V.vt = VT_EMPTY;
}

// The form's children as a list taken at one moment, for enumerating: the
// standard object's (each an object of its own or a child id) and the
// pictures' child ids. Holds a reference to each object in it.
class TChildList {
public:
  TChildList() = default;
  TChildList(const TChildList &Other) : Items(Other.Items), Position(Other.Position), Taken(Other.Taken) {
    for (VARIANT &V : Items)
      V = Copied(V);
  }
  TChildList &operator=(const TChildList &) = delete;
  ~TChildList() { Reset(); }

  void Reset() {
    for (VARIANT &V : Items)
      Clear(V);
    Items.clear();
    Position = 0;
    Taken = false;
  }

  void Take(IAccessible &Standard, LONG StandardCount, LONG Pictures) {
    Reset();
    IEnumVARIANT *Enum = nullptr;
    if (SUCCEEDED(Standard.QueryInterface(EnumVariantIid, reinterpret_cast<void **>(&Enum))) && Enum) {
      Enum->Reset();
      VARIANT V;
      ULONG Got = 0;
      while (Enum->Next(1, &V, &Got) == S_OK && Got == 1)
        Items.push_back(V);
      Enum->Release();
    } else {
      for (LONG Id = 1; Id <= StandardCount; ++Id) {
        IDispatch *Child = nullptr;
        VARIANT V = ChildVariant(Id);
        if (Standard.get_accChild(V, &Child) == S_OK && Child) {
          V.vt = VT_DISPATCH;
          V.pdispVal = Child;
        }
        Items.push_back(V);
      }
    }
    for (LONG Picture = 1; Picture <= Pictures; ++Picture)
      Items.push_back(ChildVariant(StandardCount + Picture));
    Taken = true;
  }

  bool IsTaken() const { return Taken; }
  void Rewind() { Position = 0; }

  HRESULT Next(ULONG Count, VARIANT *Out, ULONG *Fetched) {
    if (!Out || (!Fetched && Count != 1))
      return E_INVALIDARG;
    ULONG Given = 0;
    for (; Given < Count && Position < Items.size(); ++Given, ++Position)
      Out[Given] = Copied(Items[Position]);
    if (Fetched)
      *Fetched = Given;
    return Given == Count ? S_OK : S_FALSE;
  }

  HRESULT Skip(ULONG Count) {
    const std::size_t Left = Items.size() - Position;
    Position += Count < Left ? Count : Left;
    return Count <= Left ? S_OK : S_FALSE;
  }

private:
  std::vector<VARIANT> Items;
  std::size_t Position = 0;
  bool Taken = false;
};

// What IEnumVARIANT::Clone hands out: a list of its own, at the same place.
class TChildEnumerator final : public TCounted<IEnumVARIANT> {
public:
  explicit TChildEnumerator(const TChildList &List) : List(List) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void **Out) override {
    if (!Out)
      return E_POINTER;
    if (IsEqualGUID(Iid, UnknownIid) || IsEqualGUID(Iid, EnumVariantIid)) {
      *Out = static_cast<IEnumVARIANT *>(this);
      AddRef();
      return S_OK;
    }
    *Out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG Count, VARIANT *Out, ULONG *Fetched) override {
    return List.Next(Count, Out, Fetched);
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG Count) override { return List.Skip(Count); }
  HRESULT STDMETHODCALLTYPE Reset() override {
    List.Rewind();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT **Out) override {
    if (!Out)
      return E_POINTER;
    *Out = new TChildEnumerator(List);
    return S_OK;
  }

private:
  ~TChildEnumerator() override = default;
  TChildList List;
};

// The answers to WM_GETOBJECT that no client has redeemed yet. Each holds a
// reference to the object marshalled for a client and, under Wine, a global
// atom that names it, of which a session has some 16,000 for every program:
// a program that asks again and again and never redeems what it is given
// would use them all up. A client redeems its answer as soon as
// SendMessage hands it over (AccessibleObjectFromWindow does), so only the
// last few are kept; past that the oldest is redeemed here and let go,
// as the window's going redeems them all.
//
// Only an answer whose atom can be read back is kept, and it is redeemed
// only while the atom still holds the name it had: a client's redemption
// deletes it, and another program's answer may take its number later.
// Elsewhere the system keeps its own answers.
class TUnredeemedAnswers {
public:
  void Given(LRESULT Answer, const TOleFunctions &O, WPARAM W) {
    std::wstring Name = AtomName(Answer);
    if (Name.empty())
      return;
    std::erase_if(Kept, [&](const TAnswer &Old) { return Old.Answer == Answer; });
    Kept.push_back({Answer, W, std::move(Name)});
    while (Kept.size() > KeptAtMost) {
      Redeem(Kept.front(), O);
      Kept.erase(Kept.begin());
    }
  }

  void RedeemAll(const TOleFunctions &O) {
    for (const TAnswer &Answer : Kept)
      Redeem(Answer, O);
    Kept.clear();
  }

private:
  static constexpr std::size_t KeptAtMost = 64;

  struct TAnswer {
    LRESULT Answer;
    WPARAM W;
    std::wstring Name;
  };

  // The name of the global atom Answer is, if it is one; empty if not.
  static std::wstring AtomName(LRESULT Answer) {
    if (Answer <= 0 || Answer > 0xFFFF)
      return {};
    wchar_t Name[256];
    const UINT Length = GlobalGetAtomNameW(ATOM(Answer), Name, 256);
    return std::wstring(Name, Length);
  }

  static void Redeem(const TAnswer &Answer, const TOleFunctions &O) {
    if (AtomName(Answer.Answer) != Answer.Name)
      return; // a client has redeemed it
    IUnknown *Object = nullptr;
    if (SUCCEEDED(O.ObjectFromLresult(Answer.Answer, UnknownIid, Answer.W, reinterpret_cast<void **>(&Object))) &&
        Object)
      Object->Release();
  }

  std::vector<TAnswer> Kept; // oldest first
};

} // namespace

// The object WM_GETOBJECT answers with for the client area. The form holds
// one reference until its window goes; clients, in this process or through
// COM's proxies in theirs, hold the others.
class TFormAccessible final : public TCounted<IAccessible, IEnumVARIANT> {
public:
  TFormAccessible(TWin32FormWindow &Form, IAccessible *Standard) : Form(&Form), Standard(Standard) {}

  void Disconnect() {
    if (!Form)
      return;
    Form = nullptr;
    Children.Reset();
    Standard->Release();
    Standard = nullptr;
    // Clients in other processes get RPC_E_DISCONNECTED from their proxies
    // from now on, and COM lets go of the references it held for them.
    if (const TOleFunctions *O = Ole()) {
      Answers.RedeemAll(*O);
      O->CoDisconnectObject(static_cast<IAccessible *>(this), 0);
    }
  }

  TUnredeemedAnswers Answers; // given for this object, while the window lives

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void **Out) override {
    if (!Out)
      return E_POINTER;
    if (IsEqualGUID(Iid, UnknownIid) || IsEqualGUID(Iid, DispatchIid) || IsEqualGUID(Iid, AccessibleIid))
      *Out = static_cast<IAccessible *>(this);
    else if (IsEqualGUID(Iid, EnumVariantIid))
      *Out = static_cast<IEnumVARIANT *>(this);
    else {
      *Out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

  // IDispatch: clients call IAccessible's methods directly; none goes
  // through Invoke.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *Count) override {
    if (!Count)
      return E_POINTER;
    *Count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **Info) override {
    if (Info)
      *Info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                                   UINT *) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **Parent) override {
    return Form ? Standard->get_accParent(Parent) : NotConnected(Parent);
  }

  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG *Count) override {
    if (!Count)
      return E_POINTER;
    *Count = 0;
    if (!Form)
      return CO_E_OBJNOTCONNECTED;
    *Count = StandardCount() + LONG(Form->Pictures().size());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Child, IDispatch **Object) override {
    if (!Object)
      return E_POINTER;
    *Object = nullptr;
    // A picture is a simple element: its parent answers for it.
    return ForChild(
        Child, [&] { return Standard->get_accChild(Child, Object); }, [](TImage &) { return S_FALSE; });
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT Child, BSTR *Name) override {
    return Text(Child, Name, &IAccessible::get_accName, [](TImage &Picture) { return Picture.Hint; });
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR *Description) override {
    return Text(Child, Description, &IAccessible::get_accDescription, [](TImage &Picture) { return Picture.Hint; });
  }
  // A picture has no value, help, shortcut or action: S_FALSE, nothing there.
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Child, BSTR *Value) override {
    return Text(Child, Value, &IAccessible::get_accValue, [](TImage &) { return std::string(); });
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT Child, BSTR *Help) override {
    return Text(Child, Help, &IAccessible::get_accHelp, [](TImage &) { return std::string(); });
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT Child, BSTR *Shortcut) override {
    return Text(Child, Shortcut, &IAccessible::get_accKeyboardShortcut, [](TImage &) { return std::string(); });
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT Child, BSTR *Action) override {
    return Text(Child, Action, &IAccessible::get_accDefaultAction, [](TImage &) { return std::string(); });
  }

  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR *File, VARIANT Child, LONG *Topic) override {
    if (!File || !Topic)
      return E_POINTER;
    *File = nullptr;
    *Topic = 0;
    return ForChild(
        Child, [&] { return Standard->get_accHelpTopic(File, Child, Topic); }, [](TImage &) { return S_FALSE; });
  }

  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT *Role) override {
    if (!Role)
      return E_POINTER;
    Empty(Role);
    return ForChild(
        Child, [&] { return Standard->get_accRole(Child, Role); },
        [&](TImage &) { return *Role = ChildVariant(ROLE_SYSTEM_GRAPHIC), S_OK; });
  }

  HRESULT STDMETHODCALLTYPE get_accState(VARIANT Child, VARIANT *State) override {
    if (!State)
      return E_POINTER;
    Empty(State);
    return ForChild(Child, [&] { return Standard->get_accState(Child, State); },
                    [&](TImage &Picture) { return *State = ChildVariant(PictureState(Picture)), S_OK; });
  }

  // Seen, not changed; hidden with the window, off the screen while it is
  // minimised (its client area, and so the picture, then has no size).
  LONG PictureState(TImage &Picture) const {
    const RECT &B = Picture.Handle().Bounds;
    LONG Flags = STATE_SYSTEM_READONLY;
    if (!IsWindowVisible(Form->Window))
      Flags |= STATE_SYSTEM_INVISIBLE;
    else if (IsIconic(Form->Window))
      Flags |= STATE_SYSTEM_OFFSCREEN;
    else if (B.right <= B.left || B.bottom <= B.top)
      Flags |= STATE_SYSTEM_INVISIBLE;
    return Flags;
  }

  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *Focus) override {
    if (!Focus)
      return E_POINTER;
    Empty(Focus);
    return Form ? Standard->get_accFocus(Focus) : CO_E_OBJNOTCONNECTED; // a picture never has it
  }

  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *Selection) override {
    if (!Selection)
      return E_POINTER;
    Empty(Selection);
    return Form ? Standard->get_accSelection(Selection) : CO_E_OBJNOTCONNECTED;
  }

  HRESULT STDMETHODCALLTYPE accSelect(LONG Flags, VARIANT Child) override {
    return ForChild(
        Child, [&] { return Standard->accSelect(Flags, Child); }, [](TImage &) { return DISP_E_MEMBERNOTFOUND; });
  }

  HRESULT STDMETHODCALLTYPE accLocation(LONG *Left, LONG *Top, LONG *Width, LONG *Height, VARIANT Child) override {
    if (!Left || !Top || !Width || !Height)
      return E_POINTER;
    *Left = *Top = *Width = *Height = 0;
    return ForChild(Child, [&] { return Standard->accLocation(Left, Top, Width, Height, Child); },
                    [&](TImage &Picture) {
                      const RECT R = OnScreen(Picture);
                      *Left = R.left;
                      *Top = R.top;
                      *Width = R.right - R.left;
                      *Height = R.bottom - R.top;
                      return S_OK;
                    });
  }

  HRESULT STDMETHODCALLTYPE accNavigate(LONG Direction, VARIANT Start, VARIANT *End) override {
    if (!End)
      return E_POINTER;
    Empty(End);
    TImage *Picture;
    const HRESULT Found = Find(Start, Picture);
    if (Found != S_OK)
      return Found;
    const LONG First = StandardCount() + 1, Last = StandardCount() + LONG(Form->Pictures().size());
    if (Picture) {
      switch (Direction) {
      case NAVDIR_NEXT:
        return Start.lVal < Last ? (*End = ChildVariant(Start.lVal + 1), S_OK) : S_FALSE;
      case NAVDIR_PREVIOUS:
        if (Start.lVal > First)
          return *End = ChildVariant(Start.lVal - 1), S_OK;
        return Standard->accNavigate(NAVDIR_LASTCHILD, ChildVariant(CHILDID_SELF), End);
      case NAVDIR_UP:
      case NAVDIR_DOWN:
      case NAVDIR_LEFT:
      case NAVDIR_RIGHT:
        return S_FALSE; // the pictures fill their form; nothing lies beside them
      default:
        return E_INVALIDARG; // a simple element has no children
      }
    }
    const bool FromSelf = Start.lVal == CHILDID_SELF;
    if (FromSelf && Direction == NAVDIR_LASTCHILD && Last >= First)
      return *End = ChildVariant(Last), S_OK;
    const HRESULT Went = Standard->accNavigate(Direction, Start, End);
    // Past the standard object's children come the pictures.
    const bool Continue = (FromSelf && Direction == NAVDIR_FIRSTCHILD) || (!FromSelf && Direction == NAVDIR_NEXT);
    if (Continue && SUCCEEDED(Went) && End->vt == VT_EMPTY && Last >= First)
      return *End = ChildVariant(First), S_OK;
    return Went;
  }

  HRESULT STDMETHODCALLTYPE accHitTest(LONG X, LONG Y, VARIANT *At) override {
    if (!At)
      return E_POINTER;
    Empty(At);
    if (!Form)
      return CO_E_OBJNOTCONNECTED;
    const HRESULT Hit = Standard->accHitTest(X, Y, At);
    // Where the standard object finds the client area itself (no button),
    // the picture on top there, if any.
    if (Hit == S_OK && At->vt == VT_I4 && At->lVal == CHILDID_SELF) {
      const std::vector<TImage *> Pictures = Form->Pictures();
      for (std::size_t I = Pictures.size(); I-- > 0;) {
        const RECT R = OnScreen(*Pictures[I]);
        if (PtInRect(&R, POINT{X, Y})) {
          At->lVal = StandardCount() + LONG(I) + 1;
          break;
        }
      }
    }
    return Hit;
  }

  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Child) override {
    return ForChild(
        Child, [&] { return Standard->accDoDefaultAction(Child); }, [](TImage &) { return DISP_E_MEMBERNOTFOUND; });
  }

  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return Form ? E_NOTIMPL : CO_E_OBJNOTCONNECTED; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return Form ? E_NOTIMPL : CO_E_OBJNOTCONNECTED; }

  // IEnumVARIANT: the children as they are at the first call after Reset.
  HRESULT STDMETHODCALLTYPE Next(ULONG Count, VARIANT *Out, ULONG *Fetched) override {
    if (Fetched)
      *Fetched = 0;
    if (!Form)
      return CO_E_OBJNOTCONNECTED;
    TakeChildren();
    return Children.Next(Count, Out, Fetched);
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG Count) override {
    if (!Form)
      return CO_E_OBJNOTCONNECTED;
    TakeChildren();
    return Children.Skip(Count);
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    if (!Form)
      return CO_E_OBJNOTCONNECTED;
    Children.Reset();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT **Out) override {
    if (!Out)
      return E_POINTER;
    *Out = nullptr;
    if (!Form)
      return CO_E_OBJNOTCONNECTED;
    TakeChildren();
    *Out = new TChildEnumerator(Children);
    return S_OK;
  }

private:
  // The form disconnects before it lets go of its reference, the last but
  // for the clients'.
  ~TFormAccessible() override {
    if (Standard)
      Standard->Release();
  }

  template <class T> static HRESULT NotConnected(T **Out) {
    if (!Out)
      return E_POINTER;
    *Out = nullptr;
    return CO_E_OBJNOTCONNECTED;
  }

  LONG StandardCount() const {
    LONG Count = 0;
    return SUCCEEDED(Standard->get_accChildCount(&Count)) && Count > 0 ? Count : 0;
  }

  // What Child names: S_OK with Picture set for one of the pictures, with
  // Picture null for the client area itself or one of the standard object's
  // children (it checks those ids itself); an error otherwise.
  HRESULT Find(const VARIANT &Child, TImage *&Picture) const {
    Picture = nullptr;
    if (!Form)
      return CO_E_OBJNOTCONNECTED;
    if (Child.vt != VT_I4)
      return E_INVALIDARG;
    const std::vector<TImage *> Pictures = Form->Pictures();
    const LONG Index = Child.lVal - StandardCount() - 1;
    if (Child.lVal != CHILDID_SELF && Index >= 0 && Index < LONG(Pictures.size()))
      Picture = Pictures[std::size_t(Index)];
    return S_OK;
  }

  // Standards' answer for the client area and the standard object's
  // children, Pictures' for a picture; an error for what names neither.
  template <class TStandards, class TPictures>
  HRESULT ForChild(const VARIANT &Child, TStandards Standards, TPictures Pictures) const {
    TImage *Picture;
    const HRESULT Found = Find(Child, Picture);
    if (Found != S_OK)
      return Found;
    return Picture ? Pictures(*Picture) : Standards();
  }

  // A text property: the picture's from Of, the standard object's for
  // anything else. An empty text is none: S_FALSE.
  template <class TOf>
  HRESULT Text(const VARIANT &Child, BSTR *Out, HRESULT (STDMETHODCALLTYPE IAccessible::*Standards)(VARIANT, BSTR *),
               TOf Of) {
    if (!Out)
      return E_POINTER;
    *Out = nullptr;
    return ForChild(Child, [&] { return (Standard->*Standards)(Child, Out); },
                    [&](TImage &Picture) {
                      const std::wstring Wide = Widen(Of(Picture));
                      if (Wide.empty())
                        return S_FALSE;
                      *Out = Ole()->SysAllocStringLen(Wide.data(), UINT(Wide.size()));
                      return *Out ? S_OK : E_OUTOFMEMORY;
                    });
  }

  // A picture's bounds in screen pixels: the client area's place on the
  // screen plus the picture's bounds in it, both in the window's own pixels
  // (the program is aware of each monitor's DPI, so no scaling lies between).
  RECT OnScreen(TImage &Picture) const {
    RECT R = Picture.Handle().Bounds;
    MapWindowPoints(Form->Window, nullptr, reinterpret_cast<POINT *>(&R), 2);
    return R;
  }

  void TakeChildren() {
    if (!Children.IsTaken())
      Children.Take(*Standard, StandardCount(), LONG(Form->Pictures().size()));
  }

  TWin32FormWindow *Form;     // null once the window has gone
  IAccessible *Standard; // the system's object for the client area; null once gone
  TChildList Children;   // the enumeration's
};

LRESULT AnswerGetObject(TWin32FormWindow &Form, TFormAccessible *&Accessible, WPARAM W, LPARAM L) {
  // The object id is a 32-bit value, sign-extended or not in a 64-bit LPARAM.
  if (static_cast<LONG>(static_cast<DWORD>(L)) != OBJID_CLIENT)
    return 0;
  const TOleFunctions *O = Ole();
  if (!O)
    return 0;
  if (!Accessible) {
    IAccessible *Standard = nullptr;
    if (FAILED(O->CreateStdAccessibleObject(Form.Window, OBJID_CLIENT, AccessibleIid,
                                            reinterpret_cast<void **>(&Standard))) ||
        !Standard)
      return 0;
    Accessible = new TFormAccessible(Form, Standard);
  }
  // A new answer every time, as a client can redeem one only once.
  const LRESULT Answer = O->LresultFromObject(AccessibleIid, W, static_cast<IAccessible *>(Accessible));
  if (Answer <= 0)
    return 0; // a failure is a negative HRESULT: the system answers instead
  Accessible->Answers.Given(Answer, *O, W);
  return Answer;
}

void DisconnectAccessible(TFormAccessible *&Accessible) {
  if (!Accessible)
    return;
  Accessible->Disconnect();
  Accessible->Release();
  Accessible = nullptr;
}
