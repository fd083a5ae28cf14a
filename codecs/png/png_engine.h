#pragma once
// The PNG engines: one abstract reader and one abstract writer shaped like
// the libpng call sequence (one operation per library call), served by the
// linked libpng (TVXNativePngR, TVXNativePngW) or by the optional codec
// library (TVXLibPngR, TVXLibPngW). The codec picks one per call from the
// global ActivePNGEngine and drives it as a libpng client would.
//
// Errors. libpng reports a fatal error by a jump that must never cross a C++
// frame. Every operation that enters the library arms its own jump target;
// the library's error goes first to the caller's error function (with its
// message), then back to that target, and the operation raises EAbort (the
// silent abort). A read or write function that cannot serve its count makes
// the operation raise EAbort the same way, without calling the error
// function. Warnings go to the warning function and change nothing.
//
// After an operation raised, the operations that enter the library raise
// EAbort again; destroy, and creating anew, are what is left to do.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/png/png_codec.h"
#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

// Colour types and methods of the PNG header.
inline constexpr int32_t kPngColorTypeGray = 0;
inline constexpr int32_t kPngColorTypeRGB = 2;
inline constexpr int32_t kPngColorTypePalette = 3;
inline constexpr int32_t kPngColorTypeGrayAlpha = 4;
inline constexpr int32_t kPngColorTypeRGBAlpha = 6;
inline constexpr int32_t kPngInterlaceNone = 0;
inline constexpr int32_t kPngInterlaceAdam7 = 1;
inline constexpr int32_t kPngCompressionTypeBase = 0;
inline constexpr int32_t kPngFilterTypeBase = 0;
inline constexpr int32_t kPngResolutionMeter = 1;
// Row filter masks for setFilter.
inline constexpr int32_t kPngFilterNone = 0x08;
inline constexpr int32_t kPngFilterSub = 0x10;
inline constexpr int32_t kPngFilterUp = 0x20;
inline constexpr int32_t kPngFilterAvg = 0x40;
inline constexpr int32_t kPngFilterPaeth = 0x80;
inline constexpr int32_t kPngAllFilters = 0xF8;

// The error record the codec hands to an engine as its error pointer: the
// caller's abort flag and whether the last error was extra compressed data
// after the image (which the reader tolerates).
struct VARNEXA_API PngErrorRecord {
  pboolean Aborting = nullptr;
  bool ExtraData = false;
};

// Called with the error pointer and the library's message.
using PngErrorFunc = void (*)(void* errorPtr, const char* message) noexcept;
// Reads exactly count bytes into data; false when it cannot.
using PngReadFunc = bool (*)(void* ioPtr, uint8_t* data, size_t count) noexcept;
// Writes count bytes; false when the stream took fewer.
using PngWriteFunc = bool (*)(void* ioPtr, const uint8_t* data, size_t count) noexcept;
using PngFlushFunc = void (*)(void* ioPtr) noexcept;

// One text chunk, keyword and text in UTF-8. The reader converts Latin-1
// chunks (tEXt, zTXt); the writer stores a text as tEXt when its keyword and
// text can be written in Latin-1, else as iTXt.
struct VARNEXA_API PngText {
  std::string Key;
  std::string Text;
};

// The required-library text of the library engines, with its version filled
// in.
std::string pngRequiredLibraryText();

class VARNEXA_API TVXGenericPngR : public TObject {
public:
  virtual void Decomp_destroy() = 0;
  // False when the library's structures cannot be made (nothing is left).
  virtual bool Decomp_create(void* errorPtr, PngErrorFunc errorFunc, PngErrorFunc warnFunc) = 0;
  virtual void Decomp_setReadFunction(void* ioPtr, PngReadFunc readDataFunction) = 0;
  virtual void Decomp_readInfo() = 0;
  virtual void Decomp_getIHDR(uint32_t& width, uint32_t& height, int32_t& bitDepth, int32_t& colorType,
                              int32_t& interlaceType, int32_t& compressionType, int32_t& filterType) = 0;
  // The number of text chunks read so far; the text cursor on the first.
  virtual int32_t Decomp_getText() = 0;
  // The file's background (bKGD) in 8 bits per channel, or defaultValue.
  virtual TRGB Decomp_getBackground(const TRGB& defaultValue) = 0;
  virtual void Decomp_setExpand() = 0;
  virtual void Decomp_setStrip16() = 0;
  virtual void Decomp_setPacking() = 0;
  virtual void Decomp_setGrayToRGB() = 0;
  virtual void Decomp_setBGR() = 0;
  virtual void Decomp_setSwap() = 0;
  virtual void Decomp_setTRNStoAlpha() = 0;
  // Returns the number of passes.
  virtual int32_t Decomp_setInterlaceHandling() = 0;
  virtual void Decomp_readUpdateInfo() = 0;
  // 0 when the file states none in pixels per metre.
  virtual uint32_t Decomp_getXPixelsPerMeter() = 0;
  virtual uint32_t Decomp_getYPixelsPerMeter() = 0;
  // The palette's entry count; the palette cursor on the first entry.
  virtual void Decomp_getPalette(int32_t& numPalette) = 0;
  // The entry under the palette cursor (black past the end).
  virtual TRGB getPalette() = 0;
  virtual void getPaletteNext() = 0;
  virtual int32_t Decomp_getInterlaceType() = 0;
  // Channels of the transformed rows (after Decomp_readUpdateInfo).
  virtual int32_t Decomp_getChannels() = 0;
  // Bytes of one transformed row (after Decomp_readUpdateInfo).
  virtual size_t Decomp_getRowBytes() = 0;
  // Reads numRows rows (row pointers in row; displayRow may be nullptr).
  // An error is raised unless errorInfo tells it was extra compressed data
  // after the image: then the rows stay as read and the engine reads no
  // more.
  virtual void Decomp_readRows(uint8_t** row, uint8_t** displayRow, uint32_t numRows,
                               PngErrorRecord* errorInfo) = 0;
  virtual void Decomp_readEnd() = 0;
  // The palette transparency: numTrans entries at trans (nullptr, 0: none).
  virtual void Decomp_getTRNS(const uint8_t*& trans, int32_t& numTrans) = 0;
  // 0 when numToCheck bytes of sig from start match the PNG signature.
  virtual int32_t sigCmp(const uint8_t* sig, size_t start, size_t numToCheck) = 0;
  // The text cursor.
  virtual std::string getTextKey() = 0;
  virtual std::string getTextText() = 0;
  virtual void getTextNext() = 0;
};

class VARNEXA_API TVXGenericPngW : public TObject {
public:
  virtual void Comp_destroy() = 0;
  // False when the library's structures cannot be made (nothing is left).
  virtual bool Comp_create(void* errorPtr, PngErrorFunc errorFunc, PngErrorFunc warnFunc) = 0;
  virtual void Comp_setWriteFunc(void* ioPtr, PngWriteFunc writeFunc, PngFlushFunc flushFunc) = 0;
  virtual void setPalette(const TRGB* inPalette, int32_t numPalette) = 0;
  virtual void setTRNS(const uint8_t* trans, int32_t numTrans) = 0;
  virtual void setIHDR(uint32_t width, uint32_t height, int32_t bitDepth, int32_t colorType, int32_t interlaceType,
                       int32_t compressionType, int32_t filterType) = 0;
  virtual void setPHYS(uint32_t x, uint32_t y, int32_t unitType) = 0;
  virtual void setFilter(int32_t method, int32_t filters) = 0;
  // The background in the header's colour type: the nearest palette entry,
  // the grey level, or the colour at the header's bit depth. Call after
  // setIHDR and setPalette.
  virtual void setBackground(const TRGB& color) = 0;
  virtual void setCompressionLevel(int32_t level) = 0;
  virtual void setBGR() = 0;
  virtual void Comp_writeInfo() = 0;
  // Returns the number of passes.
  virtual int32_t Comp_setInterlaceHandling() = 0;
  virtual void Comp_writeRows(uint8_t** rows, uint32_t numRows) = 0;
  virtual void Comp_writeEnd() = 0;
  // Texts with an empty keyword, or one the format cannot hold, are left out.
  virtual void Comp_setText(const std::vector<PngText>& text) = 0;
};

// The engines over the linked libpng.
class VARNEXA_API TVXNativePngR : public TVXGenericPngR {
public:
  TVXNativePngR();
  ~TVXNativePngR() override;
  TVXNativePngR(const TVXNativePngR&) = delete;
  TVXNativePngR& operator=(const TVXNativePngR&) = delete;

  void Decomp_destroy() override;
  bool Decomp_create(void* errorPtr, PngErrorFunc errorFunc, PngErrorFunc warnFunc) override;
  void Decomp_setReadFunction(void* ioPtr, PngReadFunc readDataFunction) override;
  void Decomp_readInfo() override;
  void Decomp_getIHDR(uint32_t& width, uint32_t& height, int32_t& bitDepth, int32_t& colorType,
                      int32_t& interlaceType, int32_t& compressionType, int32_t& filterType) override;
  int32_t Decomp_getText() override;
  TRGB Decomp_getBackground(const TRGB& defaultValue) override;
  void Decomp_setExpand() override;
  void Decomp_setStrip16() override;
  void Decomp_setPacking() override;
  void Decomp_setGrayToRGB() override;
  void Decomp_setBGR() override;
  void Decomp_setSwap() override;
  void Decomp_setTRNStoAlpha() override;
  int32_t Decomp_setInterlaceHandling() override;
  void Decomp_readUpdateInfo() override;
  uint32_t Decomp_getXPixelsPerMeter() override;
  uint32_t Decomp_getYPixelsPerMeter() override;
  void Decomp_getPalette(int32_t& numPalette) override;
  TRGB getPalette() override;
  void getPaletteNext() override;
  int32_t Decomp_getInterlaceType() override;
  int32_t Decomp_getChannels() override;
  size_t Decomp_getRowBytes() override;
  void Decomp_readRows(uint8_t** row, uint8_t** displayRow, uint32_t numRows,
                       PngErrorRecord* errorInfo) override;
  void Decomp_readEnd() override;
  void Decomp_getTRNS(const uint8_t*& trans, int32_t& numTrans) override;
  int32_t sigCmp(const uint8_t* sig, size_t start, size_t numToCheck) override;
  std::string getTextKey() override;
  std::string getTextText() override;
  void getTextNext() override;

  struct Impl;

private:
  std::unique_ptr<Impl> fImpl;
};

class VARNEXA_API TVXNativePngW : public TVXGenericPngW {
public:
  TVXNativePngW();
  ~TVXNativePngW() override;
  TVXNativePngW(const TVXNativePngW&) = delete;
  TVXNativePngW& operator=(const TVXNativePngW&) = delete;

  void Comp_destroy() override;
  bool Comp_create(void* errorPtr, PngErrorFunc errorFunc, PngErrorFunc warnFunc) override;
  void Comp_setWriteFunc(void* ioPtr, PngWriteFunc writeFunc, PngFlushFunc flushFunc) override;
  void setPalette(const TRGB* inPalette, int32_t numPalette) override;
  void setTRNS(const uint8_t* trans, int32_t numTrans) override;
  void setIHDR(uint32_t width, uint32_t height, int32_t bitDepth, int32_t colorType, int32_t interlaceType,
               int32_t compressionType, int32_t filterType) override;
  void setPHYS(uint32_t x, uint32_t y, int32_t unitType) override;
  void setFilter(int32_t method, int32_t filters) override;
  void setBackground(const TRGB& color) override;
  void setCompressionLevel(int32_t level) override;
  void setBGR() override;
  void Comp_writeInfo() override;
  int32_t Comp_setInterlaceHandling() override;
  void Comp_writeRows(uint8_t** rows, uint32_t numRows) override;
  void Comp_writeEnd() override;
  void Comp_setText(const std::vector<PngText>& text) override;

  struct Impl;

private:
  std::unique_ptr<Impl> fImpl;
};

// The engines of the optional codec library. The library is never present on
// this platform: the creating operations raise EVXPNGException with the
// required-library text; the others do nothing and answer 0 (the signature
// test alone compares the bytes itself, as it needs no library).
class VARNEXA_API TVXLibPngR : public TVXGenericPngR {
public:
  void Decomp_destroy() override {}
  bool Decomp_create(void* errorPtr, PngErrorFunc errorFunc, PngErrorFunc warnFunc) override;
  void Decomp_setReadFunction(void*, PngReadFunc) override {}
  void Decomp_readInfo() override {}
  void Decomp_getIHDR(uint32_t& width, uint32_t& height, int32_t& bitDepth, int32_t& colorType,
                      int32_t& interlaceType, int32_t& compressionType, int32_t& filterType) override;
  int32_t Decomp_getText() override { return 0; }
  TRGB Decomp_getBackground(const TRGB& defaultValue) override { return defaultValue; }
  void Decomp_setExpand() override {}
  void Decomp_setStrip16() override {}
  void Decomp_setPacking() override {}
  void Decomp_setGrayToRGB() override {}
  void Decomp_setBGR() override {}
  void Decomp_setSwap() override {}
  void Decomp_setTRNStoAlpha() override {}
  int32_t Decomp_setInterlaceHandling() override { return 1; }
  void Decomp_readUpdateInfo() override {}
  uint32_t Decomp_getXPixelsPerMeter() override { return 0; }
  uint32_t Decomp_getYPixelsPerMeter() override { return 0; }
  void Decomp_getPalette(int32_t& numPalette) override { numPalette = 0; }
  TRGB getPalette() override { return TRGB{}; }
  void getPaletteNext() override {}
  int32_t Decomp_getInterlaceType() override { return 0; }
  int32_t Decomp_getChannels() override { return 0; }
  size_t Decomp_getRowBytes() override { return 0; }
  void Decomp_readRows(uint8_t**, uint8_t**, uint32_t, PngErrorRecord*) override {}
  void Decomp_readEnd() override {}
  void Decomp_getTRNS(const uint8_t*& trans, int32_t& numTrans) override {
    trans = nullptr;
    numTrans = 0;
  }
  int32_t sigCmp(const uint8_t* sig, size_t start, size_t numToCheck) override;
  std::string getTextKey() override { return {}; }
  std::string getTextText() override { return {}; }
  void getTextNext() override {}
};

class VARNEXA_API TVXLibPngW : public TVXGenericPngW {
public:
  void Comp_destroy() override {}
  bool Comp_create(void* errorPtr, PngErrorFunc errorFunc, PngErrorFunc warnFunc) override;
  void Comp_setWriteFunc(void*, PngWriteFunc, PngFlushFunc) override {}
  void setPalette(const TRGB*, int32_t) override {}
  void setTRNS(const uint8_t*, int32_t) override {}
  void setIHDR(uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void setPHYS(uint32_t, uint32_t, int32_t) override {}
  void setFilter(int32_t, int32_t) override {}
  void setBackground(const TRGB&) override {}
  void setCompressionLevel(int32_t) override {}
  void setBGR() override {}
  void Comp_writeInfo() override {}
  int32_t Comp_setInterlaceHandling() override { return 1; }
  void Comp_writeRows(uint8_t**, uint32_t) override {}
  void Comp_writeEnd() override {}
  void Comp_setText(const std::vector<PngText>&) override {}
};

// The engines for ActivePNGEngine: vxenNative (and the system component,
// which this platform does not have) the native ones, every other value the
// library ones.
std::unique_ptr<TVXGenericPngR> createPngReadEngine();
std::unique_ptr<TVXGenericPngW> createPngWriteEngine();

}  // namespace varnexa
