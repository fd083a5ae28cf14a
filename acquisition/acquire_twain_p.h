#pragma once
// The acquisition front end's calls into the TWAIN parameters and engine,
// gathered in one place (acquire_twain.cpp). Every call takes the attached
// parameters object, which may be nullptr: then there is no TWAIN source.

#include <cstdint>
#include <string>

#include "foundation/definitions.h"
#include "io/varnexa_io.h"

namespace varnexa {

class TComponent;
class TIOParams;
class TVXBitmap;
class TVXDoubleList;
class TVXIntegerList;

namespace detail {

int32_t twainSourceCount(IVXIOTwainParams* Params);
std::string twainSourceName(IVXIOTwainParams* Params, int32_t Index);
int32_t twainSourceNameToIndex(IVXIOTwainParams* Params, const std::string& Name);
bool twainSelectSourceByName(IVXIOTwainParams* Params, const std::string& Name);
int32_t twainSelectedSource(IVXIOTwainParams* Params);
// May raise, as the parameters' setter does.
void twainSetSelectedSource(IVXIOTwainParams* Params, int32_t Index);
int32_t twainDefaultSource(IVXIOTwainParams* Params);
void twainSetDefaultParams(IVXIOTwainParams* Params);
// The source-selection dialog; true when the user confirmed, Name the
// chosen source.
bool twainSelectImageSource(IVXIOTwainParams* Params, TComponent* Owner, std::string& Name);
bool twainAcquire(IVXIOTwainParams* Params, TComponent* Owner, TVXBitmap* DestBitmap, bool bMultiple,
                  TVXMultiCallBack OnGetImage, TIOParams* DestIOParams, TProgressRec& Progress,
                  bool NativePixelFormat);
void twainClearLastError(IVXIOTwainParams* Params);
// Why the source could not be opened at the last acquisition; "" when it
// opened (or without parameters).
std::string twainSourceOpenError(IVXIOTwainParams* Params);

enum class TwainList : uint8_t { XResolution, YResolution, Contrast, Brightness, Threshold, Rotation };
enum class TwainIntList : uint8_t { PixelType, BitDepth, Orientation };
enum class TwainFlag : uint8_t {
  VisibleDialog,
  FeederEnabled,
  AutoFeed,
  FeederLoaded,
  PaperDetectable,
  DuplexEnabled,
  DuplexSupported,
  AcquireFrameEnabled
};
// nullptr without parameters.
TVXDoubleList* twainList(IVXIOTwainParams* Params, TwainList Which);
TVXIntegerList* twainIntList(IVXIOTwainParams* Params, TwainIntList Which);
bool twainFlag(IVXIOTwainParams* Params, TwainFlag Which);
void twainSetFlag(IVXIOTwainParams* Params, TwainFlag Which, bool Value);
double twainPhysicalWidth(IVXIOTwainParams* Params);
double twainPhysicalHeight(IVXIOTwainParams* Params);
// Edges 0..3: left, top, right, bottom.
double twainFrame(IVXIOTwainParams* Params, int Edge);
void twainSetFrame(IVXIOTwainParams* Params, int Edge, double Value);

}  // namespace detail
}  // namespace varnexa
