/*
 * Sets up the global state the codec tests run on: the io services come first, then the processing
 * services and either the formats or the JPEG engine; the TearDowns withdraw the formats or reset
 * the engine.
 */
#include "codec_fixture.h"

#include "formats/builtin_formats.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "procfront/proc_unit.h"

namespace varnexa::testing {

void CodecTest::SetUp() { installIoServices(); }

void AllFormatsTest::SetUp() {
  CodecTest::SetUp();
  installProcessingServices();
  VXFillFormatRegistry();
  registerBuiltinFormats();
}

void AllFormatsTest::TearDown() { unregisterBuiltinFormats(); }

void NativeJpegTest::SetUp() {
  CodecTest::SetUp();
  installProcessingServices();
  VXGetGlobalSettings()->SetJPEGEngine(vxenNative);
}

void NativeJpegTest::TearDown() { VXGetGlobalSettings()->SetJPEGEngine(vxenAuto); }

}  // namespace varnexa::testing
