/*
 * Tracks a position and the furthest point it has reached, without touching data. Reads and writes
 * share advance, while Seek moves the position directly; both raise the size when the position
 * passes it.
 */
#include "foundation/nul_stream.h"

#include <limits>

#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

[[noreturn]] void outOfRange() { throw EStreamError("Seek position out of range"); }

int64_t checkedAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) outOfRange();
  return sum;
}

}  // namespace

int64_t TNulStream::advance(int64_t Count) {
  if (Count <= 0) return 0;
  // An overflow throws before the assignment, so the position stays unchanged.
  fposition = checkedAdd(fposition, Count);
  if (fposition >= fsize) fsize = fposition;
  return Count;
}

int64_t TNulStream::Read(void* Buffer, int64_t Count) { return advance(Count); }

int64_t TNulStream::Write(const void* Buffer, int64_t Count) { return advance(Count); }

int64_t TNulStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning:
      fposition = Offset;
      if (fposition >= fsize) fsize = fposition;
      break;
    case soCurrent:
      fposition = checkedAdd(fposition, Offset);
      if (fposition >= fsize) fsize = fposition;
      break;
    case soEnd:
      // The lowest 64-bit value has no positive counterpart, so negating it below would overflow.
      if (Offset == std::numeric_limits<int64_t>::min()) outOfRange();
      fposition = fsize - (Offset < 0 ? -Offset : Offset);
      break;
    default: break;
  }
  return fposition;
}

}  // namespace varnexa
