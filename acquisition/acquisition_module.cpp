/*
 * Connects the acquisition classes to the input/output front ends through a table of factory
 * functions. Installing takes the current table, fills in the acquisition entries and writes it
 * back; uninstalling sets the same entries to nullptr. The factories return new objects to their
 * caller, while the links between those objects are plain pointers that keep nothing alive. A
 * TWAIN source's message takes another path: the posted hook schedules one call on the event loop,
 * and that call dispatches the waiting messages.
 */
#include "acquisition/acquisition_module.h"

#include <atomic>

#include "acquisition/vxds.h"
#include "acquisition/vxmmf.h"
#include "acquisition/vxscan.h"
#include "acquisition/vxtwain.h"
#include "acquisition/vxwia.h"
#include "acquisition/vxxDCIM.h"
#include "acquisition/vxxAcquire.h"
#include "foundation/vxsettings.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "platform/devices/twain_manager.h"
#include "platform/gui/window.h"

namespace varnexa {
namespace {

// Acquisition settings for an owner that is not a single-image front end:
// they keep their own scanner interfaces.
class OwnDevicesAcquireParams final : public TVXAcquireParams {
public:
  // The interfaces are attached in the body because the members do not exist until the base class
  // is built. The base receives plain pointers and this class keeps the ownership. Members are
  // destroyed before the base, so the base's destructor must not use them.
  explicit OwnDevicesAcquireParams(TComponent* Owner)
      : TVXAcquireParams(Owner), fTwain(createTwainParams(nullptr)), fWia(std::make_unique<TVXWia>(Owner)) {
    SetAttachedTwainParams(fTwain.get());
    SetAttachedWIAParams(fWia.get());
  }

private:
  std::unique_ptr<IVXIOTwainParams> fTwain;
  std::unique_ptr<TVXWia> fWia;
};

}  // namespace

namespace {

// A source's notification reaches its window from the application's event
// loop: each post schedules one delivery of what waits, unless one is
// scheduled already. A guarded TWAIN routine running (a modal acquisition
// whose page handler let the loop run) takes the messages itself.
std::atomic<bool>& deliveryScheduled() {
  static std::atomic<bool> scheduled{false};
  return scheduled;
}

void scheduleTwainDelivery() {
  // The exchange sets the flag and returns its old value in one step. If three messages arrive
  // before the loop runs, the first finds false and schedules, the other two find true and return,
  // and one call delivers all three.
  if (deliveryScheduled().exchange(true)) return;
  // If the call cannot be queued, the flag is taken back; left set, it would stop later messages
  // from scheduling a delivery.
  if (!postGuiCall([] {
        // Cleared before dispatching, so a message posted during the dispatch schedules a delivery
        // of its own.
        deliveryScheduled() = false;
        if (!VXGetGlobalSettings()->IsInsideTwain) twainDispatchWaitingMessages();
      }))
    deliveryScheduled() = false;
}

}  // namespace

void installAcquisitionFactories() noexcept {
  IoAcquisitionFactories factories = ioAcquisitionFactories();
  factories.CreateTwainParams = createTwainParams;
  factories.CreateAcquireParams = [](TVarnexaIO* Owner) -> std::unique_ptr<IVXIOAcquireParams> {
    return std::make_unique<TVXAcquireParams>(Owner);
  };
  factories.CreateAcquireParamsFor = [](TComponent* Owner) -> std::unique_ptr<IVXIOAcquireParams> {
    return std::make_unique<OwnDevicesAcquireParams>(Owner);
  };
  // The returned object still belongs to whoever attached it. OnProgress replaces the callback set
  // before, and is dropped when no WIA object is attached.
  factories.WIAParamsOf = [](IVXIOAcquireParams* Params, std::function<bool(int32_t)> OnProgress) -> IVXIOWia* {
    auto* params = dynamic_cast<TVXAcquireParams*>(Params);
    TVXWia* wia = params != nullptr ? params->AttachedWIAParams() : nullptr;
    if (wia != nullptr) wia->OnProgress = std::move(OnProgress);
    return wia;
  };
  factories.CreateDCIMParams = [](TVarnexaIO* Owner) -> std::unique_ptr<IVXIODcimAcquire> {
    return std::make_unique<TVXDcimAcquire>(Owner);
  };
  // The two objects are linked both ways: the camera object can then tell the settings that its
  // interface was selected, even when its owner is not a TVarnexaIO.
  factories.CreateDCIMParamsFor = [](TComponent* Owner,
                                     IVXIOAcquireParams* Params) -> std::unique_ptr<IVXIODcimAcquire> {
    auto dcim = std::make_unique<TVXDcimAcquire>(Owner);
    if (auto* params = dynamic_cast<TVXAcquireParams*>(Params)) {
      dcim->SetOwnerAcquireParams(params);
      params->SetAttachedDCIMParams(dcim.get());
    }
    return dcim;
  };
  factories.CreateWIAParams = [](TVarnexaIO* Owner) -> std::unique_ptr<IVXIOWia> {
    auto wia = std::make_unique<TVXWia>(Owner);
    // The callback holds Owner as a plain pointer, so Owner must be non-null and alive whenever
    // progress is reported.
    wia->OnProgress = [Owner](int32_t percentage) { return Owner->WIAProgressCallback(percentage); };
    return wia;
  };
  factories.CreateDirectShow = []() -> std::unique_ptr<IVXIODirectShow> { return std::make_unique<TVXDirectShow>(); };
  factories.CreateMediaFoundationReader = []() -> std::unique_ptr<IVXIOMediaFoundationSourceReader> {
    return std::make_unique<TVXMediaFoundationSourceReader>();
  };
  factories.OpenModelessTwain = [](IVXIOTwainParams* TwainParams, TIOParams* IOParams, std::function<void()> Close,
                                   TVXMultiCallBack Page, bool NativePixelFormat) -> void* {
    auto* params = dynamic_cast<TVXTwainParams*>(TwainParams);
    if (params == nullptr) return nullptr;
    // The parameters' capability buffers and last failure go before a new
    // acquisition.
    params->FreeResources();
    params->LastError = 0;
    params->LastErrorStr.clear();
    return VXTWAINAcquireOpen(params, &params->TwainShared, IOParams, std::move(Close), std::move(Page),
                              NativePixelFormat);
  };
  // The handle is cast back unchecked, so pass only what OpenModelessTwain returned.
  factories.CloseModelessTwain = [](void* Handle) {
    pgrec g = static_cast<pgrec>(Handle);
    VXTWAINAcquireClose(g);
  };
  installIoAcquisitionFactories(factories);
  setTwainMessagePostedHook(scheduleTwainDelivery);
}

void uninstallAcquisitionFactories() noexcept {
  IoAcquisitionFactories factories = ioAcquisitionFactories();
  factories.CreateAcquireParams = nullptr;
  factories.CreateAcquireParamsFor = nullptr;
  factories.CreateTwainParams = nullptr;
  factories.CreateWIAParams = nullptr;
  factories.CreateDCIMParams = nullptr;
  factories.CreateDCIMParamsFor = nullptr;
  factories.WIAParamsOf = nullptr;
  factories.OpenModelessTwain = nullptr;
  factories.CloseModelessTwain = nullptr;
  factories.CreateDirectShow = nullptr;
  factories.CreateMediaFoundationReader = nullptr;
  installIoAcquisitionFactories(factories);
  // Without the hook, new messages schedule no delivery; one already queued may still run.
  setTwainMessagePostedHook(nullptr);
}

}  // namespace varnexa
