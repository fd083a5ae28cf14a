#pragma once
// A stream on a scratch file that exists exactly as long as the stream does.

#include <string>

#include "platform/rtl/export.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// The file is created new and empty: when FileName already exists it is left
// alone and the constructor raises EInOutError "Unable to create " + FileName,
// so a scratch file can never clobber a file that someone else owns.
//
// The file is opened exclusively (other opens through the run-time layer's
// share checks fail) and is removed when the stream is destroyed, also when
// that happens while an exception unwinds. Its name stays visible while the
// stream lives, so code that knows the name can still find it on disk.
class VARNEXA_API TVXTemporaryFileStream : public THandleStream {
public:
  explicit TVXTemporaryFileStream(const std::string& FileName);
  ~TVXTemporaryFileStream() override;

private:
  // Absolute, so that a change of the working folder cannot redirect the
  // removal.
  std::string fPath;
};

}  // namespace varnexa
