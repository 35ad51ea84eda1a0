// The least a Wayland client does to show a window and to animate it: the
// Wayland benchmark's yardstick (WaylandBench.cpp).
//
//   tamborel_wayland_baseline <width> <height> [<ticks file>]
//
// Plain libwayland-client and the xdg-shell code the program's backend
// builds, nothing else: a toplevel of width x height pixels at scale 1,
// filled with BaselineColour in a wl_shm buffer and committed once
// configured. With a ticks file, SIGUSR1 starts the animation: every 200 ms
// (a timerfd, as the program's timer) the next tick's writes are stored
// into a buffer the compositor is not reading, and the surface gets one
// damage (the tick's area) and one commit. Nothing else is drawn; no image
// in memory, no copy. It runs until a signal ends it.
//
// A buffer the compositor let go holds an older frame; storing only the
// new tick's writes still gives the new frame, because every tick of the
// animation writes the same pixels (the same two figures, their dashes
// moved on).

#include "WaylandBaseline.h"

#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TTick {
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0; // the damage
  std::vector<TBaselineWrite> Writes;
};

std::vector<TTick> ReadTicks(const char *File) {
  std::ifstream In(File, std::ios::binary);
  if (!In)
    throw std::runtime_error(std::string("cannot read ") + File);
  std::vector<TTick> Ticks;
  for (std::int32_t Head[5]; In.read(reinterpret_cast<char *>(Head), sizeof Head);) {
    TTick Tick{Head[1], Head[2], Head[3], Head[4], std::vector<TBaselineWrite>(std::size_t(Head[0]))};
    if (!In.read(reinterpret_cast<char *>(Tick.Writes.data()),
                 static_cast<std::streamsize>(Tick.Writes.size() * sizeof(TBaselineWrite))))
      throw std::runtime_error(std::string(File) + " is cut short");
    Ticks.push_back(std::move(Tick));
  }
  if (Ticks.empty())
    throw std::runtime_error(std::string(File) + " holds no tick");
  return Ticks;
}

struct TBuffer {
  wl_buffer *Buffer = nullptr;
  std::uint32_t *Pixels = nullptr;
  bool Busy = false;
};

class TClient {
public:
  TClient(int Width, int Height) : Width(Width), Height(Height) {
    Display = wl_display_connect(nullptr);
    if (!Display)
      throw std::runtime_error("no Wayland compositor");
    wl_registry *Registry = wl_display_get_registry(Display);
    static const wl_registry_listener RegistryListener = {
        .global = Global, .global_remove = [](void *, wl_registry *, std::uint32_t) {}};
    wl_registry_add_listener(Registry, &RegistryListener, this);
    wl_display_roundtrip(Display);
    if (!Compositor || !Shm || !WmBase)
      throw std::runtime_error("the compositor lacks wl_compositor, wl_shm or xdg_wm_base");
    static const xdg_wm_base_listener WmBaseListener = {
        .ping = [](void *, xdg_wm_base *Base, std::uint32_t Serial) { xdg_wm_base_pong(Base, Serial); }};
    xdg_wm_base_add_listener(WmBase, &WmBaseListener, this);

    Surface = wl_compositor_create_surface(Compositor);
    XdgSurface = xdg_wm_base_get_xdg_surface(WmBase, Surface);
    static const xdg_surface_listener SurfaceListener = {.configure = [](void *Data, xdg_surface *S, std::uint32_t Serial) {
      xdg_surface_ack_configure(S, Serial);
      static_cast<TClient *>(Data)->Configured = true;
    }};
    xdg_surface_add_listener(XdgSurface, &SurfaceListener, this);
    Toplevel = xdg_surface_get_toplevel(XdgSurface);
    xdg_toplevel_set_title(Toplevel, BaselineTitle);
    xdg_toplevel_set_app_id(Toplevel, "tamborel-wayland-baseline");
    wl_surface_commit(Surface);
    while (!Configured)
      if (wl_display_dispatch(Display) < 0)
        throw std::runtime_error("the compositor closed the connection");

    TBuffer &First = FreeBuffer();
    First.Busy = true;
    wl_surface_attach(Surface, First.Buffer, 0, 0);
    wl_surface_damage_buffer(Surface, 0, 0, Width, Height);
    wl_surface_commit(Surface);
    wl_display_flush(Display);
  }

  int Fd() const { return wl_display_get_fd(Display); }

  // Reads and handles what the compositor sent (the buffers it let go).
  void Dispatch() {
    if (wl_display_dispatch(Display) < 0)
      throw std::runtime_error("the compositor closed the connection");
  }
  void Flush() {
    wl_display_dispatch_pending(Display);
    wl_display_flush(Display);
  }

  // One tick: its writes into a free buffer, one damage, one commit.
  void Show(const TTick &Tick) {
    TBuffer *Free = nullptr;
    for (TBuffer &B : Buffers)
      if (!B.Busy)
        Free = &B;
    if (!Free && Buffers.size() == MostBuffers)
      return; // every buffer still with the compositor: the next tick writes the same pixels
    TBuffer &B = Free ? *Free : FreeBuffer();
    for (const TBaselineWrite &W : Tick.Writes)
      B.Pixels[std::size_t(W.Y) * Width + W.X] = W.Pixel;
    B.Busy = true;
    wl_surface_attach(Surface, B.Buffer, 0, 0);
    wl_surface_damage_buffer(Surface, Tick.Left, Tick.Top, Tick.Width, Tick.Height);
    wl_surface_commit(Surface);
  }

private:
  static constexpr std::size_t MostBuffers = 3;

  static void Global(void *Data, wl_registry *Registry, std::uint32_t Name, const char *Interface,
                     std::uint32_t) {
    auto &Self = *static_cast<TClient *>(Data);
    const std::string_view I = Interface;
    if (I == wl_compositor_interface.name)
      Self.Compositor = static_cast<wl_compositor *>(wl_registry_bind(Registry, Name, &wl_compositor_interface, 4));
    else if (I == wl_shm_interface.name)
      Self.Shm = static_cast<wl_shm *>(wl_registry_bind(Registry, Name, &wl_shm_interface, 1));
    else if (I == xdg_wm_base_interface.name)
      Self.WmBase = static_cast<xdg_wm_base *>(wl_registry_bind(Registry, Name, &xdg_wm_base_interface, 1));
  }

  // A new buffer, the whole of it BaselineColour.
  TBuffer &FreeBuffer() {
    const std::size_t Size = std::size_t(Width) * Height * 4;
    const int Fd = memfd_create("tamborel-baseline", MFD_CLOEXEC);
    if (Fd < 0 || ftruncate(Fd, static_cast<off_t>(Size)) != 0)
      throw std::runtime_error("no shared memory");
    void *Data = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
    if (Data == MAP_FAILED)
      throw std::runtime_error("no shared memory");
    TBuffer B;
    B.Pixels = static_cast<std::uint32_t *>(Data);
    std::fill(B.Pixels, B.Pixels + std::size_t(Width) * Height, BaselineColour);
    wl_shm_pool *Pool = wl_shm_create_pool(Shm, Fd, static_cast<std::int32_t>(Size));
    B.Buffer = wl_shm_pool_create_buffer(Pool, 0, Width, Height, Width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(Pool);
    close(Fd);
    Buffers.reserve(MostBuffers); // the listeners hold the buffers' addresses
    Buffers.push_back(B);
    static const wl_buffer_listener Listener = {
        .release = [](void *Data, wl_buffer *) { static_cast<TBuffer *>(Data)->Busy = false; }};
    wl_buffer_add_listener(Buffers.back().Buffer, &Listener, &Buffers.back());
    return Buffers.back();
  }

  const int Width, Height;
  wl_display *Display = nullptr;
  wl_compositor *Compositor = nullptr;
  wl_shm *Shm = nullptr;
  xdg_wm_base *WmBase = nullptr;
  wl_surface *Surface = nullptr;
  xdg_surface *XdgSurface = nullptr;
  xdg_toplevel *Toplevel = nullptr;
  bool Configured = false;
  std::vector<TBuffer> Buffers;
};

int Positive(const char *Text) {
  char *End = nullptr;
  const long Value = std::strtol(Text, &End, 10);
  if (*End || Value <= 0 || Value > 10000)
    throw std::invalid_argument(std::string("not a size: ") + Text);
  return static_cast<int>(Value);
}

int Run(int argc, char **argv) {
  if (argc != 3 && argc != 4)
    throw std::invalid_argument("usage: tamborel_wayland_baseline <width> <height> [<ticks file>]");
  const int Width = Positive(argv[1]), Height = Positive(argv[2]);
  const std::vector<TTick> Ticks = argc == 4 ? ReadTicks(argv[3]) : std::vector<TTick>{};
  for (const TTick &Tick : Ticks)
    for (const TBaselineWrite &W : Tick.Writes)
      if (W.X < 0 || W.X >= Width || W.Y < 0 || W.Y >= Height)
        throw std::invalid_argument("a write outside the window in " + std::string(argv[3]));

  // SIGUSR1, the benchmark's "Start", comes through a descriptor.
  sigset_t Start;
  sigemptyset(&Start);
  sigaddset(&Start, SIGUSR1);
  sigprocmask(SIG_BLOCK, &Start, nullptr);
  const int StartFd = signalfd(-1, &Start, SFD_CLOEXEC);
  const int TimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  if (StartFd < 0 || TimerFd < 0)
    throw std::runtime_error("no signal or timer descriptor");

  TClient Client(Width, Height);
  std::size_t Next = 0;
  for (;;) {
    Client.Flush();
    pollfd Fds[] = {{Client.Fd(), POLLIN, 0}, {StartFd, POLLIN, 0}, {TimerFd, POLLIN, 0}};
    if (poll(Fds, 3, -1) < 0)
      continue; // EINTR
    if (Fds[0].revents & (POLLERR | POLLHUP))
      throw std::runtime_error("the compositor closed the connection");
    if (Fds[0].revents & POLLIN)
      Client.Dispatch();
    if (Fds[1].revents & POLLIN) {
      signalfd_siginfo Info;
      if (read(StartFd, &Info, sizeof Info) == sizeof Info && !Ticks.empty()) {
        itimerspec Every{};
        Every.it_interval.tv_nsec = 200'000'000;
        Every.it_value = Every.it_interval;
        timerfd_settime(TimerFd, 0, &Every, nullptr);
      }
    }
    if (Fds[2].revents & POLLIN) {
      std::uint64_t Expired = 0;
      if (read(TimerFd, &Expired, sizeof Expired) == sizeof Expired) {
        Client.Show(Ticks[Next]);
        Next = (Next + 1) % Ticks.size();
      }
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception &Error) {
    std::fprintf(stderr, "tamborel_wayland_baseline: %s\n", Error.what());
    return 1;
  }
}
