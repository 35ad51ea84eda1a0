#include "DashState.h"

constinit std::uint32_t DashMask = 0x80000000;

void SetDashPhase(int Phase) {
  // The unsigned compare sends negative phases the way of those above 31,
  // and keeps the shift below 32 bits.
  const auto Shift = static_cast<std::uint32_t>(Phase);
  DashMask = Shift <= 31 ? 0x80000000u >> Shift : 0x80000000u;
}
