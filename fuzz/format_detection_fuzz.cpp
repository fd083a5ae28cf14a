// Format detection over outside bytes: every content test stays inside the
// bytes it is given, never raises, and leaves the stream where it was.

#include <cstdint>
#include <cstdlib>

#include "io/format_detection.h"
#include "io/format_registry.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

void checkRestored(TStream& stream, int64_t position) {
  if (stream.Position() != position) std::abort();
}

void detectFrom(TMemoryStream& stream, int64_t position) {
  stream.SetPosition(position);
  const int32_t type = VXDetectStreamFormat(&stream);
  checkRestored(stream, position);
  if (type < ioNone) std::abort();
  for (bool (*test)(TStream*) :
       {VXIsAVIStream, VXIsCameraRawStream, VXIsTIFFStream, VXIsRawTIFFStream, VXIsHDPhotoStream, VXIsPNGStream,
        VXIsDICOMStream, VXIsICOStream, VXIsCURStream, VXIsJP2Stream, VXIsJ2KStream, VXIsWMFStream, VXIsEMFStream,
        VXIsPSDStream, VXIsVXVStream, VXIsLegacyLayersStream, VXIsLayersWithObjectsStream}) {
    (void)test(&stream);
    checkRestored(stream, position);
  }
  const int64_t jpeg = VXFindJPEGStart(&stream, true);
  if (jpeg != -1 && (jpeg < position || jpeg > position + 149)) std::abort();
  checkRestored(stream, position);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The registry's plug-in walk and the extension rules run over the
  // built-in rows.
  static const bool registryFilled = (VXFillFormatRegistry(), true);
  (void)registryFilled;
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  detectFrom(stream, 0);
  // Tests that read offsets from the data also run from inside a stream.
  if (size > 1) detectFrom(stream, 1);
  return 0;
}
