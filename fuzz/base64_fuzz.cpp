// Base64 text from outside: decoding either fails with EConvertError or gives
// bytes that encode back to text decoding to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/base64.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TStringStream text(std::string(reinterpret_cast<const char*>(data), size));
  TStringStream decoded("");
  try {
    VXBase64DecodeStream(&text, &decoded);
  } catch (const EConvertError&) {
    return 0;
  }
  decoded.SetPosition(0);
  TStringStream encoded("");
  VXBase64EncodeStream(&decoded, &encoded, 76);
  encoded.SetPosition(0);
  TStringStream again("");
  VXBase64DecodeStream(&encoded, &again);
  if (again.DataString() != decoded.DataString()) std::abort();
  return 0;
}
