#pragma once
// Wayland listeners, filled by name from empty: members a newer protocol
// header adds stay null, for events of versions not bound, and need no
// initializer of ours (GCC warns of each member a braced list leaves out,
// designated or not).

// A listener of type T with the handlers Fill sets, the rest null.
template <class T, class TFill> constexpr T Listener(TFill Fill) {
  T Handlers{};
  Fill(Handlers);
  return Handlers;
}

// The handler of an event the program takes no notice of, of any listener:
// each event of the version bound needs one.
template <class... TArguments> void Ignore(void *, TArguments...) {}
