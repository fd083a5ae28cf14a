// Previews dialog parameters from outside bytes: the reader either reads
// them or raises, without huge allocations.

#include <cstdint>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "procfront/dialog_params.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIPDialogParams params;
  TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
  try {
    params.LoadFromStream(&stream);
    (void)params.GetProperty("IPP_COLORCURVE_POINTS");
  } catch (const Exception&) {
  }
  return 0;
}
