#pragma once
// A growable byte buffer that reserves in blocks. The LZW codec collects its
// output in one.

#include <cstdint>
#include <memory>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStream;

class VARNEXA_API TVXByteArray : public TObject {
public:
  // A negative block size is taken as 0 (every growth then reserves exactly
  // the new size).
  explicit TVXByteArray(int32_t InitBlockSize);
  ~TVXByteArray() override;
  TVXByteArray(const TVXByteArray&) = delete;
  TVXByteArray& operator=(const TVXByteArray&) = delete;

  // Frees the buffer and reserves one fresh block.
  void Clear();
  void AddByte(uint8_t v);
  // Appends up to Count bytes read from Stream's position; the count read.
  int32_t AppendFromStream(TStream* Stream, int32_t Count);

  int32_t Size() const noexcept { return fSize; }
  // Growing past the reserve reserves Value + BlockSize bytes; shrinking
  // more than a block below the reserve gives the surplus back. The first
  // min(old, new) bytes are kept; new bytes are zero. EVXException
  // "Invalid byte array size (%d)" when negative.
  void SetSize(int32_t Value);
  int32_t BlockSize() const noexcept { return fBlockSize; }
  void SetBlockSize(int32_t Value) noexcept { fBlockSize = Value < 0 ? 0 : Value; }
  // Bytes reserved in Data.
  int32_t Reserved() const noexcept { return fRSize; }

  // The buffer: Size bytes in use, valid until the size next changes.
  uint8_t* Data = nullptr;

private:
  void reserve(int64_t bytes, int32_t keep);

  int32_t fSize = 0;
  int32_t fRSize = 0;
  int32_t fBlockSize = 0;
  std::unique_ptr<uint8_t[]> fBuffer;
};

}  // namespace varnexa
