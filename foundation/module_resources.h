#pragma once
// Resources of the pack's own modules (cursors, bitmaps, texts), compiled
// into its binaries. A module registers each block under a type and a name,
// as resource scripts named them; lookups find it by the same pair.
//
// The table is filled from a module's start routine or by static
// registration objects. In a static library, a translation unit that nothing
// references is left out by the linker together with its registration
// objects, so a table of generated data is best registered from a function
// the module's start-up calls.
//
// Registration and lookup take a lock and may run on any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/rtl/export.h"

namespace varnexa {

// A resource type or name: a number (resource scripts use 1..65535) or a
// text. Texts match ignoring ASCII case, as resource names always have.
class VARNEXA_API ModuleResourceId {
public:
  ModuleResourceId(int32_t Number) : fIsNumber(true), fNumber(Number) {}
  ModuleResourceId(std::string_view Text) : fText(Text) {}
  ModuleResourceId(const char* Text) : fText(Text) {}

  bool IsNumber() const noexcept { return fIsNumber; }
  int32_t Number() const noexcept { return fNumber; }
  const std::string& Text() const noexcept { return fText; }
  bool Matches(const ModuleResourceId& Other) const noexcept;

private:
  bool fIsNumber = false;
  int32_t fNumber = 0;
  std::string fText;
};

// Bytes must outlive every lookup: a static array of the module. False when
// the pair is registered already (the first registration stays).
[[nodiscard]] VARNEXA_API bool registerModuleResource(const ModuleResourceId& Type, const ModuleResourceId& Name,
                                          std::span<const uint8_t> Bytes);
// The bytes, or nothing when no module registered the pair.
VARNEXA_API std::optional<std::span<const uint8_t>> findModuleResource(const ModuleResourceId& Type,
                                                           const ModuleResourceId& Name);

// Registers at static initialisation: a namespace-scope object next to the
// data it names.
class VARNEXA_API ModuleResourceRegistration {
public:
  ModuleResourceRegistration(const ModuleResourceId& Type, const ModuleResourceId& Name,
                             std::span<const uint8_t> Bytes)
      : fRegistered(registerModuleResource(Type, Name, Bytes)) {}
  // False when the pair had been registered before.
  bool Registered() const noexcept { return fRegistered; }

private:
  bool fRegistered;
};

}  // namespace varnexa
