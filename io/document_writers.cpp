/*
 * Keeps one shared table, empty until an install overwrites it in place, so earlier references see
 * the change.
 */
#include "io/document_writers.h"

namespace varnexa {

namespace {
DocumentWriters& installed() {
  static DocumentWriters writers;
  return writers;
}
}  // namespace

const DocumentWriters& documentWriters() noexcept { return installed(); }

void installDocumentWriters(const DocumentWriters& Writers) noexcept { installed() = Writers; }

}  // namespace varnexa
