#pragma once
// How a whole-window test starts the program and finds its window. Each test
// executable links one way: the Linux build run straight on the test's X
// server (NativeProgram.cpp), or the Windows build run there under Wine
// (tests/wine/WineProgram.cpp). The tests are the same.

#include "MainWindow.h"
#include "XServer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Starts Executable on the X server Options.Display names, whose screen has
// Dpi pixels per inch. Throws when it cannot be started.
std::unique_ptr<TProcess> StartProgram(const std::string &Executable, const TProcessOptions &Options,
                                       int Dpi = 96);

// The window of the program StartProgram last started, once it is viewable
// with both buttons; none when Timeout runs out first, or as soon as GiveUp
// (if given) returns true.
std::optional<TTamborelWindow> WaitForProgramWindow(TXSession &Session, TDuration Timeout,
                                                    const std::function<bool()> &GiveUp = {});

// Has the window system ask the program to paint the client area of its
// main window, Window, again all over, as when the window is uncovered: a
// window of our own is put over it and taken away; under Wine, which may
// ask for no paint then (RepaintOnUncovering), Windows sends it
// WM_DPICHANGED for the DPI it is at, Dpi, after which it paints everything
// again. Returns once the program has been asked, not once it has painted.
void RepaintAll(TXSession &Session, const TTamborelWindow &Window, int Dpi = 96);

// The pixel height of the font the button at Button (client coordinates),
// whose face is Face, draws its caption Caption in; the font was asked for
// as Family, bold or not. It is told from the face (which must have no
// focus mark): the size at which the window system's own text drawing, Xft
// on X11 (tamborel_caption_font), GDI under Wine (tamborel_probe), draws the
// caption in the very shape it has there. None when it cannot be told.
std::optional<int> ButtonFontHeight(TXSession &Session, const TPicture &Face, const TRect &Button,
                                    const std::string &Caption, const std::string &Family, bool Bold);

// Whether the program runs under Wine, for the few things that differ there
// (Wine draws the window's frame itself; it stays up when the X server goes).
bool ProgramUnderWine();

// The part of Window's client area the window system asks the program to
// paint again once Uncovered (client coordinates), where a window of our own
// lay, is uncovered; empty when it asks for nothing. X asks for Uncovered.
// Wine keeps every window's pixels and puts the uncovered ones back itself,
// as a compositing desktop does: Wine 8 then asks for nothing, Wine 10 for a
// part of its own (WineProgram.cpp).
TRect RepaintOnUncovering(const TTamborelWindow &Window, const TRect &Uncovered);
