// The form on Win32: a top-level window of our own class that paints the
// picture, routes the buttons' clicks and leaves keyboard navigation to the
// dialog manager (see the message loop).

#include "Win32Form.h"

#include "TWindowCanvas.h"
#include "Win32Accessible.h"
#include "platform/TApplication.h"
#include "platform/Stretch.h"
#include "platform/TControl.h"

#include <optional>
#include <vector>

namespace {

constexpr wchar_t FormClass[] = L"TamborelForm";
constexpr int MainIcon = 1; // the icon's resource id

void RegisterFormClass(WNDPROC Procedure) {
  static const bool Registered = [&] {
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof Class;
    // Own DC: the canvas keeps one DC for the window's life. Redraw on any
    // resize: the picture is stretched to the whole client area.
    Class.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    Class.lpfnWndProc = Procedure;
    Class.hInstance = Instance();
    Class.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(MainIcon));
    Class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    Class.lpszClassName = FormClass;
    return RegisterClassExW(&Class) != 0;
  }();
  if (!Registered)
    throw Exception("Cannot register the form's window class");
}

TButton *ButtonOf(const std::vector<TControl *> &Controls, HWND Window) {
  for (TControl *Control : Controls)
    if (Control->Handle().Window == Window)
      return VisitControl(*Control, [](TButton &Button) { return &Button; },
                          [](TImage &) -> TButton * { return nullptr; });
  return nullptr;
}

// Paints the part of Image's control that lies in Clip: its picture, and
// the form's colour (Background, Brush) where the picture does not reach.
// Returns the control's area on the form, which it covers.
RECT PaintPicture(HDC Dc, TImage &Image, const RECT &Clip, TColor Background, HBRUSH Brush) {
  const std::vector<std::uint8_t> *Rgb = Image.PictureToPaint();
  const RECT &B = Image.Handle().Bounds;
  const TArea Control{B.left, B.top, B.right - B.left, B.bottom - B.top};
  const TArea Part = Intersection(Control, {Clip.left, Clip.top, Clip.right - Clip.left, Clip.bottom - Clip.top});
  if (Part.Empty())
    return B;
  const int Sw = Rgb ? Image.Picture->Width() : 0, Sh = Rgb ? Image.Picture->Height() : 0;

  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof Info.bmiHeader;
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biCompression = BI_RGB;
  if (Rgb && GetDeviceCaps(Dc, BITSPIXEL) * GetDeviceCaps(Dc, PLANES) <= 8) {
    // 256 colours or fewer: the system's halftoning makes the best of them.
    std::vector<std::uint8_t> &Bgr = Image.Handle().Pixels;
    const std::size_t Stride = (std::size_t(Sw) * 3 + 3) & ~std::size_t(3); // rows padded to 4 bytes
    if (Bgr.empty()) {
      Bgr.assign(Stride * Sh, 0);
      for (std::size_t Y = 0; Y < std::size_t(Sh); ++Y)
        for (std::size_t X = 0; X < std::size_t(Sw); ++X)
          for (std::size_t C = 0; C < 3; ++C)
            Bgr[Stride * Y + X * 3 + C] = (*Rgb)[(Y * Sw + X) * 3 + 2 - C];
    }
    const int Tw = Image.Stretch ? Control.Width : Sw, Th = Image.Stretch ? Control.Height : Sh;
    Info.bmiHeader.biWidth = Sw;
    Info.bmiHeader.biHeight = -Sh; // top-down rows, as decoded
    Info.bmiHeader.biBitCount = 24;
    const int Saved = SaveDC(Dc);
    IntersectClipRect(Dc, Part.Left, Part.Top, Part.Left + Part.Width, Part.Top + Part.Height);
    SetStretchBltMode(Dc, HALFTONE);
    SetBrushOrgEx(Dc, 0, 0, nullptr);
    StretchDIBits(Dc, Control.Left, Control.Top, Tw, Th, 0, 0, Sw, Sh, Bgr.data(), &Info, DIB_RGB_COLORS, SRCCOPY);
    ExcludeClipRect(Dc, Control.Left, Control.Top, Control.Left + Tw, Control.Top + Th);
    FillRect(Dc, &B, Brush);
    RestoreDC(Dc, Saved);
    return B;
  }
  // Otherwise rows and columns dropped or repeated by the rule every window
  // system of the program shares, rather than by the system's StretchDIBits,
  // whose choice of rows differs from one system to another.
  const TStretchedPicture Picture(TPictureRows{Rgb ? Rgb->data() : nullptr, Sw, Sh}, Control.Width, Control.Height,
                                  Image.Stretch,
                                  {Part.Left - Control.Left, Part.Top - Control.Top, Part.Width, Part.Height},
                                  Background);
  const TArea &C = Picture.Clip();
  std::vector<std::uint32_t> Strip(static_cast<std::size_t>(C.Width) * C.Height);
  Picture.Fill(0, C.Height,
               [](std::uint8_t R, std::uint8_t G, std::uint8_t Bl) {
                 return std::uint32_t{R} << 16 | std::uint32_t{G} << 8 | Bl; // 0x00RRGGBB
               },
               Strip.data(), std::size_t(C.Width));
  Info.bmiHeader.biWidth = C.Width;
  Info.bmiHeader.biHeight = -C.Height;
  Info.bmiHeader.biBitCount = 32;
  SetDIBitsToDevice(Dc, Control.Left + C.Left, Control.Top + C.Top, C.Width, C.Height, 0, 0, 0, C.Height,
                    Strip.data(), &Info, DIB_RGB_COLORS);
  return B;
}

} // namespace

TWin32FormWindow::TWin32FormWindow(TFormRules &Form, const TFormDescription &D, int Width, int Height)
    : Form(Form), Colour(D.Color), Background(CreateSolidBrush(D.Color)) {
  RegisterFormClass(Procedure);
  Window = CreateWindowExW(0, FormClass, Widen(D.Caption).c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                           D.Left, D.Top, Width, Height, nullptr, nullptr, Instance(), this);
  if (!Window) {
    DeleteObject(Background);
    throw Exception("Cannot create the form's window");
  }
  FCanvas = std::make_unique<TWindowCanvas>(Window);
}

TWin32FormWindow::~TWin32FormWindow() {
  FCanvas.reset(); // its DC is the window's
  if (!Closed)
    DestroyWindow(Window);
  DisconnectAccessible(Accessible); // should destroying it have failed
  DeleteObject(Background);
}

std::vector<TImage *> TWin32FormWindow::Pictures() const {
  std::vector<TImage *> Found;
  for (TControl *Control : Form.Controls())
    VisitControl(*Control, [](TButton &) {}, [&](TImage &Image) { Found.push_back(&Image); });
  return Found;
}

LRESULT CALLBACK TWin32FormWindow::Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == WM_NCCREATE) {
    auto *Self = static_cast<TWin32FormWindow *>(reinterpret_cast<CREATESTRUCTW *>(L)->lpCreateParams);
    Self->Window = Window;
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
  }
  auto *Self = reinterpret_cast<TWin32FormWindow *>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  return Self ? Self->Handle(Message, W, L) : DefWindowProcW(Window, Message, W, L);
}

LRESULT TWin32FormWindow::Handle(UINT Message, WPARAM W, LPARAM L) {
  static constexpr struct {
    UINT Message;
    THandler Handler;
  } Handlers[] = {
      {WM_ERASEBKGND, &TWin32FormWindow::EraseBackground}, {WM_PAINT, &TWin32FormWindow::Paint},
      {WM_SIZE, &TWin32FormWindow::Sized},                 {WM_COMMAND, &TWin32FormWindow::Command},
      {WM_ACTIVATE, &TWin32FormWindow::Activated},         {WM_SETFOCUS, &TWin32FormWindow::FocusTaken},
      {WM_DPICHANGED, &TWin32FormWindow::DpiChanged},      {WM_GETOBJECT, &TWin32FormWindow::ObjectAsked},
      {WM_DESTROY, &TWin32FormWindow::Destroyed},
  };
  for (const auto &Entry : Handlers)
    if (Entry.Message == Message) {
      if (const std::optional<LRESULT> Answer = (this->*Entry.Handler)(W, L))
        return *Answer;
      break;
    }
  return DefWindowProcW(Window, Message, W, L);
}

std::optional<LRESULT> TWin32FormWindow::EraseBackground(WPARAM, LPARAM) {
  return 1; // the paint covers what needs covering, without a flash of the form's colour
}

std::optional<LRESULT> TWin32FormWindow::Sized(WPARAM, LPARAM L) {
  Form.ClientResized(LOWORD(L), HIWORD(L));
  return 0;
}

// A button's click, or Enter on the focused button (the dialog manager
// sends that as IDOK from the focused window). Escape's IDCANCEL closes
// nothing.
std::optional<LRESULT> TWin32FormWindow::Command(WPARAM W, LPARAM L) {
  if (HIWORD(W) == BN_CLICKED && L) {
    HWND From = reinterpret_cast<HWND>(L);
    if (TButton *Button = ButtonOf(Form.Controls(), From);
        Button && (LOWORD(W) == IDOK || LOWORD(W) == GetDlgCtrlID(From)))
      Application->DispatchEvent(Button->OnClick, Button);
  }
  return 0;
}

std::optional<LRESULT> TWin32FormWindow::Activated(WPARAM W, LPARAM) {
  if (HWND Focus = GetFocus(); Focus && IsChild(Window, Focus)) {
    if (LOWORD(W) == WA_INACTIVE)
      LastFocus = Focus;
    // Activated with a control already focused, it keeps the focus: Wine
    // activates its windows when the X server says so, which may come
    // after a click has given a button the focus, and moving the focus
    // would cancel that button's press.
    return 0;
  }
  if (LOWORD(W) == WA_INACTIVE)
    return 0;
  return std::nullopt;
}

std::optional<LRESULT> TWin32FormWindow::FocusTaken(WPARAM, LPARAM) {
  if (LastFocus && IsWindow(LastFocus))
    SetFocus(LastFocus);
  return 0;
}

// The window went to a monitor of another scale (the manifest declares
// per-monitor awareness, so the system does not stretch it as a bitmap):
// the buttons and their font as loading lays them out at the new DPI, the
// size and place the system suggests, and everything painted again. The
// figures keep their pixel coordinates.
std::optional<LRESULT> TWin32FormWindow::DpiChanged(WPARAM W, LPARAM L) {
  Form.ChangePixelsPerInch(HIWORD(W));
  const RECT &Suggested = *reinterpret_cast<const RECT *>(L);
  SetWindowPos(Window, nullptr, Suggested.left, Suggested.top, Suggested.right - Suggested.left,
               Suggested.bottom - Suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  RedrawWindow(Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  return 0;
}

// A screen reader, or another accessibility client, asks what the window
// holds: the system knows the buttons, we add the pictures.
std::optional<LRESULT> TWin32FormWindow::ObjectAsked(WPARAM W, LPARAM L) {
  if (const LRESULT Answer = Closed ? 0 : AnswerGetObject(*this, Accessible, W, L))
    return Answer;
  return std::nullopt;
}

std::optional<LRESULT> TWin32FormWindow::Destroyed(WPARAM, LPARAM) {
  Closed = true;
  // Clients may hold the object longer than the window lives.
  DisconnectAccessible(Accessible);
  return 0;
}

std::optional<LRESULT> TWin32FormWindow::Paint(WPARAM, LPARAM) {
  PAINTSTRUCT Paint;
  HDC Dc = BeginPaint(Window, &Paint);
  // The DC is the window's own, the canvas's too: what is set here goes.
  const int Saved = SaveDC(Dc);
  // The pictures' controls, in creation order; the form's colour wherever
  // none lies.
  for (TImage *Image : Pictures()) {
    const RECT Area = PaintPicture(Dc, *Image, Paint.rcPaint, Colour, Background);
    ExcludeClipRect(Dc, Area.left, Area.top, Area.right, Area.bottom);
  }
  FillRect(Dc, &Paint.rcPaint, Background);
  RestoreDC(Dc, Saved);
  EndPaint(Window, &Paint);
  return 0;
}

// ---- the form's window on Win32 ---------------------------------------------

int ScreenPixelsPerInch() {
  HDC Screen = GetDC(nullptr);
  const int Dpi = GetDeviceCaps(Screen, LOGPIXELSY);
  ReleaseDC(nullptr, Screen);
  return Dpi > 0 ? Dpi : 96;
}

std::unique_ptr<TFormWindow> CreateFormWindow(TFormRules &Form, const TFormDescription &D, int Width, int Height) {
  return std::make_unique<TWin32FormWindow>(Form, D, Width, Height);
}

void TWin32FormWindow::AddControl(TControl &Control) {
  Control.Handle().Form = this;
  VisitControl(Control, [this](TButton &Button) { AddButton(Button); }, [](TImage &) {}); // the form paints it
}

void TWin32FormWindow::AddButton(TButton &Button) {
  TControlHandle &H = Button.Handle();
  const int Id = 100 + int(Form.Controls().size()); // clear of IDOK and IDCANCEL
  H.Window = CreateWindowExW(0, L"BUTTON", Widen(Button.Caption()).c_str(),
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, H.Bounds.left, H.Bounds.top,
                             H.Bounds.right - H.Bounds.left, H.Bounds.bottom - H.Bounds.top, Window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), Instance(), nullptr);
  if (!H.Window)
    throw Exception("Cannot create a button");
  if (H.Font)
    SendMessageW(H.Window, WM_SETFONT, reinterpret_cast<WPARAM>(H.Font), FALSE);
}

void TWin32FormWindow::Show() {
  // The dialog manager moves the focus in the children's z-order: make that
  // the tab order. The first control in it starts with the focus.
  const std::vector<TButton *> Order = Form.TabOrder();
  for (TButton *Button : Order)
    SetWindowPos(Button->Handle().Window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!Order.empty())
    LastFocus = Order.front()->Handle().Window;
  ShowWindow(Window, SW_SHOWDEFAULT); // maximised or minimised when started so
  UpdateWindow(Window);
  // The focus too activates the window, should showing it not have (Wine
  // activates its own windows when the X server says so, later).
  if (LastFocus && !IsIconic(Window))
    SetFocus(LastFocus);
}
