#pragma once
// Small metafiles laid out by hand, record by record, for the tests of the
// metafile player: a WMF writer (placeable or plain), an EMF writer at 96
// pixels per inch, and EMF+ records packed into EMF comments.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "tests/support/bytes.h"

namespace varnexa::testing {

inline uint32_t floatBits(float F) {
  uint32_t bits;
  std::memcpy(&bits, &F, 4);
  return bits;
}

inline void appendFloat(Bytes& B, float F) { appendLE32(B, floatBits(F)); }

// WMF records; parameters are 16-bit words in the order the file stores
// them.
class WmfWriter {
public:
  // A placeable file with a bounding box in units of 1/Inch inch.
  static WmfWriter placeable(int16_t Left, int16_t Top, int16_t Right, int16_t Bottom, uint16_t Inch = 96) {
    WmfWriter w;
    w.fPlaceable = true;
    appendLE32(w.fBytes, 0x9AC6CDD7);
    appendLE16(w.fBytes, 0);
    for (int16_t v : {Left, Top, Right, Bottom}) appendLE16(w.fBytes, uint16_t(v));
    appendLE16(w.fBytes, Inch);
    appendLE32(w.fBytes, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= readLE16(w.fBytes, i);
    appendLE16(w.fBytes, sum);
    w.header();
    return w;
  }
  static WmfWriter plain() {
    WmfWriter w;
    w.header();
    return w;
  }

  WmfWriter& words(uint16_t Function, std::initializer_list<int32_t> Params) {
    Bytes p;
    for (int32_t v : Params) appendLE16(p, uint16_t(v));
    return bytes(Function, p);
  }
  WmfWriter& bytes(uint16_t Function, Bytes Params) {
    if (Params.size() % 2) Params.push_back(0);
    const uint32_t words = uint32_t(3 + Params.size() / 2);
    fLargest = std::max(fLargest, words);
    appendLE32(fBytes, words);
    appendLE16(fBytes, Function);
    fBytes.insert(fBytes.end(), Params.begin(), Params.end());
    return *this;
  }
  // Declared object-table size.
  WmfWriter& objects(uint16_t Count) {
    fObjects = Count;
    return *this;
  }

  Bytes finish() {
    Bytes out = fBytes;
    appendLE32(out, 3);
    appendLE16(out, 0);
    const size_t h = fPlaceable ? 22 : 0;
    putLE32(out, h + 6, uint32_t((out.size() - h) / 2));
    putLE16(out, h + 10, fObjects);
    putLE32(out, h + 12, std::max<uint32_t>(fLargest, 3));
    return out;
  }

private:
  void header() {
    appendLE16(fBytes, 1);       // in memory
    appendLE16(fBytes, 9);       // header words
    appendLE16(fBytes, 0x0300);  // version
    appendLE32(fBytes, 0);       // size in words, set by finish
    appendLE16(fBytes, 0);       // objects
    appendLE32(fBytes, 0);       // largest record
    appendLE16(fBytes, 0);
  }
  Bytes fBytes;
  bool fPlaceable = false;
  uint16_t fObjects = 16;
  uint32_t fLargest = 0;
};

// EMF records on a reference device of 960 x 960 pixels over 254 x 254 mm
// (96 pixels per inch), so a frame of N pixels is N x 2540 / 96 hundredths
// of a millimetre.
class EmfWriter {
public:
  EmfWriter(int32_t WidthPx, int32_t HeightPx, uint16_t Handles = 16) : fHandles(Handles) {
    appendLE32(fBytes, 1);
    appendLE32(fBytes, 88);
    for (int32_t v : {0, 0, WidthPx - 1, HeightPx - 1}) appendLE32(fBytes, uint32_t(v));
    for (int32_t v : {0, 0, WidthPx * 2540 / 96, HeightPx * 2540 / 96}) appendLE32(fBytes, uint32_t(v));
    appendLE32(fBytes, 0x464D4520);
    appendLE32(fBytes, 0x10000);
    appendLE32(fBytes, 0);  // bytes
    appendLE32(fBytes, 0);  // records
    appendLE16(fBytes, Handles);
    appendLE16(fBytes, 0);
    appendLE32(fBytes, 0);
    appendLE32(fBytes, 0);
    appendLE32(fBytes, 0);
    for (int32_t v : {960, 960, 254, 254}) appendLE32(fBytes, uint32_t(v));
    fRecords = 1;
  }

  EmfWriter& ints(uint32_t Type, std::initializer_list<int32_t> Fields) {
    Bytes p;
    for (int32_t v : Fields) appendLE32(p, uint32_t(v));
    return bytes(Type, p);
  }
  EmfWriter& bytes(uint32_t Type, Bytes Payload) {
    while (Payload.size() % 4) Payload.push_back(0);
    appendLE32(fBytes, Type);
    appendLE32(fBytes, uint32_t(8 + Payload.size()));
    fBytes.insert(fBytes.end(), Payload.begin(), Payload.end());
    ++fRecords;
    return *this;
  }
  // EMF+ records (each from plusRecord) in one comment record.
  EmfWriter& plus(const Bytes& Records) {
    Bytes p;
    appendLE32(p, uint32_t(4 + Records.size()));
    appendLE32(p, 0x2B464D45);
    p.insert(p.end(), Records.begin(), Records.end());
    return bytes(70, p);
  }

  Bytes finish() {
    Bytes out = fBytes;
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) appendLE32(out, v);
    putLE32(out, 48, uint32_t(out.size()));
    putLE32(out, 52, fRecords + 1);
    return out;
  }

private:
  Bytes fBytes;
  uint32_t fRecords = 0;
  uint16_t fHandles;
};

// One EMF+ record: type, flags, size, data size, data (padded to 4).
inline Bytes plusRecord(uint16_t Type, uint16_t Flags, Bytes Data) {
  while (Data.size() % 4) Data.push_back(0);
  Bytes r;
  appendLE16(r, Type);
  appendLE16(r, Flags);
  appendLE32(r, uint32_t(12 + Data.size()));
  appendLE32(r, uint32_t(Data.size()));
  r.insert(r.end(), Data.begin(), Data.end());
  return r;
}

// The EMF+ header record; Dual marks a file whose GDI records draw the same.
inline Bytes plusHeader(bool Dual) {
  Bytes d;
  appendLE32(d, 0xDBC01002);
  appendLE32(d, 1);   // made on a video display
  appendLE32(d, 96);  // dpi
  appendLE32(d, 96);
  return plusRecord(0x4001, Dual ? 1 : 0, d);
}

inline Bytes concat(std::initializer_list<Bytes> Parts) {
  Bytes out;
  for (const Bytes& p : Parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A BITMAPINFOHEADER and pixel rows (already padded) of a DIB.
inline Bytes dibHeader(int32_t Width, int32_t Height, uint16_t Bits, uint32_t Colours = 0) {
  Bytes b;
  appendLE32(b, 40);
  appendLE32(b, uint32_t(Width));
  appendLE32(b, uint32_t(Height));
  appendLE16(b, 1);
  appendLE16(b, Bits);
  appendLE32(b, 0);
  appendLE32(b, 0);
  appendLE32(b, 0);
  appendLE32(b, 0);
  appendLE32(b, Colours);
  appendLE32(b, 0);
  return b;
}

}  // namespace varnexa::testing
