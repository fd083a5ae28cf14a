#pragma once
// A byte store in a nameless temporary file (or in memory) that callers never address
// directly: they map a byte range as a private copy, work on it and unmap it,
// which writes the copy back when the mapping had write access.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/enumerations.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStream;

// One live mapping: the copy at Memory holds Size bytes of the store from
// Position on.
struct VARNEXA_API TVXFileBufferMapping {
  int64_t Position = 0;
  int64_t Size = 0;
  void* Memory = nullptr;
  TVXDataAccess Access;
};

// Every mapping is exactly the range asked for and an independent copy; the
// buffer imposes no granularity. Offsets and sizes are 64-bit, so the store
// may pass 4 GiB; a single mapping or copy step stays in memory and so is
// limited by what the allocator gives.
//
// One thread at a time: the owner (a bitmap, an image list) serialises use.
class VARNEXA_API TVXFileBuffer : public TObject {
public:
  TVXFileBuffer();
  ~TVXFileBuffer() override;
  TVXFileBuffer(const TVXFileBuffer&) = delete;
  TVXFileBuffer& operator=(const TVXFileBuffer&) = delete;

  // (Re)creates the store with InSize bytes: a new temporary file in the
  // settings' temporary folder when UseDisk, else a memory stream. The file
  // has no name (createNamelessTempFile): it is gone when the store is freed
  // and however the process ends, so a kill leaves no image data behind. A
  // name Descriptor + "-" + 8 hexadecimal digits + ".tmp" is drawn for either
  // store all the same, and no file bears it. A store that exists already
  // is first released (live write mappings reach the old file, which is then
  // deleted). False, raising nothing, when the store cannot be created or
  // sized (a negative size included); the buffer is then not allocated.
  [[nodiscard]] bool AllocateFile(int64_t InSize, const std::string& Descriptor, bool UseDisk);
  // Grows or truncates the store; live mappings are left alone. The buffer
  // must be allocated.
  void ReAllocateFile(int64_t NewSize);
  // Ends every mapping (with write-back), frees the store and deletes the
  // file. Nothing when not allocated.
  void DeAllocate();
  bool IsAllocated() const noexcept { return fSimFile != nullptr; }

  // A new copy of InSize bytes from InPos, filled from the store when
  // DataAccess holds vxdRead (a range past the end is read as far as the
  // store goes; the rest is as the allocator gave it: zero for 1 MiB and
  // more). nullptr when no memory can be had or the range is negative.
  [[nodiscard]] void* Map(int64_t InPos, int64_t InSize, TVXDataAccess DataAccess);
  // Ends the mapping at ptr, writing it back first when it was made with
  // vxdWrite (a write past the end extends the store). nullptr is ignored; an
  // address that is not mapped raises EListError "List index out of bounds
  // (-1)". When the write-back fails the mapping is still ended and the error
  // passes on.
  void UnMap(void* ptr);
  // Ends every live mapping, latest first: where two write mappings overlap,
  // the earlier one's bytes are the ones left in the store.
  void UnMapAll();

  // Copies a range of this store to the same range of Dest's store, in 1 MiB
  // steps, after ending every mapping of both buffers. Nothing unless both
  // are allocated.
  void CopyTo(TVXFileBuffer* Dest, int64_t InPos, int64_t InSize);
  // Copies a range of this store to Dest at its position, after ending every
  // mapping. Nothing when not allocated or InSize <= 0.
  void CopyTo(TStream* Dest, int64_t InPos, int64_t InSize);
  // Writes Size bytes into the store at DestPos. Live mappings are not
  // consulted: a write mapping of the same range unmapped later wins.
  void CopyFrom(int64_t DestPos, const void* Source, int64_t Size);

  // The name drawn by the last AllocateFile (no file bears it).
  const std::string& FileName() const noexcept { return fFileName; }
  int32_t MappedCount() const noexcept { return static_cast<int32_t>(fMapped.size()); }

private:
  std::unique_ptr<TStream> fSimFile;
  std::string fFileName;
  std::vector<TVXFileBufferMapping> fMapped;
};

}  // namespace varnexa
