#pragma once
// The common part of a layer record as older versions wrote it, for the
// kinds' tests of reading old records: the fields each version had, field
// by field. The size field is left 0 for finishOldRecord to fill in.

#include <cstdint>

#include "foundation/stream_records.h"
#include "layers/layer_types.h"
#include "platform/gui/colors.h"
#include "platform/rtl/streams.h"

namespace varnexa::testing {

struct OldCommonPart {
  int32_t Version = 9030;
  TVXLayerKind Kind = vxlkImage;
  int32_t PosX = 0, PosY = 0, Width = 0, Height = 0;
  double Rotate = 0;
  TColor BorderColor = clBlack;
  int32_t BorderWidth = 1;
};

inline void writeOldCommonPart(TStream& S, const OldCommonPart& C) {
  auto u8 = [&](uint8_t v) { S.WriteValue<uint8_t>(v); };
  auto i32 = [&](int32_t v) { S.WriteValue<int32_t>(v); };
  auto f64 = [&](double v) { S.WriteValue<double>(v); };
  const int32_t v = C.Version;
  i32(0);  // size
  i32(v);
  i32(C.Kind);
  for (int i = 0; i < 16; ++i) u8(uint8_t(i + 1));
  i32(C.Width);
  i32(C.Height);
  u8(1), u8(1), u8(1);
  i32(255);
  f64(1);
  if (v >= 8003) f64(1);
  i32(C.PosX), i32(C.PosY);
  i32(0), i32(0), i32(0), i32(0);
  u8(0), u8(0), u8(0);
  i32(0);  // user data
  i32(0);  // name
  u8(0);
  if (v >= 8003) u8(0);
  u8(0);
  f64(C.Rotate), f64(0.5), f64(0.5);
  if (v >= 9000) u8(0);
  i32(0);
  u8(0);
  i32(0);
  u8(0), u8(1);
  f64(0);
  if (v >= 7001) i32(0);
  i32(C.BorderColor), i32(C.BorderWidth), i32(clWhite), i32(clNone);
  u8(1);  // grdVertical
  for (int e = 0; e < (v >= 9010 ? 2 : 1); ++e) {
    u8(0), f64(3), i32(0), i32(0), i32(100);
    u8(0), u8(0), u8(0);
  }
}

// Writes the record's size into its first field and rewinds.
inline void finishOldRecord(TStream& S) {
  const int32_t size = int32_t(S.Size());
  S.SetPosition(0);
  S.WriteValue<int32_t>(size);
  S.SetPosition(0);
}

}  // namespace varnexa::testing
