#include "ManagedWindow.h"

void TManagedWindowTest::ExpectTheFramesPlaceAndSize() {
  // The frame settles after the window is up; the sides it publishes may
  // change on the way.
  std::optional<TRect> Outer;
  std::vector<long> Frame;
  const bool Settled = ::WaitFor(
      [&] {
        Outer = Session->OuterArea(TopLevel);
        Frame = Session->FrameExtents(TopLevel);
        return Outer == FormOuter && Frame.size() == 4;
      },
      ChangeTimeout);
  ASSERT_TRUE(Outer);
  EXPECT_TRUE(Settled) << "the frame is " << *Outer << ", wanted " << FormOuter;
  ASSERT_EQ(Frame.size(), 4u) << "no _NET_FRAME_EXTENTS";
  const std::optional<TRect> Area = Session->AreaOnScreen(TopLevel);
  ASSERT_TRUE(Area);
  EXPECT_EQ(*Area, (TRect{FormOuter.Left + int(Frame[0]), FormOuter.Top + int(Frame[2]),
                          FormOuter.Width - int(Frame[0] + Frame[1]), FormOuter.Height - int(Frame[2] + Frame[3])}))
      << "frame sides " << Frame[0] << ", " << Frame[1] << ", " << Frame[2] << ", " << Frame[3];
  // The buttons keep their places in the client area.
  EXPECT_EQ(Button1, (TRect{440, 408, 73, 33}));
  EXPECT_EQ(Button2, (TRect{440, 373, 73, 33}));
}

TPicture TManagedWindowTest::ThePhotographWhereTheFrameSettled() {
  // Once the frame is where the form says, the client area is where it
  // stays. The fixture may have found the window still on its way there (a
  // window manager that lets it settle before the frame comes, as KWin on
  // Wayland may): the window is looked at where it is now.
  EXPECT_TRUE(::WaitFor([&] { return Session->OuterArea(TopLevel) == FormOuter; }, ChangeTimeout));
  const std::optional<TRect> Area = Session->AreaOnScreen(TopLevel);
  if (!Area) {
    ADD_FAILURE() << "the window is not on the screen";
    return {};
  }
  Outer = Client = *Area;
  const TPicture Picture = StretchedPicture(Client.Width, Client.Height);
  EXPECT_TRUE(WaitForScreen(Picture, "the photograph, stretched over the client area"));
  ExpectOnScreen(Picture, "the photograph, stretched over the client area");
  return Picture;
}

void TManagedWindowTest::ExpectTheLineExactlyAndCloseFromTheFrame() {
  const TPicture Picture = ThePhotographWhereTheFrameSettled();
  ASSERT_FALSE(HasFailure());

  Click(Button1.Left + Button1.Width / 2, Button1.Top + Button1.Height / 2);
  const TPicture Line = WithWrites(Picture, OneStepWrites(0));
  EXPECT_TRUE(WaitForScreen(Line, "the line of the first click"));
  ExpectOnScreen(Line, "the line of the first click");

  // The window manager's close request: it sends WM_DELETE_WINDOW.
  Session->RequestClose(TopLevel);
  ExpectQuietExit(0, 30s);
}
