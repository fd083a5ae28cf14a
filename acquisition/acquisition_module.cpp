#include "acquisition/acquisition_module.h"

#include "acquisition/vxtwain.h"
#include "acquisition/vxwia.h"
#include "acquisition/vxxAcquire.h"
#include "io/varnexa_io.h"

namespace varnexa {

namespace {

// Choosing a TWAIN source makes TWAIN the owner's selected interface.
void selectTwainApi(TComponent* Owner) {
  if (auto* io = dynamic_cast<TVarnexaIO*>(Owner))
    if (auto* params = dynamic_cast<TVXAcquireParams*>(io->AcquireParams())) params->noteSelectedApi(vxaTwain);
}

}  // namespace

void installAcquisitionFactories() noexcept {
  IoAcquisitionFactories factories = ioAcquisitionFactories();
  factories.CreateTwainParams = createTwainParams;
  factories.CreateAcquireParams = [](TVarnexaIO* Owner) -> std::unique_ptr<IVXIOAcquireParams> {
    return std::make_unique<TVXAcquireParams>(Owner);
  };
  factories.CreateWIAParams = [](TVarnexaIO* Owner) -> std::unique_ptr<IVXIOWia> {
    auto wia = std::make_unique<TVXWia>(Owner);
    wia->OnProgress = [Owner](int32_t percentage) { return Owner->WIAProgressCallback(percentage); };
    return wia;
  };
  installIoAcquisitionFactories(factories);
  setTwainApiSelectionHook(selectTwainApi);
}

void uninstallAcquisitionFactories() noexcept {
  IoAcquisitionFactories factories = ioAcquisitionFactories();
  factories.CreateAcquireParams = nullptr;
  factories.CreateTwainParams = nullptr;
  factories.CreateWIAParams = nullptr;
  installIoAcquisitionFactories(factories);
  setTwainApiSelectionHook(nullptr);
}

}  // namespace varnexa
