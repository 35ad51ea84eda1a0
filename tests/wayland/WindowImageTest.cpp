// The Wayland window's image and its buffers' copies of it, without a
// compositor: every copy shown holds exactly the image; a copy the
// compositor holds is never touched; the damage told with a frame covers
// every pixel that differs from the frame before.

#include "platform/wayland/WindowImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int Width = 23, Height = 17;

// A buffer's memory, as the window maps it.
struct TBufferMemory {
  std::vector<std::uint32_t> Pixels = std::vector<std::uint32_t>(std::size_t(Width) * Height, 0xDEADBEEF);
  TImageCopy Copy;
  TBufferMemory() { Copy.Pixels = Pixels.data(); }
};

std::vector<std::uint32_t> ImageOf(TWindowImage &Image) {
  std::vector<std::uint32_t> Pixels;
  for (int Y = 0; Y < Image.Height(); ++Y)
    for (int X = 0; X < Image.Width(); ++X)
      Pixels.push_back(Image.Pixel(X, Y));
  return Pixels;
}

void Fill(TWindowImage &Image, const TArea &A, std::uint32_t Colour) {
  for (int Y = A.Top; Y < A.Top + A.Height; ++Y)
    for (int X = A.Left; X < A.Left + A.Width; ++X)
      Image.Pixel(X, Y) = Colour;
  Image.Damage(A);
}

class TWindowImageTest : public ::testing::Test {
protected:
  void SetUp() override {
    Image.Resize(Width, Height, 0xFFC0C0C0);
    for (TBufferMemory &B : Buffers)
      Image.Attach(B.Copy);
  }

  // What the window's Present does: the copy to show, checked against the
  // image, then taken by the compositor.
  TBufferMemory *Present() {
    TImageCopy *Copy = Image.Ready();
    if (!Copy)
      return nullptr;
    TBufferMemory *Shown = nullptr;
    for (TBufferMemory &B : Buffers)
      if (&B.Copy == Copy)
        Shown = &B;
    EXPECT_NE(Shown, nullptr) << "a copy that was never attached";
    EXPECT_EQ(Shown->Pixels, ImageOf(Image)) << "the copy shown is not the image";
    Image.Shown(*Copy);
    Image.TakeChanges();
    return Shown;
  }

  TWindowImage Image;
  std::array<TBufferMemory, 3> Buffers;
};

TEST_F(TWindowImageTest, ACopyKeptOverTwoFramesGetsBothFramesChanges) {
  // Three copies; the first two go out and the third stays free, so the
  // one shown after the first comes back has missed the frame between.
  ASSERT_EQ(Present(), &Buffers[0]);
  Image.Write(1, 1, 0xFFFF0000);
  ASSERT_EQ(Present(), &Buffers[1]);
  Image.Write(5, 9, 0xFFFF0000);
  Fill(Image, {10, 2, 4, 3}, 0xFF123456); // a button repainted
  ASSERT_EQ(Present(), &Buffers[2]);
  Image.Released(Buffers[0].Copy);
  Image.Write(20, 16, 0xFFFFFFFF);
  EXPECT_EQ(Present(), &Buffers[0]); // the whole image checked, not only the last write
}

TEST_F(TWindowImageTest, TheCopyThatLacksLeastIsShown) {
  ASSERT_EQ(Present(), &Buffers[0]);
  Image.Released(Buffers[0].Copy);
  Image.Write(3, 3, 0xFFFF0000);
  EXPECT_EQ(Present(), &Buffers[0]) << "a copy that lacks all the image before one that lacks a pixel";
}

TEST_F(TWindowImageTest, ACopyLackingMoreWritesThanAreWorthCopyingTakesTheWholeImage) {
  ASSERT_EQ(Present(), &Buffers[0]);
  ASSERT_EQ(Present(), &Buffers[1]);
  ASSERT_EQ(Present(), &Buffers[2]);
  // Every copy held while far more writes than an eighth of the image come,
  // some of them twice to the same pixel.
  for (int I = 0; I < 4 * Width * Height; ++I) {
    Image.Write(I % Width, (I / 7) % Height, 0xFF000000u | static_cast<std::uint32_t>(I));
    if (I % 50 == 0) {
      EXPECT_EQ(Image.Ready(), nullptr);
    }
  }
  Image.Released(Buffers[1].Copy);
  EXPECT_EQ(Present(), &Buffers[1]);
}

TEST_F(TWindowImageTest, ResizeKeepsOnlyTheCopiesOfTheNewSize) {
  ASSERT_EQ(Present(), &Buffers[0]);
  Image.Write(2, 2, 0xFFFF0000);
  Image.Resize(Width, Height, 0xFF000000); // laid out again at the same size
  EXPECT_NE(Present(), nullptr) << "the copies of the same size were dropped";
  Image.Resize(Width - 3, Height - 2, 0xFF000000);
  EXPECT_EQ(Image.Ready(), nullptr) << "a copy of the old size offered for the new";
  EXPECT_EQ(Image.TakeChanges().Width, Width - 3) << "the new size not damaged whole";
}

// Random frames over three copies that the compositor takes and lets go
// in any order, the image changed through both paths.
TEST_F(TWindowImageTest, RandomFramesShowTheImageAndDamageCoversEveryChange) {
  std::mt19937 Random(20270103);
  const auto Below = [&Random](int N) { return static_cast<int>(Random() % static_cast<unsigned>(N)); };
  std::vector<std::uint32_t> OnScreen; // the frame last shown
  std::array<std::vector<std::uint32_t>, 3> WhenTaken;
  int Frames = 0;
  for (int Step = 0; Step < 20000; ++Step) {
    const int What = Below(100);
    if (What < 70) {
      Image.Write(Below(Width), Below(Height), 0xFF000000u | (Random() & 0xFFFFFF));
    } else if (What < 73) {
      const int L = Below(Width), T = Below(Height);
      Fill(Image, {L, T, 1 + Below(Width - L), 1 + Below(Height - T)}, 0xFF000000u | (Random() & 0xFFFFFF));
    } else if (What < 88) {
      const TArea Damage = Image.Changes();
      TImageCopy *Copy = Image.Ready();
      if (!Copy)
        continue;
      TBufferMemory *B = nullptr;
      for (TBufferMemory &M : Buffers)
        if (&M.Copy == Copy)
          B = &M;
      ASSERT_NE(B, nullptr);
      const std::vector<std::uint32_t> Now = ImageOf(Image);
      ASSERT_EQ(B->Pixels, Now) << "step " << Step << ": the copy shown is not the image";
      if (!OnScreen.empty())
        for (int Y = 0; Y < Height; ++Y)
          for (int X = 0; X < Width; ++X)
            if (OnScreen[std::size_t(Y) * Width + X] != Now[std::size_t(Y) * Width + X]) {
              ASSERT_TRUE(Damage.Contains(X, Y)) << "step " << Step << ": (" << X << ", " << Y << ") changed undamaged";
            }
      Image.Shown(*Copy);
      EXPECT_EQ(Image.TakeChanges().Width, Damage.Width);
      OnScreen = Now;
      WhenTaken[static_cast<std::size_t>(B - Buffers.data())] = B->Pixels;
      ++Frames;
    } else {
      TBufferMemory &B = Buffers[static_cast<std::size_t>(Below(3))];
      if (!B.Copy.Busy)
        continue;
      ASSERT_EQ(B.Pixels, WhenTaken[static_cast<std::size_t>(&B - Buffers.data())])
          << "step " << Step << ": a copy was written while the compositor had it";
      Image.Released(B.Copy);
    }
  }
  EXPECT_GT(Frames, 1000);
}

} // namespace
