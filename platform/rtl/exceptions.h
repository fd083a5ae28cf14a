/*
 * Gives every kind of error its own type over one base that owns the text, so a handler chooses
 * how broadly to catch: EStreamError also takes EFOpenError, which reaches it through
 * EFileStreamError. The kinds add no state or behaviour and differ only in type. A macro stamps
 * them out and is undefined again at the end, so it does not leak into including files.
 */
#pragma once
// The run-time library's exception hierarchy. Every exception the pack raises
// derives from Exception, which carries only its message text.

#include <exception>
#include <string>
#include <utility>

#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API Exception : public std::exception {
public:
  explicit Exception(std::string message) : fMessage(std::move(message)) {}
  // The pointer refers to fMessage's own buffer, so it is good only until SetMessage is called or
  // the exception is destroyed.
  const char* what() const noexcept override { return fMessage.c_str(); }
  const std::string& Message() const noexcept { return fMessage; }
  void SetMessage(std::string message) { fMessage = std::move(message); }

private:
  std::string fMessage;
};

// Inheriting the constructors lets each kind be built from a message just like Exception. Base
// must be a complete type, so a kind has to be listed after the one it derives from, as
// ERangeError comes after EIntError.
#define VARNEXA_EXCEPTION_KIND(Name, Base) \
  class VARNEXA_API Name : public Base {   \
  public:                                  \
    using Base::Base;                      \
  };

// Silent exception: stops an operation without reporting an error.
VARNEXA_EXCEPTION_KIND(EAbort, Exception)
VARNEXA_EXCEPTION_KIND(EConvertError, Exception)
VARNEXA_EXCEPTION_KIND(EOutOfMemory, Exception)
VARNEXA_EXCEPTION_KIND(EInvalidPointer, Exception)
VARNEXA_EXCEPTION_KIND(EInvalidOperation, Exception)
VARNEXA_EXCEPTION_KIND(EInvalidCast, Exception)
VARNEXA_EXCEPTION_KIND(ENotSupportedException, Exception)
VARNEXA_EXCEPTION_KIND(EArgumentException, Exception)
VARNEXA_EXCEPTION_KIND(EArgumentOutOfRangeException, EArgumentException)
VARNEXA_EXCEPTION_KIND(EEncodingError, Exception)
VARNEXA_EXCEPTION_KIND(EOSError, Exception)
VARNEXA_EXCEPTION_KIND(EInOutError, Exception)
VARNEXA_EXCEPTION_KIND(EThread, Exception)
VARNEXA_EXCEPTION_KIND(EComponentError, Exception)
VARNEXA_EXCEPTION_KIND(EExternal, Exception)
VARNEXA_EXCEPTION_KIND(EIntError, EExternal)
VARNEXA_EXCEPTION_KIND(ERangeError, EIntError)
VARNEXA_EXCEPTION_KIND(EIntOverflow, EIntError)
VARNEXA_EXCEPTION_KIND(EDivByZero, EIntError)
VARNEXA_EXCEPTION_KIND(EMathError, EExternal)
VARNEXA_EXCEPTION_KIND(EZeroDivide, EMathError)
VARNEXA_EXCEPTION_KIND(EOverflow, EMathError)
VARNEXA_EXCEPTION_KIND(EInvalidOp, EMathError)
VARNEXA_EXCEPTION_KIND(EListError, Exception)
VARNEXA_EXCEPTION_KIND(EStringListError, Exception)
VARNEXA_EXCEPTION_KIND(EStreamError, Exception)
VARNEXA_EXCEPTION_KIND(EFileStreamError, EStreamError)
VARNEXA_EXCEPTION_KIND(EFCreateError, EFileStreamError)
VARNEXA_EXCEPTION_KIND(EFOpenError, EFileStreamError)
VARNEXA_EXCEPTION_KIND(EReadError, EStreamError)
VARNEXA_EXCEPTION_KIND(EWriteError, EStreamError)

#undef VARNEXA_EXCEPTION_KIND

}  // namespace varnexa
