// The shared library's start-up: when the library is loaded, every module it
// holds gives the pack's start-up its start and end routines, so a program
// that links the pack starts all of it with one VXPackInitialize call and
// registers nothing by hand. Nothing starts before that call.
//
// The registration runs from a static initialiser, before the program's own
// static initialisers and main; the start-up's table is a function-local
// static in foundation/pack_startup.cpp, made on its first use, so it is ready
// whatever order the library's initialisers run in. A program that registers
// routines of its own for a place replaces these, as registerModule says.

#include "bitmap/gdiplus_binding.h"
#include "formats/builtin_formats.h"
#include "io/io_unit.h"
#include "procfront/processing_module.h"
#include "vocabulary/vocabulary_module.h"

namespace varnexa {
namespace {

// The one list of the modules' registration routines (each also callable by
// hand, by programs that link the module libraries themselves).
void registerPackModules() {
  registerGdiPlusModule();
  registerIoModule();
  registerFormatsModule();
  registerProcessingModule();
  // The translated words are a plain hook, in place from the load on.
  installVocabulary();
}

struct PackModulesRegistration {
  PackModulesRegistration() { registerPackModules(); }
};

const PackModulesRegistration registration;

}  // namespace
}  // namespace varnexa
