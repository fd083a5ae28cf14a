#pragma once
// The floating-point exception mask, and a guard that masks every
// floating-point exception while it lives: scanner drivers and system
// dialogs may change the processor's floating-point state, and with a
// masked exception an invalid operation yields a NaN, a division by zero an
// infinity, instead of a trap.

#include <cstdint>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

enum TArithmeticException : uint8_t { exInvalidOp, exDenormalized, exZeroDivide, exOverflow, exUnderflow, exPrecision };
// A member is masked: it does not trap.
using TArithmeticExceptionMask = TSet<TArithmeticException, 8>;

inline const TArithmeticExceptionMask kAllArithmeticExceptions{exInvalidOp, exDenormalized, exZeroDivide,
                                                               exOverflow,  exUnderflow,    exPrecision};

// The calling thread's mask. On x86 the SSE and x87 units are set alike and
// the mask is read from the SSE unit; elsewhere exDenormalized is always
// masked.
VARNEXA_API TArithmeticExceptionMask GetExceptionMask() noexcept;
// Sets the mask and returns the previous one. Exception flags raised while
// masked are cleared first, so that unmasking does not trap on an old one.
VARNEXA_API TArithmeticExceptionMask SetExceptionMask(TArithmeticExceptionMask Mask) noexcept;

// Guards nest when freed in reverse order of creation. The mask belongs to
// the thread: a guard is created and freed on the same thread.
class VARNEXA_API TVXFPExceptionsDisabler : public TObject {
public:
  TVXFPExceptionsDisabler() noexcept;
  ~TVXFPExceptionsDisabler() override;
  TVXFPExceptionsDisabler(const TVXFPExceptionsDisabler&) = delete;
  TVXFPExceptionsDisabler& operator=(const TVXFPExceptionsDisabler&) = delete;

  TArithmeticExceptionMask PrevExceptionMask;
};

}  // namespace varnexa
