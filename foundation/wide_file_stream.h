#pragma once
// A file stream opened by a Unicode name and a file mode.

#include <cstdint>
#include <string>

#include "platform/rtl/streams.h"

namespace varnexa {

// Mode is either exactly fmCreate (0xFF00), which creates the file or empties
// an existing one and opens it for reading and writing, unshared; or an open
// of an existing file whose low two bits give the access (fmOpenRead,
// fmOpenWrite, fmOpenReadWrite) and whose bits 4-7 give the share mode
// (fmShareCompat .. fmShareDenyNone). Other bits are ignored, so fmCreate
// combined with a share mode is an open, not a creation.
//
// Failures raise EFCreateError "Cannot create file "<full path>". <reason>" or
// EFOpenError "Cannot open file "<full path>". <reason>", where the reason is
// the system's text for the error. Access bits 3 or share bits above 4 are an
// open failure ("Invalid argument"). Share modes are enforced as the run-time
// layer emulates them.
class TVXWideFileStream : public THandleStream {
public:
  TVXWideFileStream(const std::u16string& FileName, uint16_t Mode);
  // The same for a UTF-8 name.
  TVXWideFileStream(const std::string& FileName, uint16_t Mode);
  ~TVXWideFileStream() override;

  const std::u16string& FileName() const noexcept { return FFileName; }

private:
  void open(const std::string& name, uint16_t Mode);

  std::u16string FFileName;
};

}  // namespace varnexa
