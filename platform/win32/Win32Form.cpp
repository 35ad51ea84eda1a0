// The form on Win32: a top-level window of our own class that paints the
// picture, routes the buttons' clicks and leaves keyboard navigation to the
// dialog manager (see the message loop).

#include "Win32Form.h"

#include "TWindowCanvas.h"
#include "platform/TApplication.h"
#include "platform/TForm.h"

#include <algorithm>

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
      return dynamic_cast<TButton *>(Control);
  return nullptr;
}

// Draws Image's picture into its bounds; false when there is none to show.
bool PaintPicture(HDC Dc, TImage &Image) {
  TControlHandle &H = Image.Handle();
  if (!Image.Picture)
    return false;
  if (H.Dib.empty()) {
    const std::vector<std::uint8_t> *Rgb = nullptr;
    try {
      Rgb = &Image.Picture->Bitmap(); // decoded here, at the first paint
    } catch (...) {
      Application->HandleExceptionLater(); // a message box must not open inside a paint
      return false;
    }
    if (Rgb->empty())
      return false;
    const int W = Image.Picture->Width(), Ht = Image.Picture->Height();
    const std::size_t Stride = (std::size_t(W) * 3 + 3) & ~std::size_t(3);
    H.Dib.assign(Stride * Ht, 0);
    for (int Y = 0; Y < Ht; ++Y)
      for (int X = 0; X < W; ++X) {
        const std::uint8_t *From = Rgb->data() + (std::size_t(Y) * W + X) * 3;
        std::uint8_t *To = H.Dib.data() + Stride * Y + std::size_t(X) * 3;
        To[0] = From[2];
        To[1] = From[1];
        To[2] = From[0];
      }
    BITMAPINFOHEADER &Info = H.DibInfo.bmiHeader;
    Info.biSize = sizeof Info;
    Info.biWidth = W;
    Info.biHeight = -Ht; // top-down rows, as decoded
    Info.biPlanes = 1;
    Info.biBitCount = 24;
    Info.biCompression = BI_RGB;
  }
  const int Sw = H.DibInfo.bmiHeader.biWidth, Sh = -H.DibInfo.bmiHeader.biHeight;
  const RECT &B = H.Bounds;
  const int Tw = Image.Stretch ? B.right - B.left : Sw, Th = Image.Stretch ? B.bottom - B.top : Sh;
  // Rows and columns dropped or repeated; on a screen of 256 colours or
  // fewer the system's halftoning gives a far better picture.
  const bool FewColours = GetDeviceCaps(Dc, BITSPIXEL) * GetDeviceCaps(Dc, PLANES) <= 8;
  SetStretchBltMode(Dc, FewColours ? HALFTONE : COLORONCOLOR);
  if (FewColours)
    SetBrushOrgEx(Dc, 0, 0, nullptr);
  StretchDIBits(Dc, B.left, B.top, Tw, Th, 0, 0, Sw, Sh, H.Dib.data(), &H.DibInfo, DIB_RGB_COLORS,
                SRCCOPY);
  return Tw >= B.right - B.left && Th >= B.bottom - B.top;
}

} // namespace

TFormWindow::TFormWindow(const TFormDescription &D, int Width, int Height)
    : Background(CreateSolidBrush(D.Color)) {
  RegisterFormClass(Procedure);
  Window = CreateWindowExW(0, FormClass, Widen(D.Caption).c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                           D.Left, D.Top, Width, Height, nullptr, nullptr, Instance(), this);
  if (!Window) {
    DeleteObject(Background);
    throw Exception("Cannot create the form's window");
  }
}

TFormWindow::~TFormWindow() {
  if (!Closed)
    DestroyWindow(Window);
  DeleteObject(Background);
}

void TFormWindow::Add(TControl &Control) {
  TControlHandle &H = Control.Handle();
  H.Form = this;
  Controls.push_back(&Control);
  if (auto *Button = dynamic_cast<TButton *>(&Control)) {
    const int Id = 100 + int(Controls.size()); // clear of IDOK and IDCANCEL
    H.Window = CreateWindowExW(0, L"BUTTON", Widen(Button->Caption()).c_str(),
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, H.Bounds.left,
                               H.Bounds.top, H.Bounds.right - H.Bounds.left,
                               H.Bounds.bottom - H.Bounds.top, Window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), Instance(), nullptr);
    if (!H.Window)
      throw Exception("Cannot create a button");
    if (H.Font)
      SendMessageW(H.Window, WM_SETFONT, reinterpret_cast<WPARAM>(H.Font), FALSE);
  }
}

void TFormWindow::Remove(TControl &Control) {
  Controls.erase(std::remove(Controls.begin(), Controls.end(), &Control), Controls.end());
  if (LastFocus == Control.Handle().Window)
    LastFocus = nullptr;
}

std::vector<TButton *> TFormWindow::TabOrder() const {
  std::vector<TButton *> Order;
  for (TControl *Control : Controls)
    if (auto *Button = dynamic_cast<TButton *>(Control); Button && Button->TabOrder >= 0)
      Order.push_back(Button);
  std::stable_sort(Order.begin(), Order.end(),
                   [](TButton *A, TButton *B) { return A->TabOrder < B->TabOrder; });
  return Order;
}

void TFormWindow::Show() {
  // The dialog manager moves the focus in the children's z-order: make that
  // the tab order. The first control in it starts with the focus.
  const std::vector<TButton *> Order = TabOrder();
  for (TButton *Button : Order)
    SetWindowPos(Button->Handle().Window, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!Order.empty())
    LastFocus = Order.front()->Handle().Window;
  ShowWindow(Window, SW_SHOWDEFAULT); // maximised or minimised when started so
  UpdateWindow(Window);
  if (LastFocus && GetActiveWindow() == Window)
    SetFocus(LastFocus);
}

LRESULT CALLBACK TFormWindow::Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == WM_NCCREATE) {
    auto *Self = static_cast<TFormWindow *>(reinterpret_cast<CREATESTRUCTW *>(L)->lpCreateParams);
    Self->Window = Window;
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
  }
  auto *Self = reinterpret_cast<TFormWindow *>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  return Self ? Self->Handle(Message, W, L) : DefWindowProcW(Window, Message, W, L);
}

LRESULT TFormWindow::Handle(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
  case WM_ERASEBKGND:
    return 1; // the paint covers what needs covering, without a flash of the form's colour
  case WM_PAINT:
    Paint();
    return 0;
  case WM_SIZE:
    for (TControl *Control : Controls)
      if (Control->Align == alClient)
        Control->SetBounds(0, 0, LOWORD(L), HIWORD(L));
    return 0;
  case WM_COMMAND:
    // A button's click, or Enter on the focused button (the dialog manager
    // sends that as IDOK from the focused window). Escape's IDCANCEL closes
    // nothing.
    if (HIWORD(W) == BN_CLICKED && L) {
      HWND From = reinterpret_cast<HWND>(L);
      if (TButton *Button = ButtonOf(Controls, From);
          Button && (LOWORD(W) == IDOK || LOWORD(W) == GetDlgCtrlID(From)))
        Application->DispatchEvent(Button->OnClick, Button);
    }
    return 0;
  case WM_ACTIVATE:
    if (LOWORD(W) == WA_INACTIVE) {
      if (HWND Focus = GetFocus(); Focus && IsChild(Window, Focus))
        LastFocus = Focus;
      return 0;
    }
    break;
  case WM_SETFOCUS:
    if (LastFocus && IsWindow(LastFocus))
      SetFocus(LastFocus);
    return 0;
  case WM_DESTROY:
    Closed = true;
    return 0;
  }
  return DefWindowProcW(Window, Message, W, L);
}

void TFormWindow::Paint() {
  PAINTSTRUCT Paint;
  HDC Dc = BeginPaint(Window, &Paint);
  bool Covered = false;
  for (TControl *Control : Controls)
    if (auto *Image = dynamic_cast<TImage *>(Control))
      Covered = PaintPicture(Dc, *Image) && Image->Align == alClient;
  if (!Covered) {
    // Around an unstretched picture, or with none: the form's colour.
    for (TControl *Control : Controls)
      if (auto *Image = dynamic_cast<TImage *>(Control); Image && !Image->Handle().Dib.empty()) {
        const RECT &B = Image->Handle().Bounds;
        const int Sw = Image->Handle().DibInfo.bmiHeader.biWidth;
        const int Sh = -Image->Handle().DibInfo.bmiHeader.biHeight;
        ExcludeClipRect(Dc, B.left, B.top, B.left + (Image->Stretch ? B.right - B.left : Sw),
                        B.top + (Image->Stretch ? B.bottom - B.top : Sh));
      }
    FillRect(Dc, &Paint.rcPaint, Background);
  }
  EndPaint(Window, &Paint);
}

// ---- TForm on Win32 ---------------------------------------------------------

void TForm::TWindowDeleter::operator()(TFormWindow *Window) const { delete Window; }

TForm::~TForm() {
  // The buttons are child windows of the form's: destroy them first.
  DestroyComponents();
}

int TForm::ScreenPixelsPerInch() {
  HDC Screen = GetDC(nullptr);
  const int Dpi = GetDeviceCaps(Screen, LOGPIXELSY);
  ReleaseDC(nullptr, Screen);
  return Dpi > 0 ? Dpi : 96;
}

void TForm::CreateFormWindow(const TFormDescription &D, int Width, int Height) {
  FWindow.reset(new TFormWindow(D, Width, Height));
  FCanvas = std::make_unique<TWindowCanvas>(FWindow->Window);
}

void TForm::AddControl(TControl &Control) { FWindow->Add(Control); }

void TForm::Show() { FWindow->Show(); }

// Still true while minimised; false once the window is closed.
bool TForm::Visible() const { return !FWindow->Closed; }
