#pragma once
// What happens when the connection to the X server breaks. Xlib's own
// handler prints a message and exits, which would leave the program and the
// server to be killed without a word; Then gets the chance to end them and
// to say what happened. It must not return.

using TLostConnectionHandler = void (*)();

void OnLostConnection(TLostConnectionHandler Then);
