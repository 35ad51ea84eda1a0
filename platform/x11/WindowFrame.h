#pragma once
// The frame a window manager puts around a top-level window, as EWMH
// window managers publish it (_NET_FRAME_EXTENTS).
//
// The form's description gives the outer place and size, frame included;
// the client area is what the frame leaves. FLTK asks for its windows with
// static gravity, so the client area goes where the window's position says
// and the frame around it: a form placed at (X, Y) with frame F asks for
// (X + F.Left, Y + F.Top).

#include <X11/Xlib.h>

#include <optional>

struct TFrameExtents {
  long Left = 0, Right = 0, Top = 0, Bottom = 0;
  friend bool operator==(const TFrameExtents &, const TFrameExtents &) = default;
};

// Whether an EWMH window manager runs on the display's screen: one round
// trip, the only request made when none does.
bool WindowManagerRuns(Display *D);

// The frame the window manager has put around Window, if it has said.
std::optional<TFrameExtents> FrameExtentsOf(Display *D, Window Window);

// The frame the window manager will put around a sizeable top-level window
// of ours, asked for before any such window is mapped
// (_NET_REQUEST_FRAME_EXTENTS on a window made for the question, with the
// hints FLTK gives ours). None when the window manager does not take the
// request or does not answer within a short wait.
std::optional<TFrameExtents> PredictFrameExtents(Display *D);
