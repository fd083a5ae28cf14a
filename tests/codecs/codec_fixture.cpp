#include "codec_fixture.h"

#include "io/io_unit.h"

namespace varnexa::testing {

void CodecTest::SetUp() { installIoServices(); }

}  // namespace varnexa::testing
