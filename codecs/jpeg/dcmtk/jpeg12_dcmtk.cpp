// The 12-bit JPEG decoder module: DCMTK's 12-bit build of the IJG library
// behind the one entry point the pack looks up (codecs/jpeg/jpeg12_module_p.h).

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmjpeg/djcparam.h>
#include <dcmtk/dcmjpeg/djdijg12.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <type_traits>

#include "codecs/jpeg/jpeg12_module_p.h"

namespace {

void tell(char* Why, size_t WhySize, const char* Text) {
  if (Why != nullptr && WhySize > 0) std::snprintf(Why, WhySize, "%s", Text);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int varnexa_decode_jpeg12_v1(uint8_t* Coded, size_t Size,
                                                                               int ToRGB, uint8_t* Out,
                                                                               size_t OutSize, char* Why,
                                                                               size_t WhySize) {
  // The decoder takes its sizes as 32 bits.
  if (Coded == nullptr || Out == nullptr || Size > 0xFFFFFFFFu || OutSize > 0xFFFFFFFFu) {
    tell(Why, WhySize, "the buffers are beyond what the decoder takes");
    return 0;
  }
  try {
    const DJCodecParameter parameters(ECC_lossyYCbCr, ToRGB != 0 ? EDC_always : EDC_never, EUC_never,
                                      EPC_colorByPixel);
    DJDecompressIJG12Bit decoder(parameters, OFFalse);
    OFCondition result = decoder.init();
    if (result.good())
      result = decoder.decode(Coded, static_cast<Uint32>(Size), Out, static_cast<Uint32>(OutSize), OFFalse);
    if (result.bad()) {
      tell(Why, WhySize, result.text());
      return 0;
    }
    return 1;
  } catch (const std::exception& e) {
    tell(Why, WhySize, e.what());
  } catch (...) {
    tell(Why, WhySize, "the decoder failed");
  }
  return 0;
}

// Checked against the pack's declaration of the entry point.
static_assert(std::is_same_v<decltype(varnexa_decode_jpeg12_v1), varnexa::jpeg::Jpeg12Decode>);
