#include "foundation/file_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "foundation/pixel_memory.h"
#include "foundation/stream_routines.h"
#include "foundation/system_info.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

constexpr int64_t kTransferStep = 0x100000;

// The store on disk: a scratch file without a name (see
// createNamelessTempFile), so that no end of the process, a kill included,
// leaves an image's pixels behind in the temporary folder. The stream owns
// the descriptor.
class FileBufferScratchStream : public THandleStream {
public:
  FileBufferScratchStream(const std::string& Prefix, std::string& FileName)
      : THandleStream(createNamelessTempFile(Prefix, FileName)) {}
  ~FileBufferScratchStream() override { ::close(fHandle); }
  FileBufferScratchStream(const FileBufferScratchStream&) = delete;
  FileBufferScratchStream& operator=(const FileBufferScratchStream&) = delete;
};

}  // namespace

TVXFileBuffer::TVXFileBuffer() = default;

TVXFileBuffer::~TVXFileBuffer() {
  // A write-back that fails here has nowhere to report to.
  try {
    DeAllocate();
  } catch (...) {
  }
}

bool TVXFileBuffer::AllocateFile(int64_t InSize, const std::string& Descriptor, bool UseDisk) {
  DeAllocate();
  try {
    if (InSize < 0) return false;
    if (UseDisk) {
      fSimFile = std::make_unique<FileBufferScratchStream>(Descriptor, fFileName);
    } else {
      fFileName = VXGetTempFileName(Descriptor, "", "");
      fSimFile = std::make_unique<TMemoryStream>();
    }
    fSimFile->SetSize(InSize);
    return true;
  } catch (const std::exception&) {
    // A store that could not be sized is dropped at once (its file goes
    // with the descriptor), so that a false result never leaves a file
    // behind or the buffer half allocated.
    fSimFile.reset();
    return false;
  }
}

void TVXFileBuffer::ReAllocateFile(int64_t NewSize) {
  if (fSimFile) fSimFile->SetSize(NewSize);
}

void TVXFileBuffer::DeAllocate() {
  if (!fSimFile) return;
  // Every mapping ends even when a write-back fails (UnMap drops the record
  // first), so the store is released in any case; the first failure is
  // reported afterwards.
  std::exception_ptr failure;
  while (!fMapped.empty()) {
    try {
      UnMap(fMapped.back().Memory);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  // A file store goes with its descriptor; nothing bears the name drawn.
  fSimFile.reset();
  if (failure) std::rethrow_exception(failure);
}

void* TVXFileBuffer::Map(int64_t InPos, int64_t InSize, TVXDataAccess DataAccess) {
  if (InPos < 0 || InSize < 0) return nullptr;
  void* block = VXAllocPixelMem(false, InSize);
  if (!block) return nullptr;
  try {
    if (fSimFile && DataAccess.Contains(vxdRead)) {
      fSimFile->Seek(InPos, soBeginning);
      fSimFile->Read(block, InSize);
    }
    fMapped.push_back(TVXFileBufferMapping{InPos, InSize, block, DataAccess});
  } catch (...) {
    VXFreePixelMem(block);
    throw;
  }
  return block;
}

void TVXFileBuffer::UnMap(void* ptr) {
  if (!ptr) return;
  const auto it =
      std::find_if(fMapped.begin(), fMapped.end(), [ptr](const TVXFileBufferMapping& m) { return m.Memory == ptr; });
  if (it == fMapped.end()) throw EListError("List index out of bounds (-1)");
  const TVXFileBufferMapping mapping = *it;
  fMapped.erase(it);
  void* block = mapping.Memory;
  try {
    if (fSimFile && mapping.Access.Contains(vxdWrite)) {
      fSimFile->Seek(mapping.Position, soBeginning);
      fSimFile->WriteBuffer(block, mapping.Size);
    }
  } catch (...) {
    VXFreePixelMem(block);
    throw;
  }
  VXFreePixelMem(block);
}

void TVXFileBuffer::UnMapAll() {
  while (!fMapped.empty()) UnMap(fMapped.back().Memory);
}

void TVXFileBuffer::CopyTo(TVXFileBuffer* Dest, int64_t InPos, int64_t InSize) {
  if (!Dest || !fSimFile || !Dest->fSimFile) return;
  UnMapAll();
  Dest->UnMapAll();
  fSimFile->Seek(InPos, soBeginning);
  Dest->fSimFile->Seek(InPos, soBeginning);
  std::vector<uint8_t> transfer(static_cast<size_t>(kTransferStep));
  do {
    const int64_t n = std::min(InSize, kTransferStep);
    if (n > 0) {
      const int64_t got = std::max<int64_t>(fSimFile->Read(transfer.data(), n), 0);
      // A range past the end of this store reaches Dest as zeros, not as the
      // previous step's bytes.
      if (got < n) std::memset(transfer.data() + got, 0, static_cast<size_t>(n - got));
      Dest->fSimFile->WriteBuffer(transfer.data(), n);
    }
    InSize -= n;
  } while (InSize > 0);
}

void TVXFileBuffer::CopyTo(TStream* Dest, int64_t InPos, int64_t InSize) {
  if (!Dest || !fSimFile || InSize <= 0) return;
  UnMapAll();
  fSimFile->Seek(InPos, soBeginning);
  VXCopyStream(Dest, fSimFile.get(), InSize);
}

void TVXFileBuffer::CopyFrom(int64_t DestPos, const void* Source, int64_t Size) {
  if (!fSimFile || !Source || Size <= 0) return;
  fSimFile->Seek(DestPos, soBeginning);
  fSimFile->WriteBuffer(Source, Size);
}

}  // namespace varnexa
