/*
 * Decides which codec engine serves JPEG, PNG, JPEG 2000 and camera raw images. Each
 * Active...Engine method passes its requested engine, its cached result and its own set of allowed
 * engines to activeEngine, which resolves them and stores the outcome. Each setter replaces the
 * request and puts the cache back to vxenAuto, so the next query resolves again.
 */
#include "foundation/plugin_loader.h"
#include "foundation/vxsettings.h"

namespace varnexa {

namespace detail {

TVXImagingEngine resolveImagingEngine(TVXImagingEngine engine, TVXOpSys opSys, bool nativeAllowed,
                                      bool wicAllowed, bool legacyAllowed, bool (*libraryServes)()) {
  // An engine the format does not allow becomes vxenAuto rather than an error. vxenDLL has no flag
  // and so passes through.
  if ((engine == vxenNative && !nativeAllowed) || (engine == vxenWIC && !wicAllowed) ||
      (engine == vxenLegacy && !legacyAllowed))
    engine = vxenAuto;
  // An explicit choice returns here, before libraryServes is called, so it is not checked for
  // availability.
  if (engine != vxenAuto) return engine;
  // On these systems the pack's own codecs are preferred even to the codec
  // library.
  if (nativeAllowed && (opSys == vxosWin2000 || opSys == vxosWinXP || opSys == vxosWin2003))
    return vxenNative;
  if (libraryServes()) return vxenDLL;
  if (nativeAllowed) return vxenNative;
  if (wicAllowed) return vxenWIC;
  // Last resort: vxenDLL is returned even though libraryServes has just said no. vxenLegacy is
  // never picked automatically; it has to be requested.
  return vxenDLL;
}

}  // namespace detail

TVXImagingEngine VXResolveImagingEngine(TVXImagingEngine Engine, bool NativeAllowed, bool WICAllowed,
                                        bool LegacyAllowed) {
  return detail::resolveImagingEngine(Engine, VXGetGlobalSettings()->OpSys, NativeAllowed, WICAllowed,
                                      LegacyAllowed, detail::codecLibraryServesCodecs);
}

TVXImagingEngine TVXVarnexaGlobalSettings::activeEngine(TVXImagingEngine requested, TVXImagingEngine& resolved,
                                                        bool recheck, bool nativeAllowed, bool wicAllowed,
                                                        bool legacyAllowed) {
  // A resolved engine is kept, so the codec library is tested at most once
  // per resolution.
  const TVXImagingEngine start = (recheck || resolved == vxenAuto) ? requested : resolved;
  // A kept engine passes straight through, as it already satisfied the same flags. Only a start of
  // vxenAuto can reach the library test.
  resolved = detail::resolveImagingEngine(start, OpSys, nativeAllowed, wicAllowed, legacyAllowed,
                                          detail::codecLibraryServesCodecs);
  return resolved;
}

TVXImagingEngine TVXVarnexaGlobalSettings::ActiveJPEGEngine(bool Recheck) {
  return activeEngine(fJPEGEngine, fActiveJPEGEngine, Recheck, true, true, false);
}

TVXImagingEngine TVXVarnexaGlobalSettings::ActivePNGEngine(bool Recheck) {
  return activeEngine(fPNGEngine, fActivePNGEngine, Recheck, true, true, false);
}

TVXImagingEngine TVXVarnexaGlobalSettings::ActiveJPEG2000Engine(bool Recheck) {
  return activeEngine(fJPEG2000Engine, fActiveJPEG2000Engine, Recheck, true, false, false);
}

TVXImagingEngine TVXVarnexaGlobalSettings::ActiveCameraRawEngine(bool Recheck) {
  // With native not allowed, a request for vxenNative turns into vxenAuto and ends as vxenDLL if
  // the library serves, else as vxenWIC.
  return activeEngine(fCameraRawEngine, fActiveCameraRawEngine, Recheck, false, true, true);
}

void TVXVarnexaGlobalSettings::SetJPEGEngine(TVXImagingEngine Value) noexcept {
  fJPEGEngine = Value;
  // Without this reset activeEngine would go on returning the engine resolved from the former
  // request.
  fActiveJPEGEngine = vxenAuto;
}

void TVXVarnexaGlobalSettings::SetPNGEngine(TVXImagingEngine Value) noexcept {
  fPNGEngine = Value;
  fActivePNGEngine = vxenAuto;
}

void TVXVarnexaGlobalSettings::SetJPEG2000Engine(TVXImagingEngine Value) noexcept {
  fJPEG2000Engine = Value;
  fActiveJPEG2000Engine = vxenAuto;
}

void TVXVarnexaGlobalSettings::SetCameraRawEngine(TVXImagingEngine Value) noexcept {
  fCameraRawEngine = Value;
  fActiveCameraRawEngine = vxenAuto;
}

void TVXVarnexaGlobalSettings::SetImagingEngines(TVXImagingEngine Value) noexcept {
  SetCameraRawEngine(Value);
  SetJPEGEngine(Value);
  SetPNGEngine(Value);
  SetJPEG2000Engine(Value);
}

}  // namespace varnexa
