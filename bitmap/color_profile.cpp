#include "bitmap/color_profile.h"

#include <cstring>

namespace varnexa {

void TVXICC::Assign(const TVXICC* Source) {
  if (Source && Source != this) fRaw = Source->fRaw;
}

void TVXICC::Clear() noexcept { std::vector<uint8_t>().swap(fRaw); }

void TVXICC::LoadFromBuffer(const void* Buffer, size_t Size) {
  if (!Buffer || Size == 0) {
    Clear();
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>(Buffer);
  fRaw.assign(bytes, bytes + Size);
}

}  // namespace varnexa
