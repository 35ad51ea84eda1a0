// The servers the behaviour tests run on under Wine: the Windows build on a
// bare Xvfb, in the Wine prefix made for its 96 dpi (WineProgram.cpp).

#include "BehaviourTest.h"
#include "XvfbSession.h"

const std::vector<TServerCase> &ServersUnderTest() {
  static const std::vector<TServerCase> Cases{
      {.Name = "Xvfb",
       .StartServer =
           [](TDuration Timeout) {
             TXServerOptions Options;
             Options.StartTimeout = Timeout;
             return std::make_unique<TXvfbSession>(Options);
           },
       .StartProgram = StartXProgram,
       // The X window tests' TTimerFailure reads Windows' box by its title.
       .ErrorBoxUnchecked = "Windows draws the error box, with an icon of its own",
       .ErrorBoxUnseen = "Windows draws the error box, with an icon of its own",
       .OutsideSizeUnfollowed = "with no window manager, Wine does not follow a size given to its X window"},
  };
  return Cases;
}
