// Rich text from outside bytes: the reader reads it or refuses it, and what
// it read is written and read back.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/gui/rtf_document_p.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtf::Document doc;
  if (!rtf::readRtf(std::string_view(reinterpret_cast<const char*>(data), size), doc)) return 0;
  const std::string again = rtf::writeRtf(doc);
  rtf::Document second;
  // What we write we must read.
  if (!rtf::readRtf(again, second)) std::abort();
  return 0;
}
