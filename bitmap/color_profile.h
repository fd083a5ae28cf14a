#pragma once
// TVXICC as the bitmap needs it: a colour profile the bitmap owns, copies
// with its pixels and clears with them.
//
// Least form: the profile is kept as the bytes of an ICC profile and is
// valid while it holds any; parsing, transforms and the built-in sRGB
// profile come with the colour-management work.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/rtl/classes.h"

namespace varnexa {

class TVXICC : public TObject {
public:
  TVXICC() = default;
  TVXICC(const TVXICC&) = delete;
  TVXICC& operator=(const TVXICC&) = delete;

  // A copy of Source's profile; an empty Source empties this one. nullptr
  // changes nothing.
  void Assign(const TVXICC* Source);
  void Clear() noexcept;
  bool IsValid() const noexcept { return !fRaw.empty(); }
  void LoadFromBuffer(const void* Buffer, size_t Size);
  const std::vector<uint8_t>& Raw() const noexcept { return fRaw; }

private:
  std::vector<uint8_t> fRaw;
};

}  // namespace varnexa
