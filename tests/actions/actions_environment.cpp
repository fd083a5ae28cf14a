// The whole program runs with a widget application, the registered formats,
// the services of the input/output and processing modules and the
// translated words in place, as a program linking the pack has them. The
// file-dialog tests put their own dialogs in place.

#include <gtest/gtest.h>

#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "platform/widgets/application.h"
#include "procfront/proc_unit.h"
#include "vocabulary/vocabulary_module.h"

namespace varnexa {
namespace {

class ActionsEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    Application()->Initialize();
    installIoServices();
    installProcessingServices();
    registerBuiltinFormats();
    VXFillFormatRegistry();
    installVocabulary();
  }
  void TearDown() override {
    uninstallVocabulary();
    unregisterBuiltinFormats();
    uninstallProcessingServices();
  }
};

const auto* const actionsEnvironment = ::testing::AddGlobalTestEnvironment(new ActionsEnvironment);

}  // namespace
}  // namespace varnexa
