// Vector-object blocks from outside bytes: read into an offscreen vector
// viewer with one object already there; a block that is refused must leave
// that object alone, and one that is read must be written again.

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "bitmap/bitmap.h"
#include "codecs/png/png_descriptor.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "platform/rtl/streams.h"
#include "vect/varnexa_vect.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    varnexa::VXFillFormatRegistry();
    varnexa::detail::registerCodec(varnexa::detail::pngCodec());
    return true;
  }();
  (void)ready;

  varnexa::TVarnexaVect view(nullptr);
  const int32_t kept = view.AddNewObject(varnexa::vxkBOX, varnexa::TRect{1, 2, 3, 4}, 0);
  varnexa::TMemoryStream in;
  if (size > 0) in.WriteBuffer(data, static_cast<int64_t>(size));
  in.SetPosition(0);
  bool loaded = false;
  try {
    loaded = view.LoadFromStreamVXV(&in, false);
  } catch (const std::exception&) {
  }
  if (!loaded) {
    varnexa::TRect r{0, 0, 0, 0};
    view.GetObjRect(kept, r);
    if (view.ObjectsCount() != 1 || r.Left != 1 || r.Top != 2 || r.Right != 3 || r.Bottom != 4) std::abort();
    return 0;
  }
  varnexa::TMemoryStream out;
  view.SaveToStreamVXV(&out, -3);
  return 0;
}
