// ICC profiles from outside bytes, taken as a whole profile and as the
// length-prefixed block of a parameter stream. Loading never reads outside
// the bytes; a stream whose length does not fit raises EReadError and leaves
// the profile empty; the header texts stay short; a profile that opens
// converts a few pixels of the layout it accepts; the bytes store back
// unchanged.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bitmap/color_profile.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

void convertSome(TVXICC& Profile, TVXICC& Destination) {
  static const TVXCMSColorSpace layouts[] = {vxcmsBGR, vxcmsCMYK, vxcmsCIELab, vxcmsGray8, vxcmsYCBCR};
  uint8_t input[4 * 6] = {0, 255, 128, 64, 1, 2, 3, 4, 250, 5, 90, 180, 33, 77, 111, 222, 0, 0, 0, 0, 255, 255, 255, 255};
  uint8_t output[4 * 6] = {};
  for (const TVXCMSColorSpace layout : layouts) {
    if (!Profile.CheckTransform(layout)) continue;
    if (Profile.Transform(&Destination, layout, vxcmsBGR, 0, 0, input, output, 6)) break;
  }
}

void checkStoredBack(const TVXICC& Profile) {
  TMemoryStream saved;
  Profile.SaveToStream(&saved, false);
  saved.SetPosition(0);
  TVXICC back;
  back.LoadFromStream(&saved, false);
  if (back.Raw() != Profile.Raw() || back.IsValid() != Profile.IsValid()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TVXICC* srgb = [] {
    auto* p = new TVXICC();
    p->Assign_sRGBProfile();
    return p;
  }();

  TVXICC icc;
  icc.LoadFromBuffer(data, size);
  if (icc.Copyright().size() >= 1000 || icc.Description().size() >= 1000) std::abort();
  if (size > 0 && icc.Raw().size() != size) std::abort();
  convertSome(icc, *srgb);
  checkStoredBack(icc);

  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  TVXICC block;
  try {
    block.LoadFromStream(&stream, false);
  } catch (const EReadError&) {
    if (!block.Raw().empty() || block.IsValid()) std::abort();
    return 0;
  }
  if (block.RawLength() > static_cast<int64_t>(size)) std::abort();
  convertSome(block, *srgb);
  return 0;
}
