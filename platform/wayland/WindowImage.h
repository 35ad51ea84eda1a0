#pragma once
// A window's image and the copies of it that its shared-memory buffers
// hold: what each copy lacks, so that the copy about to be shown takes only
// that from the image. Areas drawn through Pixel (a button, the picture)
// are copied as boxes; the canvas's writes one pixel at a time, from a list
// of them, since a tick's 2,608 pixels spread over half the window. The
// image itself takes the list's writes only when it is read or the list is
// long: an animation writes the same pixels tick after tick, so the image's
// memory is then touched once for several ticks. No Wayland here: the
// window hands in each buffer's memory and says when the compositor takes
// a buffer and lets it go.

#include "platform/TArea.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One buffer's pixels, as the window's image sees them.
struct TImageCopy {
  std::uint32_t *Pixels = nullptr; // the image's size at Attach, rows of Width pixels
  // What it lacks, valid while attached: the boxes changed through Pixel,
  // and the writes from the WritesFrom-th on (counted since Attach).
  TArea Stale;
  std::size_t WritesFrom = 0;
  bool Busy = false; // the compositor has it: it is neither read nor written
};

class TWindowImage {
public:
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FPixels.empty(); }
  // A new size, every pixel Colour. Copies of another size are detached.
  void Resize(int Width, int Height, std::uint32_t Colour);

  // Direct access to the image, for drawing that may read what is there
  // (text is blended); Damage must then say where it changed.
  std::uint32_t &Pixel(int X, int Y) {
    if (FAbsorbed != WritesEnd())
      Absorb();
    return FPixels[Index(X, Y)];
  }
  void Damage(const TArea &Area);

  // The canvas's write of one pixel, which must lie inside the image.
  void Write(int X, int Y, std::uint32_t Colour) {
    FWrites.push_back({static_cast<std::uint32_t>(Index(X, Y)), Colour});
    FWritten.Grow(X, Y);
  }

  // Everything that changed since the last TakeChanges, for the
  // compositor's damage; empty when nothing did.
  TArea Changes() const;
  TArea TakeChanges();

  // A new copy of the image's size, all of it stale; Detach before its
  // memory goes.
  void Attach(TImageCopy &Copy);
  void Detach(TImageCopy &Copy);
  // The free copy that lacks least, brought up to date with the image; null
  // when the compositor has every copy. The caller shows it and says so.
  TImageCopy *Ready();
  void Shown(TImageCopy &Copy) { Copy.Busy = true; }
  // The compositor let a copy go: it may be brought up to date again.
  void Released(TImageCopy &Copy) { Copy.Busy = false; }

private:
  // A box grown one pixel at a time, cheaply: right and bottom exclusive.
  struct TBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty() const { return Right <= Left; }
    void Grow(int X, int Y) {
      if (Empty()) {
        *this = {X, Y, X + 1, Y + 1};
        return;
      }
      Left = X < Left ? X : Left;
      Top = Y < Top ? Y : Top;
      Right = X + 1 > Right ? X + 1 : Right;
      Bottom = Y + 1 > Bottom ? Y + 1 : Bottom;
    }
    TArea Area() const { return Empty() ? TArea{} : TArea{Left, Top, Right - Left, Bottom - Top}; }
  };

  std::size_t Index(int X, int Y) const { return std::size_t(Y) * std::size_t(FWidth) + std::size_t(X); }
  std::size_t WritesEnd() const { return FWritesBase + FWrites.size(); }
  // Copies what Copy lacks from the image.
  void CatchUp(TImageCopy &Copy);
  // Puts the listed writes the image lacks into it.
  void Absorb();
  // Once the list is long: the image takes it, and it forgets the writes
  // every copy has; a copy that lacks too many to be worth copying one by
  // one takes the whole image instead when next shown.
  void TrimWrites();

  std::vector<std::uint32_t> FPixels;
  int FWidth = 0, FHeight = 0;
  std::vector<TImageCopy *> FCopies;
  // Write's pixels in order, where and what: a copy takes them from here,
  // read in order, rather than from all over the image.
  struct TWrite {
    std::uint32_t Index, Colour;
  };
  std::vector<TWrite> FWrites;
  std::size_t FWritesBase = 0;        // how many writes came before FWrites[0]
  std::size_t FAbsorbed = 0;          // the writes before this one are in FPixels; FWritesBase to WritesEnd()
  TBox FWritten;                      // Write's pixels since the last TakeChanges
  TArea FChanges;                     // Pixel's changes since the last TakeChanges
};
