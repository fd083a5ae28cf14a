#include "acquisition/acquisition_module.h"

#include "acquisition/vxwia.h"
#include "acquisition/vxxAcquire.h"
#include "io/varnexa_io.h"

namespace varnexa {

void installAcquisitionFactories() noexcept {
  IoAcquisitionFactories factories = ioAcquisitionFactories();
  factories.CreateAcquireParams = [](TVarnexaIO* Owner) -> std::unique_ptr<IVXIOAcquireParams> {
    return std::make_unique<TVXAcquireParams>(Owner);
  };
  factories.CreateWIAParams = [](TVarnexaIO* Owner) -> std::unique_ptr<IVXIOWia> {
    auto wia = std::make_unique<TVXWia>(Owner);
    wia->OnProgress = [Owner](int32_t percentage) { return Owner->WIAProgressCallback(percentage); };
    return wia;
  };
  installIoAcquisitionFactories(factories);
}

void uninstallAcquisitionFactories() noexcept {
  IoAcquisitionFactories factories = ioAcquisitionFactories();
  factories.CreateAcquireParams = nullptr;
  factories.CreateWIAParams = nullptr;
  installIoAcquisitionFactories(factories);
}

}  // namespace varnexa
