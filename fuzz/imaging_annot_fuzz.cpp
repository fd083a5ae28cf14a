// Imaging annotation blocks from outside bytes: the reader takes only what
// lies inside the buffer, and the marks it reads write a block that reads
// back to the same marks (text font heights aside, which every read
// rescales).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "bitmap/bitmap.h"
#include "foundation/pixel_memory.h"
#include "io/annotations.h"

using namespace varnexa;

namespace {

// Both ends count: 7 and 10 are text marks, 6 and 11 are not.
bool isTextMark(int32_t kind) { return kind >= 7 && kind <= 10; }

// A null text and an empty one compare equal. The view borrows the mark's text, so it must not
// outlive the mark.
std::string_view textOf(const TVXImagingObject& o) {
  return o.text != nullptr ? std::string_view(o.text.get()) : std::string_view();
}

// Taken by value, so clearing the font heights leaves the marks themselves untouched. Testing only
// a's type is enough: a differing uType still fails the memcmp.
bool sameAttributes(OIAN_MARK_ATTRIBUTES a, OIAN_MARK_ATTRIBUTES b) {
  static_assert(sizeof(OIAN_MARK_ATTRIBUTES) == kMarkAttributesSize, "the record has no padding");
  if (isTextMark(a.uType)) a.lfFont.lfHeight = b.lfFont.lfHeight = 0;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameMark(const TVXImagingObject& a, const TVXImagingObject& b) {
  // Equal pointsLen is settled here because the loop below indexes both arrays by a's count.
  if (!sameAttributes(a.attrib, b.attrib) || a.pointsLen != b.pointsLen || textOf(a) != textOf(b)) return false;
  for (int32_t i = 0; i < a.pointsLen; ++i)
    if (!(a.points[i] == b.points[i])) return false;
  if ((a.image != nullptr) != (b.image != nullptr)) return false;
  // Images are compared by size only, so differing pixels pass. The check above ensures b has an
  // image whenever a has one.
  return a.image == nullptr ||
         (a.image->GetWidth() == b.image->GetWidth() && a.image->GetHeight() == b.image->GetHeight());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The loader takes an int32_t length, which a larger size would not fit.
  if (size > 0x7FFFFFFF) return 0;
  TVXImagingAnnot annot;
  annot.LoadFromStandardBuffer(data, static_cast<int32_t>(size));
  for (int32_t i = 0; i < annot.ObjectsCount(); ++i) {
    const TVXImagingObject& o = *annot.GetObject(i);
    if (o.attrib.uType <= 0 || (o.points == nullptr) != (o.pointsLen == 0) || o.pointsLen < 0) std::abort();
  }

  void* buffer = nullptr;
  int32_t length = 0;
  annot.SaveToStandardBuffer(buffer, length);
  TVXImagingAnnot back;
  back.LoadFromStandardBuffer(buffer, length);
  // Freed before the comparison, so the marks in back must not point into the block.
  freeMem(buffer);
  if (back.ObjectsCount() != annot.ObjectsCount()) std::abort();
  for (int32_t i = 0; i < annot.ObjectsCount(); ++i)
    if (!sameMark(*annot.GetObject(i), *back.GetObject(i))) std::abort();

  TVXImagingAnnot copy;
  copy.Assign(&annot);
  if (copy.ObjectsCount() != annot.ObjectsCount()) std::abort();
  for (int32_t i = 0; i < annot.ObjectsCount(); ++i)
    if (!sameMark(*annot.GetObject(i), *copy.GetObject(i))) std::abort();
  return 0;
}
