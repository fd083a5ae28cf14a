// The lossless JPEG process (ITU-T T.81, SOF3) of DICOM's .57 and .70
// syntaxes: Huffman-coded differences to one of seven predictors, with an
// optional point transform and restart markers. Components are sampled 1:1.

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/dicom/dicom_lossless_jpeg_p.h"

namespace varnexa::detail::dicom {

namespace {

// Turns a lossless JPEG byte stream into 16-bit samples, interleaved by component. The decoder
// walks the marker segments, building Huffman tables and noting the frame header and restart
// interval, until a scan header arrives; the frame header and the tables it names must come first.
// The bytes after it go to a bit reader. For each sample a Huffman code gives the size of a
// difference, whose bits are read next and added to a prediction from samples already written, so
// decoding runs strictly in raster order.
struct HuffmanTable {
  bool defined = false;
  // Codes of up to 8 bits by their first 8 bits: the value and the code
  // length, length 0 for a longer code.
  std::array<uint8_t, 256> fastValue{};
  std::array<uint8_t, 256> fastLength{};
  std::array<int32_t, 18> maxCode{};
  std::array<int32_t, 17> valPtr{};
  std::array<int32_t, 17> minCode{};
  std::vector<uint8_t> values;

  // Assigns canonical codes: consecutive within a length, then doubled for the next. With two
  // codes of length 2 and one of length 3, they are 00, 01 and 100, so length 3 has minCode 4,
  // maxCode 4 and valPtr 2.
  bool build(const uint8_t* Bits, const uint8_t* Values, int32_t Count) {
    values.assign(Values, Values + Count);
    fastLength.fill(0);
    int32_t code = 0, k = 0;
    for (int32_t len = 1; len <= 16; ++len) {
      valPtr[len] = k;
      minCode[len] = code;
      for (int32_t i = 0; i < Bits[len - 1]; ++i, ++k, ++code) {
        // A short code fills each slot that begins with it: 01 takes indexes 64 to 127, so the
        // lookup works whatever bits follow.
        if (len <= 8)
          for (int32_t fill = 0; fill < 1 << (8 - len); ++fill) {
            const int32_t index = (code << (8 - len)) | fill;
            fastValue[static_cast<size_t>(index)] = Values[k];
            fastLength[static_cast<size_t>(index)] = static_cast<uint8_t>(len);
          }
      }
      // A length without codes gets -1, which no code read from the stream can be less than or
      // equal to.
      maxCode[len] = Bits[len - 1] ? code - 1 : -1;
      // A code that overflows its length is a broken table.
      if (code > (1 << len)) return false;
      code <<= 1;
    }
    maxCode[17] = 0x7FFFFFFF;
    defined = true;
    return true;
  }
};

class BitReader {
public:
  BitReader(const uint8_t* Data, size_t Size, size_t Pos) : d(Data), n(Size), p(Pos) {}

  // Ones past a marker or the end: a decode that reads them fails on its
  // own checks instead of running on.
  int32_t bit() {
    if (count == 0) {
      uint8_t byte = 0xFF;
      if (!atMarker && p < n) {
        byte = d[p];
        if (byte == 0xFF) {
          // A data byte FF is stuffed with a 00, which is skipped here while the FF itself is
          // delivered.
          if (p + 1 < n && d[p + 1] == 0) {
            p += 2;
          } else {
            // The position stays on the marker so that restart() can still find it.
            atMarker = true;
            ++overrun;
          }
        } else {
          ++p;
        }
      } else {
        ++overrun;
      }
      acc = byte;
      count = 8;
    }
    --count;
    return (acc >> count) & 1;
  }
  int32_t bits(int32_t Count) {
    int32_t v = 0;
    for (int32_t i = 0; i < Count; ++i) v = (v << 1) | bit();
    return v;
  }
  // Peeks 8 bits without consuming them.
  int32_t peek8() {
    // Saving the whole reader also restores the marker flag and overrun count, so peeking beyond
    // the last code is not held against the stream.
    const BitReader saved = *this;
    const int32_t v = bits(8);
    *this = saved;
    return v;
  }
  // Skips to and past the next RSTn marker.
  bool restart() {
    // Drops the padding bits left in the last byte before the marker.
    count = 0;
    atMarker = false;
    while (p + 1 < n && !(d[p] == 0xFF && d[p + 1] >= 0xD0 && d[p + 1] <= 0xD7)) ++p;
    if (p + 1 >= n) return false;
    p += 2;
    return true;
  }
  // Counts made-up bytes, not bits; two are tolerated and the third ends the decode.
  bool exhausted() const { return overrun > 2; }

private:
  const uint8_t* d;
  size_t n, p;
  uint32_t acc = 0;
  int32_t count = 0;
  bool atMarker = false;
  int32_t overrun = 0;
};

// Returns the decoded value, or -1 when no code matches. Codes longer than 8 bits start again from
// their first bit, since the peek consumed nothing.
int32_t decodeHuffman(BitReader& r, const HuffmanTable& t) {
  const int32_t look = r.peek8();
  if (const int32_t len = t.fastLength[static_cast<size_t>(look)]; len != 0) {
    r.bits(len);
    return t.fastValue[static_cast<size_t>(look)];
  }
  int32_t code = 0;
  for (int32_t len = 1; len <= 16; ++len) {
    code = (code << 1) | r.bit();
    if (code <= t.maxCode[len]) {
      // The offset within this length's codes, added to where its values start: code 100 in the
      // example of build() gives 2 + 4 - 4 = 2, the third value.
      const int32_t k = t.valPtr[len] + code - t.minCode[len];
      return k >= 0 && k < static_cast<int32_t>(t.values.size()) ? t.values[static_cast<size_t>(k)] : -1;
    }
  }
  return -1;
}

}  // namespace

// On failure Error holds the reason and Image may already be partly written. The returns use the
// comma operator: the message is assigned, then false is returned.
bool decodeLosslessJPEG(const std::vector<uint8_t>& Data, LosslessImage& Image, std::string& Error) {
  const uint8_t* d = Data.data();
  const size_t n = Data.size();
  if (n < 32) return Error = "the lossless JPEG frame is too short", false;
  if (d[0] != 0xFF || d[1] != 0xD8) return Error = "the lossless JPEG frame has no start of image", false;
  std::array<HuffmanTable, 4> tables;
  int32_t precision = 0, components = 0, restartInterval = 0;
  std::array<int32_t, 4> componentIds{}, tableOf{};
  size_t p = 2;
  for (;;) {
    while (p < n && d[p] != 0xFF) ++p;
    while (p < n && d[p] == 0xFF) ++p;
    if (p + 2 >= n) return Error = "the lossless JPEG frame has no scan", false;
    const uint8_t marker = d[p++];
    // The length counts its own two bytes, so p + length is the end of the segment.
    const size_t length = static_cast<size_t>(d[p] << 8 | d[p + 1]);
    if (length < 2 || p + length > n) return Error = "a lossless JPEG marker runs past the frame", false;
    const uint8_t* s = d + p + 2;
    const size_t len = length - 2;
    if (marker == 0xC4) {
      // One segment may carry several tables, each an id byte, 16 counts and then the values.
      for (size_t q = 0; q + 17 <= len;) {
        const int32_t id = s[q] & 15;
        int32_t count = 0;
        for (int32_t i = 1; i <= 16; ++i) count += s[q + static_cast<size_t>(i)];
        if (id > 3 || q + 17 + static_cast<size_t>(count) > len || count > 256 ||
            !tables[static_cast<size_t>(id)].build(s + q + 1, s + q + 17, count))
          return Error = "a lossless JPEG Huffman table is broken", false;
        q += 17 + static_cast<size_t>(count);
      }
    } else if (marker == 0xC3) {
      if (len < 6) return Error = "the lossless JPEG frame header is cut short", false;
      precision = s[0];
      Image.height = s[1] << 8 | s[2];
      Image.width = s[3] << 8 | s[4];
      components = s[5];
      if (precision < 2 || precision > 16 || components < 1 || components > 4 || len < 6 + 3 * size_t(components))
        return Error = "the lossless JPEG frame header is not supported", false;
      for (int32_t c = 0; c < components; ++c) {
        componentIds[static_cast<size_t>(c)] = s[6 + 3 * c];
        if (s[7 + 3 * c] != 0x11) return Error = "subsampled lossless JPEG components are not supported", false;
      }
    } else if ((marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) {
      return Error = "the JPEG frame is not lossless", false;
    } else if (marker == 0xDD) {
      if (len >= 2) restartInterval = s[0] << 8 | s[1];
    } else if (marker == 0xDA) {
      // Accepted precisions start at 2, so 0 means no frame header has been seen.
      if (precision == 0) return Error = "the lossless JPEG scan comes before its frame header", false;
      const int32_t ns = len > 0 ? s[0] : 0;
      if (ns != components || len < 1 + 2 * size_t(ns) + 3)
        return Error = "only single-scan lossless JPEG frames are supported", false;
      for (int32_t i = 0; i < ns; ++i) {
        int32_t c = 0;
        while (c < components && componentIds[static_cast<size_t>(c)] != s[1 + 2 * i]) ++c;
        if (c == components) return Error = "the lossless JPEG scan names an unknown component", false;
        // Indexed by the component's place in the frame header, not by its id.
        tableOf[static_cast<size_t>(c)] = s[2 + 2 * i] >> 4;
        if (tableOf[static_cast<size_t>(c)] > 3 || !tables[static_cast<size_t>(tableOf[static_cast<size_t>(c)])].defined)
          return Error = "the lossless JPEG scan uses an undefined Huffman table", false;
      }
      const int32_t predictor = s[1 + 2 * ns];
      const int32_t pointTransform = s[3 + 2 * ns] & 15;
      if (predictor < 1 || predictor > 7 || pointTransform >= precision)
        return Error = "lossless JPEG predictor " + std::to_string(predictor) + " is not supported", false;
      p += length;
      Image.precision = precision;
      Image.components = components;
      if (Image.width <= 0 || Image.height <= 0) return Error = "the lossless JPEG frame has no pixels", false;
      // The caller has weighed the size against the pack's limits.
      const size_t count = size_t(Image.width) * size_t(Image.height) * size_t(components);
      Image.samples.assign(count, 0);
      BitReader r(d, n, p);
      const int32_t w = Image.width, nc = components;
      // Half the range left after the point transform: 12 bits with a transform of 2 give 512.
      const int32_t initial = 1 << (precision - pointTransform - 1);
      int32_t untilRestart = restartInterval;
      // The first line of the scan and of each restart interval predicts
      // from the left only, its first sample from the initial value.
      int32_t firstLineRow = 0, firstLineX = 0;
      for (int32_t y = 0; y < Image.height; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          // Tested before a pixel is decoded, so no marker is demanded after the last one.
          if (restartInterval > 0 && untilRestart == 0) {
            if (!r.restart()) return Error = "a lossless JPEG restart marker is missing", false;
            untilRestart = restartInterval;
            firstLineRow = y;
            firstLineX = x;
          }
          for (int32_t c = 0; c < nc; ++c) {
            const int32_t ssss = decodeHuffman(r, tables[static_cast<size_t>(tableOf[static_cast<size_t>(c)])]);
            if (ssss < 0 || ssss > 16 || r.exhausted()) return Error = "the lossless JPEG data are broken", false;
            int32_t diff = 0;
            if (ssss == 16) {
              // This size has no extra bits. The sum is cut to 16 bits below, where adding or
              // subtracting 32768 gives the same result.
              diff = 32768;
            } else if (ssss > 0) {
              diff = r.bits(ssss);
              // A leading 0 bit marks a negative difference: for size 3, 101 is 5 while 010 is 2 -
              // 7 = -5.
              if (diff < 1 << (ssss - 1)) diff -= (1 << ssss) - 1;
            }
            uint16_t* at = Image.samples.data() + (size_t(y) * w + x) * nc + c;
            // Reads the same component dx pixels left and dy rows up. With 4 pixels a row and 3
            // components, val(1, 1) lies 15 entries back.
            const auto val = [&](int32_t dx, int32_t dy) {
              return int32_t{*(at - (std::ptrdiff_t(dy) * w + dx) * nc)};
            };
            int32_t pred = 0;
            if (y == firstLineRow) pred = x == firstLineX ? initial : val(1, 0);
            else if (x == 0) pred = val(0, 1);
            else {
              const int32_t ra = val(1, 0), rb = val(0, 1), rc = val(1, 1);
              // With left 100, above 104 and above-left 98, predictors 4 to 7 give 106, 103, 105
              // and 102.
              switch (predictor) {
                case 1: pred = ra; break;
                case 2: pred = rb; break;
                case 3: pred = rc; break;
                case 4: pred = ra + rb - rc; break;
                case 5: pred = ra + ((rb - rc) >> 1); break;
                case 6: pred = rb + ((ra - rc) >> 1); break;
                default: pred = (ra + rb) >> 1; break;
              }
            }
            *at = static_cast<uint16_t>((pred + diff) & 0xFFFF);
          }
          // The interval counts pixels, not samples, as one pixel holds one sample of each
          // component.
          if (restartInterval > 0) --untilRestart;
        }
      }
      // Scaling waits until the end because predictions work on the reduced samples; shifting
      // earlier would corrupt later ones.
      if (pointTransform > 0)
        for (uint16_t& v : Image.samples) v = static_cast<uint16_t>(v << pointTransform);
      return true;
    }
    p += length;
  }
}

}  // namespace varnexa::detail::dicom
