// The whole program runs with a widget application, the registered formats,
// the dialogs' hooks and the translated words in place, as a program
// linking the pack has them.

#include <gtest/gtest.h>

#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "platform/widgets/application.h"
#include "uikit/uikit_module.h"
#include "vocabulary/vocabulary_module.h"

namespace varnexa {
namespace {

class UikitEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    Application()->Initialize();
    registerBuiltinFormats();
    VXFillFormatRegistry();
    installUikitDialogHooks();
    installVocabulary();
  }
  void TearDown() override {
    uninstallVocabulary();
    uninstallUikitDialogHooks();
    unregisterBuiltinFormats();
  }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new UikitEnvironment);

}  // namespace
}  // namespace varnexa
