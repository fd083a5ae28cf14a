#include "io/document_writers.h"

namespace varnexa {

namespace {
TVXDocumentWriters& installed() {
  static TVXDocumentWriters writers;
  return writers;
}
}  // namespace

const TVXDocumentWriters& VXGetDocumentWriters() noexcept { return installed(); }

void VXSetDocumentWriters(const TVXDocumentWriters& Writers) noexcept { installed() = Writers; }

}  // namespace varnexa
