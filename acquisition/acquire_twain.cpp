// The acquisition front end's calls into the TWAIN parameters and engine.
// Until the TWAIN engine is linked in, a parameters object offers no
// source and every TWAIN call reports failure.

#include "acquisition/acquire_twain_p.h"

#include "foundation/typed_lists.h"

namespace varnexa::detail {

int32_t twainSourceCount(IVXIOTwainParams*) { return 0; }
std::string twainSourceName(IVXIOTwainParams*, int32_t) { return {}; }
int32_t twainSourceNameToIndex(IVXIOTwainParams*, const std::string&) { return -1; }
bool twainSelectSourceByName(IVXIOTwainParams*, const std::string&) { return false; }
int32_t twainSelectedSource(IVXIOTwainParams*) { return -1; }
void twainSetSelectedSource(IVXIOTwainParams*, int32_t) {}
int32_t twainDefaultSource(IVXIOTwainParams*) { return -1; }
void twainSetDefaultParams(IVXIOTwainParams*) {}
bool twainSelectImageSource(IVXIOTwainParams*, TComponent*, std::string& Name) {
  Name.clear();
  return false;
}
bool twainAcquire(IVXIOTwainParams*, TComponent*, TVXBitmap*, bool, TVXMultiCallBack, TIOParams*, TProgressRec&,
                  bool) {
  return false;
}
void twainClearLastError(IVXIOTwainParams*) {}
TVXDoubleList* twainList(IVXIOTwainParams*, TwainList) { return nullptr; }
TVXIntegerList* twainIntList(IVXIOTwainParams*, TwainIntList) { return nullptr; }
bool twainFlag(IVXIOTwainParams*, TwainFlag) { return false; }
void twainSetFlag(IVXIOTwainParams*, TwainFlag, bool) {}
double twainPhysicalWidth(IVXIOTwainParams*) { return 0; }
double twainPhysicalHeight(IVXIOTwainParams*) { return 0; }
double twainFrame(IVXIOTwainParams*, int) { return 0; }
void twainSetFrame(IVXIOTwainParams*, int, double) {}

}  // namespace varnexa::detail
