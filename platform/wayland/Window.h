#pragma once
// A top-level window of ours on Wayland: an xdg_toplevel whose surface shows
// an image of exactly the device pixels it covers. With the fractional-scale
// protocol the image is the window's device size and the viewport's
// destination its logical size; on a compositor of integer scales only, the
// image is the logical size times the output's scale, told by the buffer
// scale. The image lives in memory (WindowImage.h), and so does each
// shared-memory buffer that shows it; ShowChanges brings a buffer the
// compositor is not reading up to date and commits it. Drawing only marks
// what it changed: the change shows when the event that made it has been
// handled (ShowChanges, from the event loop or the end of a handler), one
// commit for all of it.
//
// The frame around it is the compositor's where it agrees to draw one
// (zxdg_decoration_manager_v1); elsewhere libdecor draws it, the surface
// staying ours: libdecor is told the image's logical size and answers the
// compositor's configures.
//
// The window takes the size each configure gives it (maximised, tiled, full
// screen, or dragged by its edge): the image becomes that logical size in
// device pixels, and the ack goes with the commit of a buffer of that size.
// A configure of no size keeps the size, except when it ends a maximised,
// tiled or full screen state: then the window takes again the size it had
// before. Nor does the first configure after a change of scale that leaves
// the state as it was and the size within a logical pixel of the window's:
// that is the compositor restating the size as it lays its frame out anew,
// rounded at the new scale (KWin 6.3 says a pixel less), and the window keeps
// the logical size it had, laid out at the new scale.

#include "Display.h"
#include "WindowImage.h"
#include "platform/TColor.h"

#include <cstdint>
#include <string>
#include <vector>

struct wl_surface;
struct wl_buffer;
struct xdg_surface;
struct xdg_toplevel;
struct wp_viewport;
struct wp_fractional_scale_v1;
struct zxdg_toplevel_decoration_v1;
struct libdecor_frame;
struct libdecor_configuration;

// Device pixels as 0xFFRRGGBB, the layout of wl_shm's XRGB8888. The top
// byte means nothing to that format, yet weston's software renderer
// (pixman) carries it into its output, where 0 showed the window
// transparent: it is set as an opaque pixel's would be.
inline constexpr std::uint32_t DevicePixel(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  return 0xFF000000u | std::uint32_t{R} << 16 | std::uint32_t{G} << 8 | B;
}
// The device pixel of a colour as the drawing code names it.
inline constexpr std::uint32_t DeviceColour(TColor Color) {
  return DevicePixel(RedOf(Color), GreenOf(Color), BlueOf(Color));
}

class TWindow : public TSurfaceEvents {
public:
  // A window that is not Sizeable keeps the size it gives itself (a message box).
  explicit TWindow(bool Sizeable = true);
  virtual ~TWindow();
  TWindow(const TWindow &) = delete;
  TWindow &operator=(const TWindow &) = delete;

  // Every window of ours, in the order made: a message box finds its form here.
  static const std::vector<TWindow *> &All();

  wl_surface *Surface() const override { return FSurface; }
  void SetTitle(const std::string &Title);
  // Says which window this one belongs to (a message box to its form).
  void SetParent(const TWindow &Parent);
  // Maps the window and waits until the compositor has configured it (and,
  // with fractional scales, said which scale it prefers).
  void Map();
  bool Mapped() const { return FMapped; }

  // The scale in 120ths: 120 is 1, 150 is 1.25.
  int Scale120() const { return FScale120; }
  // Whether the compositor has given the window a size; DeviceWidth and
  // DeviceHeight are it at the scale now (valid only when it has).
  bool SizedByCompositor() const { return FGiven.Width > 0; }
  int DeviceWidth() const { return DeviceSize(FGiven.Width); }
  int DeviceHeight() const { return DeviceSize(FGiven.Height); }

  // The image, Width() x Height() device pixels; Resize clears it to Colour.
  int Width() const { return FImage.Width(); }
  int Height() const { return FImage.Height(); }
  void Resize(int Width, int Height, std::uint32_t Colour);
  // Rows lie Width() pixels apart: &Pixel(X, Y) + Width() is (X, Y + 1).
  std::uint32_t &Pixel(int X, int Y) { return FImage.Pixel(X, Y); }
  // Marks an area changed through Pixel, for the next ShowChanges.
  void Damage(const TArea &Area) { FImage.Damage(Area); }
  // One pixel inside the image, changed and marked at once: the canvas's
  // writes, which the buffers take one by one.
  void Write(int X, int Y, std::uint32_t Colour) { FImage.Write(X, Y, Colour); }
  // Shows the image with the changes since the last time: one damage and one
  // commit. Does nothing when nothing changed, or while the compositor holds
  // every buffer (the next event, its release, shows them).
  void ShowChanges() override;

  // What the window does about its events. Places are device pixels.
  virtual void ScaleChanged() {}
  // The compositor gave the window another size, Width x Height device
  // pixels: the window lays its image out at it (Resize) before it returns.
  virtual void Resized(int, int) {}
  virtual void PointerPressed(int, int) {}
  virtual void PointerReleased(int, int) {}
  void PressCancelled() override {}
  void KeyPressed(xkb_keysym_t, TKeyModifiers) override {}
  virtual void CloseRequested() {}

  // The outputs' scales changed, or the window moved to another output.
  void OutputsChanged() override;
  void PointerButton(double X, double Y, bool Pressed) override;

private:
  struct TBuffer;
  static void Configured(void *Data, xdg_surface *Surface, std::uint32_t Serial);
  static void ToplevelConfigure(void *, xdg_toplevel *, std::int32_t, std::int32_t, struct wl_array *);
  static void ToplevelClose(void *Data, xdg_toplevel *);
  static void DecorationMode(void *Data, zxdg_toplevel_decoration_v1 *, std::uint32_t Mode);
  static void FrameConfigure(libdecor_frame *, libdecor_configuration *Configuration, void *Data);
  static void FrameClose(libdecor_frame *, void *Data);
  static void FrameCommit(libdecor_frame *, void *Data);
  // The window's role: an xdg_toplevel of our own, or libdecor's frame.
  void CreateToplevel();
  bool CreateFrame();
  void DestroyRole();
  void WaitForConfigure();
  xdg_toplevel *Toplevel() const;
  // Tells libdecor the content's logical size (answering Configuration, if
  // any), which it draws the frame around.
  void CommitFrame(libdecor_configuration *Configuration);
  static void PreferredScale(void *Data, wp_fractional_scale_v1 *, std::uint32_t Scale);
  static void Entered(void *Data, wl_surface *, struct wl_output *Output);
  static void Left(void *Data, wl_surface *, struct wl_output *Output);
  void SetScale(int Scale120);
  TBuffer *FreeBuffer();
  // A surface length (the pointer's place) in device pixels.
  int DeviceLength(double Length) const;
  // A logical size in device pixels, and the image's side in logical ones.
  int DeviceSize(int Logical) const;
  int LogicalSize(int Device) const;
  // A configure's size in logical pixels (0 x 0: none), and whether it
  // maximises, tiles or fills the screen: the window takes it (see above).
  void TakeSize(int Width, int Height, bool Fills);
  // Whether that configure only restates the size after a change of scale.
  bool Restates(int Width, int Height, bool Fills) const;
  // ShowChanges, answering libdecor's Configuration (if any) in the same commit.
  void Show(libdecor_configuration *Configuration);

  wl_surface *FSurface = nullptr;
  xdg_surface *FXdgSurface = nullptr;
  xdg_toplevel *FToplevel = nullptr;
  wp_viewport *FViewport = nullptr;
  wp_fractional_scale_v1 *FFractional = nullptr;
  zxdg_toplevel_decoration_v1 *FDecoration = nullptr;
  std::uint32_t FDecorationMode = 0; // what the compositor answered; 0: nothing yet
  libdecor_frame *FFrame = nullptr;
  std::string FTitle;
  const TWindow *FParent = nullptr;
  std::vector<struct wl_output *> FOutputs; // the outputs the surface is on
  std::vector<TBuffer *> FBuffers;
  TWindowImage FImage;
  int FScale120 = 120;
  bool FScaleKnown = false; // the compositor has said which scale it prefers
  bool FSizeable;
  bool FConfigured = false, FMapped = false;
  bool FSizeChanged = true;
  bool FRescaled = false; // the scale changed since the last configure
  // Logical sizes: what the last toplevel configure asked, what the
  // compositor gave last (0 x 0: none yet, the form's), and the size before
  // the window was maximised, tiled or made full screen.
  struct TLogicalSize {
    int Width = 0, Height = 0;
  };
  TLogicalSize FAsked, FGiven, FBefore;
  bool FAskedFills = false, FFills = false;
};
