/*
 * Reads and sets which floating-point exceptions trap on the calling thread. On x86 it works on
 * the control registers directly, elsewhere through the fenv trap functions. SetExceptionMask
 * returns the earlier mask, which the guard class keeps from construction and puts back on
 * destruction.
 */
#include "foundation/fp_exceptions.h"

#include <cfenv>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define VARNEXA_X86_FPU 1
#endif

namespace varnexa {

namespace {

#if VARNEXA_X86_FPU
// The six mask bits of the x87 control word (bits 0..5) and of MXCSR (bits
// 7..12) are in the order of TArithmeticException.
constexpr unsigned kMaskBits = 0x3F;
constexpr unsigned kMxcsrMaskShift = 7;
constexpr unsigned kMxcsrFlagBits = 0x3F;

uint16_t readX87Control() noexcept {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void writeX87Control(uint16_t cw) noexcept {
  // Pending flags would trap at the next x87 instruction once unmasked.
  __asm__ volatile("fnclex");
  // Loaded after the clear above; the other order would leave old flags pending under the new
  // mask.
  __asm__ volatile("fldcw %0" : : "m"(cw));
}
#else
struct FenvBit {
  TArithmeticException kind;
  int flag;
};
constexpr FenvBit kFenvBits[] = {
    {exInvalidOp, FE_INVALID},   {exZeroDivide, FE_DIVBYZERO}, {exOverflow, FE_OVERFLOW},
    {exUnderflow, FE_UNDERFLOW}, {exPrecision, FE_INEXACT},
};
#endif

}  // namespace

TArithmeticExceptionMask GetExceptionMask() noexcept {
#if VARNEXA_X86_FPU
  return TArithmeticExceptionMask::FromBits((_mm_getcsr() >> kMxcsrMaskShift) & kMaskBits);
#else
  // The fenv table has no entry for denormals, so this member is set from the start.
  TArithmeticExceptionMask mask{exDenormalized};
  const int enabled = fegetexcept();
  // fegetexcept reports the exceptions that trap, the opposite of a mask, so a missing flag means
  // masked.
  for (const FenvBit& bit : kFenvBits)
    if ((enabled & bit.flag) == 0) mask.Include(bit.kind);
  return mask;
#endif
}

TArithmeticExceptionMask SetExceptionMask(TArithmeticExceptionMask Mask) noexcept {
  const TArithmeticExceptionMask previous = GetExceptionMask();
#if VARNEXA_X86_FPU
  // Masking all but exZeroDivide (bit 2) gives 0x3B, which lands in MXCSR as 0x3B << 7 = 0x1D80.
  // Rounding and other control bits are preserved in both units.
  const auto bits = static_cast<unsigned>(Mask.ToBits() & kMaskBits);
  unsigned csr = _mm_getcsr();
  csr &= ~(kMaskBits << kMxcsrMaskShift);
  csr &= ~kMxcsrFlagBits;
  csr |= bits << kMxcsrMaskShift;
  _mm_setcsr(csr);
  writeX87Control(static_cast<uint16_t>((readX87Control() & ~kMaskBits) | bits));
#else
  std::feclearexcept(FE_ALL_EXCEPT);
  int enable = 0;
  int disable = 0;
  // Each kind goes to exactly one of the two sets, so the calls below cover the whole table.
  for (const FenvBit& bit : kFenvBits) (Mask.Contains(bit.kind) ? disable : enable) |= bit.flag;
  fedisableexcept(disable);
  feenableexcept(enable);
#endif
  return previous;
}

TVXFPExceptionsDisabler::TVXFPExceptionsDisabler() noexcept
    : PrevExceptionMask(SetExceptionMask(kAllArithmeticExceptions)) {}

TVXFPExceptionsDisabler::~TVXFPExceptionsDisabler() { SetExceptionMask(PrevExceptionMask); }

}  // namespace varnexa
