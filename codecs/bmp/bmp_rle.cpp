// The BMP run-length codes (RLE8 and RLE4) and the progress steps of the
// codec.
//
// Codes, two bytes each: (n > 0, c) n pixels of c (RLE4: the high and the low
// nibble of c in turn); (0, 0) end of row; (0, 1) end of bitmap; (0, 2)
// followed by dx, dy: move dx pixels right and dy rows on; (0, n >= 3) n
// literal pixels (RLE4: nibbles, high first) padded to an even byte count.

#include <algorithm>

#include "codecs/bmp/bmp_format_p.h"

namespace varnexa::detail {

namespace {

// The output position of the decoder: row y in file order, column x held at
// the row's width once pixels run past it.
class RleRows {
public:
  RleRows(int32_t Width, int32_t Height, const BmpRleRowHandler& RowDone)
      : fRow(static_cast<size_t>(std::max(Width, 0)), 0), fHeight(Height), fRowDone(RowDone) {}

  bool allRowsDone() const noexcept { return fY >= fHeight; }

  void put(uint8_t Index) noexcept {
    if (fX < fRow.size()) fRow[fX++] = Index;
  }
  void skip(size_t Count) noexcept { fX = std::min(fX + Count, fRow.size()); }
  void startOfRow() noexcept { fX = 0; }

  // Hands the current row on and starts the next one at the same column;
  // false when the handler stops.
  bool nextRow() {
    if (!fRowDone(fY, fRow.data())) return false;
    std::fill(fRow.begin(), fRow.end(), 0);
    ++fY;
    return true;
  }

  // Hands on the current row and the blank rows left.
  BmpRleEnd finish(BmpRleEnd End) {
    while (!allRowsDone())
      if (!nextRow()) return BmpRleEnd::Stopped;
    return End;
  }

private:
  std::vector<uint8_t> fRow;
  size_t fX = 0;
  int32_t fY = 0;
  int32_t fHeight;
  const BmpRleRowHandler& fRowDone;
};

// Literal chunks of up to 255 pixels: one or two pixels as encoded runs,
// longer chunks in absolute mode padded to an even byte count.
void flushLiteral(const uint8_t* Indices, int32_t Count, bool Rle4, std::vector<uint8_t>& Out) {
  while (Count > 0) {
    const int32_t n = std::min(Count, 255);
    if (n == 1) {
      Out.push_back(1);
      Out.push_back(Rle4 ? static_cast<uint8_t>(Indices[0] << 4) : Indices[0]);
    } else if (n == 2 && Rle4) {
      Out.push_back(2);
      Out.push_back(static_cast<uint8_t>((Indices[0] << 4) | (Indices[1] & 0x0F)));
    } else if (n == 2) {
      Out.insert(Out.end(), {1, Indices[0], 1, Indices[1]});
    } else {
      Out.push_back(0);
      Out.push_back(static_cast<uint8_t>(n));
      size_t bytes = 0;
      if (Rle4) {
        for (int32_t i = 0; i < n; i += 2, ++bytes)
          Out.push_back(static_cast<uint8_t>((Indices[i] << 4) | (i + 1 < n ? Indices[i + 1] & 0x0F : 0)));
      } else {
        Out.insert(Out.end(), Indices, Indices + n);
        bytes = static_cast<size_t>(n);
      }
      if (bytes & 1) Out.push_back(0);
    }
    Indices += n;
    Count -= n;
  }
}

}  // namespace

BmpRleEnd decodeBmpRle(const uint8_t* Data, size_t Size, int32_t Width, int32_t Height, bool Rle4,
                        const BmpRleRowHandler& RowDone) {
  RleRows rows(Width, Height, RowDone);
  if (rows.allRowsDone()) return BmpRleEnd::Complete;
  size_t pos = 0;
  for (;;) {
    if (Size - pos < 2) return rows.finish(BmpRleEnd::DataEnded);
    const uint8_t count = Data[pos];
    const uint8_t code = Data[pos + 1];
    pos += 2;
    if (count > 0) {
      for (uint32_t i = 0; i < count; ++i)
        rows.put(Rle4 ? static_cast<uint8_t>((i & 1) ? code & 0x0F : code >> 4) : code);
      continue;
    }
    switch (code) {
      case 0:
        if (!rows.nextRow()) return BmpRleEnd::Stopped;
        rows.startOfRow();
        if (rows.allRowsDone()) return BmpRleEnd::Complete;
        break;
      case 1:
        return rows.finish(BmpRleEnd::Complete);
      case 2: {
        if (Size - pos < 2) return rows.finish(BmpRleEnd::DataEnded);
        const uint8_t dx = Data[pos];
        const uint8_t dy = Data[pos + 1];
        pos += 2;
        rows.skip(dx);
        for (uint32_t i = 0; i < dy; ++i) {
          if (!rows.nextRow()) return BmpRleEnd::Stopped;
          // A delta below the last row ends the image.
          if (rows.allRowsDone()) return BmpRleEnd::Complete;
        }
        break;
      }
      default: {
        const size_t bytes = Rle4 ? (code + 1u) / 2u : code;
        const size_t present = std::min(bytes, Size - pos);
        const uint8_t* literal = Data + pos;
        if (Rle4) {
          for (size_t i = 0; i < code && i / 2 < present; ++i)
            rows.put(static_cast<uint8_t>((i & 1) ? literal[i / 2] & 0x0F : literal[i / 2] >> 4));
        } else {
          for (size_t i = 0; i < present; ++i) rows.put(literal[i]);
        }
        pos += present;
        if (present < bytes) return rows.finish(BmpRleEnd::DataEnded);
        if ((bytes & 1) && pos < Size) ++pos;
        break;
      }
    }
  }
}

void encodeBmpRleRow(const uint8_t* Indices, int32_t Width, bool Rle4, std::vector<uint8_t>& Out) {
  int32_t literalStart = 0;
  int32_t x = 0;
  while (x < Width) {
    if (x + 1 < Width && Indices[x + 1] == Indices[x]) {
      flushLiteral(Indices + literalStart, x - literalStart, Rle4, Out);
      const uint8_t c = Indices[x];
      int32_t run = 1;
      while (x + run < Width && run < 255 && Indices[x + run] == c) ++run;
      Out.push_back(static_cast<uint8_t>(run));
      Out.push_back(Rle4 ? static_cast<uint8_t>(((c & 0x0F) << 4) | (c & 0x0F)) : c);
      x += run;
      literalStart = x;
    } else {
      ++x;
      if (x - literalStart >= 255) {
        flushLiteral(Indices + literalStart, x - literalStart, Rle4, Out);
        literalStart = x;
      }
    }
  }
  flushLiteral(Indices + literalStart, Width - literalStart, Rle4, Out);
  Out.push_back(0);
  Out.push_back(0);
}

}  // namespace varnexa::detail
