#include "foundation/wide_file_stream.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"

namespace varnexa {

namespace {

[[noreturn]] void raiseFailure(bool create, const std::string& name, const std::string& reason) {
  const std::string full = ExpandFileName(name);
  if (create) throw EFCreateError("Cannot create file \"" + full + "\". " + reason);
  throw EFOpenError("Cannot open file \"" + full + "\". " + reason);
}

// The run-time layer names the file as given; only its reason is kept.
std::string reasonOf(const Exception& e, bool create, const std::string& name) {
  const std::string prefix = std::string(create ? "Cannot create file \"" : "Cannot open file \"") + name + "\". ";
  const std::string& text = e.Message();
  return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
}

}  // namespace

TVXWideFileStream::TVXWideFileStream(const std::u16string& FileName, uint16_t Mode)
    : THandleStream(-1), FFileName(FileName) {
  open(Utf16ToUtf8(FileName), Mode);
}

TVXWideFileStream::TVXWideFileStream(const std::string& FileName, uint16_t Mode)
    : THandleStream(-1), FFileName(Utf8ToUtf16(FileName)) {
  open(FileName, Mode);
}

TVXWideFileStream::~TVXWideFileStream() {
  if (fHandle != -1) closeFileByMode(fHandle);
}

void TVXWideFileStream::open(const std::string& name, uint16_t Mode) {
  const bool create = Mode == fmCreate;
  uint16_t rtlMode = fmCreate;
  if (!create) {
    const uint16_t access = Mode & 3;
    const uint16_t share = (Mode & 0xF0) >> 4;
    if (access == 3 || share > 4) raiseFailure(false, name, SysErrorMessage(EINVAL));
    rtlMode = static_cast<uint16_t>(access | (share << 4));
  }
  try {
    fHandle = openFileByMode(name, rtlMode);
  } catch (const EFileStreamError& e) {
    raiseFailure(create, name, reasonOf(e, create, name));
  }
}

}  // namespace varnexa
