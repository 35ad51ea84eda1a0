// A top-level window showing an image of device pixels.

#include "Window.h"

#include "Display.h"
#include "Libdecor.h"
#include "Listener.h"
#include "platform/Exception.h"

#include "fractional-scale-v1-client.h"
#include "viewporter-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {
std::vector<TWindow *> Windows;

// The most buffers a window keeps: one on the screen, one the compositor
// may still be reading, one to fill.
constexpr std::size_t MostBuffers = 3;
} // namespace

struct TWindow::TBuffer {
  wl_buffer *Buffer = nullptr;
  std::size_t Size = 0;
  int Width = 0, Height = 0;
  TImageCopy Copy; // its pixels, as the image keeps them up to date
  TWindow *Owner = nullptr;

  static void Released(void *Data, wl_buffer *) {
    auto &Self = *static_cast<TBuffer *>(Data);
    Self.Owner->FImage.Released(Self.Copy);
  }
  static constexpr auto Events = Listener<wl_buffer_listener>([](auto &L) { L.release = Released; });
  ~TBuffer() {
    Owner->FImage.Detach(Copy);
    if (Buffer)
      wl_buffer_destroy(Buffer);
    if (Copy.Pixels)
      munmap(Copy.Pixels, Size);
  }
};

const std::vector<TWindow *> &TWindow::All() { return Windows; }

TWindow::TWindow(bool Sizeable) : FSizeable(Sizeable) {
  TDisplay &D = *Wayland();
  FSurface = wl_compositor_create_surface(D.Compositor);
  static constexpr auto SurfaceListener =
      Listener<wl_surface_listener>([](auto &L) { L.enter = Entered, L.leave = Left; });
  wl_surface_add_listener(FSurface, &SurfaceListener, this);
  // Until the surface is on an output, the largest output's scale: the one
  // the form was laid out for (TForm::ScreenPixelsPerInch).
  for (const auto &[Output, Scale] : D.OutputScales)
    FScale120 = std::max(FScale120, Scale * 120);
  if (D.FractionalScale && D.Viewporter) {
    FScale120 = 120; // the compositor says which it prefers before the first configure
    FViewport = wp_viewporter_get_viewport(D.Viewporter, FSurface);
    FFractional = wp_fractional_scale_manager_v1_get_fractional_scale(D.FractionalScale, FSurface);
    static constexpr auto FractionalListener =
        Listener<wp_fractional_scale_v1_listener>([](auto &L) { L.preferred_scale = PreferredScale; });
    wp_fractional_scale_v1_add_listener(FFractional, &FractionalListener, this);
  }
  // libdecor only where the compositor draws no frame: where it does, the
  // library is not even loaded.
  if ((D.Decorations && !D.DecorationsRefused) || !CreateFrame())
    CreateToplevel();
  Windows.push_back(this);
  AddSurface(*this);
}

void TWindow::CreateToplevel() {
  TDisplay &D = *Wayland();
  FXdgSurface = xdg_wm_base_get_xdg_surface(D.WmBase, FSurface);
  static constexpr xdg_surface_listener XdgSurfaceListener = [] {
    xdg_surface_listener L{};
    L.configure = Configured;
    return L;
  }();
  xdg_surface_add_listener(FXdgSurface, &XdgSurfaceListener, this);
  FToplevel = xdg_surface_get_toplevel(FXdgSurface);
  static constexpr xdg_toplevel_listener ToplevelListener = [] {
    xdg_toplevel_listener L{};
    L.configure = ToplevelConfigure;
    L.close = ToplevelClose;
    L.configure_bounds = [](void *, xdg_toplevel *, std::int32_t, std::int32_t) {};
    L.wm_capabilities = [](void *, xdg_toplevel *, wl_array *) {};
    return L;
  }();
  xdg_toplevel_add_listener(FToplevel, &ToplevelListener, this);
  // The desktop entry's name: the desktop finds our icon and name by it.
  xdg_toplevel_set_app_id(FToplevel, "tamborel");
  if (D.Decorations && !D.DecorationsRefused) {
    // The compositor's frame, where it offers one: we draw none of our own.
    FDecoration = zxdg_decoration_manager_v1_get_toplevel_decoration(D.Decorations, FToplevel);
    static constexpr zxdg_toplevel_decoration_v1_listener DecorationListener = [] {
      zxdg_toplevel_decoration_v1_listener L{};
      L.configure = DecorationMode;
      return L;
    }();
    zxdg_toplevel_decoration_v1_add_listener(FDecoration, &DecorationListener, this);
    zxdg_toplevel_decoration_v1_set_mode(FDecoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
}

bool TWindow::CreateFrame() {
  TLibdecor *L = Libdecor();
  if (!L)
    return false; // not installed: a window with no frame, as before
  static libdecor_frame_interface FrameInterface = [] {
    libdecor_frame_interface L{};
    L.configure = FrameConfigure;
    L.close = FrameClose;
    L.commit = FrameCommit;
    L.dismiss_popup = [](libdecor_frame *, const char *, void *) {};
    return L;
  }();
  FFrame = L->libdecor_decorate(L->Context, FSurface, &FrameInterface, this);
  if (!FFrame)
    return false;
  L->libdecor_frame_set_app_id(FFrame, "tamborel");
  // A sizeable window keeps every capability libdecor gives a frame: moving,
  // resizing (and so maximising), minimising, full screen and closing. One
  // that is not loses resizing and full screen, and CommitFrame makes its
  // least and its most size the same.
  if (!FSizeable)
    L->libdecor_frame_unset_capabilities(
        FFrame, static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
  return true;
}

void TWindow::DestroyRole() {
  if (FFrame)
    Libdecor()->libdecor_frame_unref(FFrame);
  FFrame = nullptr;
  if (FDecoration)
    zxdg_toplevel_decoration_v1_destroy(FDecoration);
  FDecoration = nullptr;
  if (FToplevel)
    xdg_toplevel_destroy(FToplevel);
  FToplevel = nullptr;
  if (FXdgSurface)
    xdg_surface_destroy(FXdgSurface);
  FXdgSurface = nullptr;
}

xdg_toplevel *TWindow::Toplevel() const {
  return FFrame ? Libdecor()->libdecor_frame_get_xdg_toplevel(FFrame) : FToplevel;
}

TWindow::~TWindow() {
  Windows.erase(std::find(Windows.begin(), Windows.end(), this));
  RemoveSurface(*this);
  DestroyRole();
  if (FFractional)
    wp_fractional_scale_v1_destroy(FFractional);
  if (FViewport)
    wp_viewport_destroy(FViewport);
  wl_surface_destroy(FSurface);
  for (TBuffer *Buffer : FBuffers)
    delete Buffer;
  FlushDisplay();
}

void TWindow::SetTitle(const std::string &Title) {
  FTitle = Title;
  if (FFrame)
    Libdecor()->libdecor_frame_set_title(FFrame, Title.c_str());
  else
    xdg_toplevel_set_title(FToplevel, Title.c_str());
}

void TWindow::SetParent(const TWindow &Parent) {
  FParent = &Parent;
  if (FFrame && Parent.FFrame)
    Libdecor()->libdecor_frame_set_parent(FFrame, Parent.FFrame);
  else if (xdg_toplevel *Mine = Toplevel(), *Theirs = Parent.Toplevel(); Mine && Theirs)
    xdg_toplevel_set_parent(Mine, Theirs);
}

void TWindow::WaitForConfigure() {
  TDisplay &D = *Wayland();
  if (FFrame)
    Libdecor()->libdecor_frame_map(FFrame);
  else
    wl_surface_commit(FSurface); // no buffer yet: asks for the first configure
  while (!FConfigured) {
    if (wl_display_roundtrip(D.Display) < 0)
      throw Exception("The Wayland compositor closed the connection");
    if (FFrame && !Libdecor()->Error.empty())
      throw Exception("The window's frame failed: " + Libdecor()->Error);
  }
}

void TWindow::Map() {
  TDisplay &D = *Wayland();
  WaitForConfigure();
  if (FDecoration && FDecorationMode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE) {
    // The compositor offers to draw frames but will not draw this one: the
    // window starts again as libdecor's, which nothing has been shown in.
    D.DecorationsRefused = true;
    DestroyRole();
    if (!CreateFrame())
      CreateToplevel();
    SetTitle(FTitle);
    if (FParent)
      SetParent(*FParent);
    FConfigured = false;
    WaitForConfigure();
  }
  // The preferred scale may come with the configure or just after; one more
  // round trip spares drawing the first picture at the wrong scale.
  if (FFractional && !FScaleKnown)
    wl_display_roundtrip(D.Display);
  FMapped = true;
  ShowChanges(); // the first picture
}

int TWindow::DeviceLength(double Length) const {
  return static_cast<int>(std::floor(Length * FScale120 / 120.0));
}

void TWindow::PointerButton(double X, double Y, bool Pressed) {
  if (Pressed)
    PointerPressed(DeviceLength(X), DeviceLength(Y));
  else
    PointerReleased(DeviceLength(X), DeviceLength(Y));
}

void TWindow::Resize(int Width, int Height, std::uint32_t Colour) {
  FImage.Resize(Width, Height, Colour);
  FSizeChanged = true;
}

TWindow::TBuffer *TWindow::FreeBuffer() {
  // Buffers of another size are no use once the compositor lets them go.
  for (auto It = FBuffers.begin(); It != FBuffers.end();)
    if (!(*It)->Copy.Busy && ((*It)->Width != Width() || (*It)->Height != Height())) {
      delete *It;
      It = FBuffers.erase(It);
    } else
      ++It;
  if (TImageCopy *Ready = FImage.Ready())
    for (TBuffer *Buffer : FBuffers)
      if (&Buffer->Copy == Ready)
        return Buffer;
  if (FBuffers.size() >= MostBuffers)
    return nullptr;
  auto Buffer = std::make_unique<TBuffer>();
  Buffer->Owner = this;
  Buffer->Width = Width();
  Buffer->Height = Height();
  Buffer->Size = std::size_t(Width()) * std::size_t(Height()) * 4;
  const int Fd = memfd_create("tamborel", MFD_CLOEXEC);
  if (Fd < 0)
    throw Exception("No shared memory for the window's picture");
  if (ftruncate(Fd, static_cast<off_t>(Buffer->Size)) != 0) {
    close(Fd);
    throw Exception("No shared memory for the window's picture");
  }
  void *Data = mmap(nullptr, Buffer->Size, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
  if (Data == MAP_FAILED) {
    close(Fd);
    throw Exception("No shared memory for the window's picture");
  }
  Buffer->Copy.Pixels = static_cast<std::uint32_t *>(Data);
  wl_shm_pool *Pool = wl_shm_create_pool(Wayland()->Shm, Fd, static_cast<std::int32_t>(Buffer->Size));
  Buffer->Buffer =
      wl_shm_pool_create_buffer(Pool, 0, Width(), Height(), Width() * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(Pool);
  close(Fd);
  wl_buffer_add_listener(Buffer->Buffer, &TBuffer::Events, Buffer.get());
  FImage.Attach(Buffer->Copy);
  FBuffers.push_back(Buffer.release());
  FImage.Ready(); // the new one: all of the image copied
  return FBuffers.back();
}

int TWindow::DeviceSize(int Logical) const { return static_cast<int>(std::lround(Logical * FScale120 / 120.0)); }

int TWindow::LogicalSize(int Device) const { return static_cast<int>(std::lround(Device * 120.0 / FScale120)); }

bool TWindow::Restates(int Width, int Height, bool Fills) const {
  return FRescaled && Fills == FFills && std::abs(Width - LogicalSize(this->Width())) <= 1 &&
         std::abs(Height - LogicalSize(this->Height())) <= 1;
}

void TWindow::TakeSize(int Width, int Height, bool Fills) {
  const bool Restated = Restates(Width, Height, Fills);
  FRescaled = false;
  if (!FSizeable || Restated)
    return;
  if (Fills && !FFills)
    FBefore = {LogicalSize(this->Width()), LogicalSize(this->Height())};
  if (!Fills && FFills && (Width <= 0 || Height <= 0)) {
    Width = FBefore.Width; // the compositor left the size to us: the one before
    Height = FBefore.Height;
  }
  FFills = Fills;
  if (Width <= 0 || Height <= 0)
    return;
  FGiven = {Width, Height};
  if (DeviceSize(Width) != this->Width() || DeviceSize(Height) != this->Height())
    Resized(DeviceSize(Width), DeviceSize(Height));
}

void TWindow::ShowChanges() { Show(nullptr); }

void TWindow::Show(libdecor_configuration *Configuration) {
  if (!FMapped || FImage.Empty() || FImage.Changes().Empty())
    return;
  TBuffer *Buffer = FreeBuffer();
  if (!Buffer) {
    // The changes wait for a buffer the compositor lets go; a configure is
    // answered now all the same, for the size the window has.
    if (Configuration)
      CommitFrame(Configuration);
    return;
  }
  FImage.Shown(Buffer->Copy);
  const bool Resized = FSizeChanged;
  if (FSizeChanged) {
    if (FViewport) {
      // The logical size the device pixels cover: the image's at the scale.
      wp_viewport_set_destination(FViewport, LogicalSize(Width()), LogicalSize(Height()));
      wl_surface_set_buffer_scale(FSurface, 1);
    } else
      wl_surface_set_buffer_scale(FSurface, FScale120 / 120);
    FSizeChanged = false;
  }
  wl_surface_attach(FSurface, Buffer->Buffer, 0, 0);
  // The buffer holds the whole image; the compositor need only look again
  // at what changed since the last commit.
  const TArea Changes = FImage.TakeChanges();
  wl_surface_damage_buffer(FSurface, Changes.Left, Changes.Top, Changes.Width, Changes.Height);
  // The frame goes round the new size; libdecor may commit the surface for
  // its parts, which must find the new buffer there already.
  if ((Resized || Configuration) && FFrame)
    CommitFrame(Configuration);
  wl_surface_commit(FSurface);
}

void TWindow::SetScale(int Scale120) {
  FScaleKnown = true;
  if (Scale120 <= 0 || Scale120 == FScale120)
    return;
  FScale120 = Scale120;
  FSizeChanged = true;
  FRescaled = FConfigured;
  ScaleChanged();
}

void TWindow::OutputsChanged() {
  if (FFractional)
    return; // the compositor says which scale it prefers
  int Scale = 1;
  for (wl_output *Output : FOutputs)
    Scale = std::max(Scale, Wayland()->OutputScales[Output]);
  SetScale(Scale * 120);
}

void TWindow::Configured(void *Data, xdg_surface *Surface, std::uint32_t Serial) {
  auto &Self = *static_cast<TWindow *>(Data);
  xdg_surface_ack_configure(Surface, Serial);
  Self.FConfigured = true;
  Self.TakeSize(Self.FAsked.Width, Self.FAsked.Height, Self.FAskedFills);
  // A configure wants an answer: the picture at the size taken, committed
  // once the event is handled, the ack with it.
  if (Self.FMapped)
    Self.Damage({0, 0, Self.Width(), Self.Height()});
}

// The size comes into effect with the xdg_surface's configure that follows.
void TWindow::ToplevelConfigure(void *Data, xdg_toplevel *, std::int32_t Width, std::int32_t Height,
                                wl_array *States) {
  auto &Self = *static_cast<TWindow *>(Data);
  Self.FAsked = {Width, Height};
  Self.FAskedFills = false;
  const auto *State = static_cast<const std::uint32_t *>(States->data);
  for (std::size_t I = 0; I < States->size / sizeof *State; ++I)
    Self.FAskedFills = Self.FAskedFills || State[I] == XDG_TOPLEVEL_STATE_MAXIMIZED ||
                       State[I] == XDG_TOPLEVEL_STATE_FULLSCREEN || State[I] == XDG_TOPLEVEL_STATE_TILED_LEFT ||
                       State[I] == XDG_TOPLEVEL_STATE_TILED_RIGHT || State[I] == XDG_TOPLEVEL_STATE_TILED_TOP ||
                       State[I] == XDG_TOPLEVEL_STATE_TILED_BOTTOM;
}

void TWindow::ToplevelClose(void *Data, xdg_toplevel *) { static_cast<TWindow *>(Data)->CloseRequested(); }

void TWindow::DecorationMode(void *Data, zxdg_toplevel_decoration_v1 *, std::uint32_t Mode) {
  static_cast<TWindow *>(Data)->FDecorationMode = Mode;
}

void TWindow::CommitFrame(libdecor_configuration *Configuration) {
  // The logical size, as the viewport's destination; on integer scales the
  // image is a whole number of surface units.
  const int Width = LogicalSize(this->Width()), Height = LogicalSize(this->Height());
  TLibdecor &L = *Libdecor();
  if (!FSizeable) {
    L.libdecor_frame_set_min_content_size(FFrame, Width, Height);
    L.libdecor_frame_set_max_content_size(FFrame, Width, Height);
  }
  libdecor_state *State = L.libdecor_state_new(Width, Height);
  L.libdecor_frame_commit(FFrame, State, Configuration);
  L.libdecor_state_free(State);
}

// The size libdecor passes on is taken as a toplevel's configure's is; once
// mapped, the answer goes in the commit of the buffer of that size.
void TWindow::FrameConfigure(libdecor_frame *Frame, libdecor_configuration *Configuration, void *Data) {
  auto &Self = *static_cast<TWindow *>(Data);
  TLibdecor &L = *Libdecor();
  int Width = 0, Height = 0;
  if (!L.libdecor_configuration_get_content_size(Configuration, Frame, &Width, &Height))
    Width = Height = 0;
  libdecor_window_state State = LIBDECOR_WINDOW_STATE_NONE;
  constexpr int Filling = LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_FULLSCREEN |
                          LIBDECOR_WINDOW_STATE_TILED_LEFT | LIBDECOR_WINDOW_STATE_TILED_RIGHT |
                          LIBDECOR_WINDOW_STATE_TILED_TOP | LIBDECOR_WINDOW_STATE_TILED_BOTTOM;
  const bool Fills = L.libdecor_configuration_get_window_state(Configuration, &State) && (State & Filling) != 0;
  // Leaving a maximised or full screen state, libdecor 0.1 takes its title
  // bar off the size only when the frame shows it already, which it does not
  // yet: the window takes the size it had before instead.
  if (Self.FFills && !Fills)
    Width = Height = 0;
  Self.TakeSize(Width, Height, Fills);
  Self.FConfigured = true;
  if (!Self.FMapped) {
    Self.CommitFrame(Configuration);
    return;
  }
  Self.Damage({0, 0, Self.Width(), Self.Height()});
  Self.Show(Configuration);
}

void TWindow::FrameClose(libdecor_frame *, void *Data) { static_cast<TWindow *>(Data)->CloseRequested(); }

// The frame's parts are subsurfaces of ours: they show once ours is committed.
void TWindow::FrameCommit(libdecor_frame *, void *Data) { wl_surface_commit(static_cast<TWindow *>(Data)->FSurface); }

void TWindow::PreferredScale(void *Data, wp_fractional_scale_v1 *, std::uint32_t Scale) {
  static_cast<TWindow *>(Data)->SetScale(static_cast<int>(Scale));
}

void TWindow::Entered(void *Data, wl_surface *, wl_output *Output) {
  auto &Self = *static_cast<TWindow *>(Data);
  // libdecor's plugin binds the outputs too: the surface enters its objects
  // as well as ours, and only ours have a known scale.
  if (!Wayland()->OutputScales.contains(Output))
    return;
  Self.FOutputs.push_back(Output);
  Self.OutputsChanged();
}

void TWindow::Left(void *Data, wl_surface *, wl_output *Output) {
  auto &Self = *static_cast<TWindow *>(Data);
  std::erase(Self.FOutputs, Output);
  if (!Self.FOutputs.empty())
    Self.OutputsChanged();
}
