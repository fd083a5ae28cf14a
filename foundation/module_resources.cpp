/*
 * Keeps a process-wide list of byte blocks keyed by type and name, searched from front to back.
 * Registering takes the lock exclusively and lookups share it; entries hold views, so the bytes
 * themselves are never copied.
 */
#include "foundation/module_resources.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

struct Entry {
  ModuleResourceId type;
  ModuleResourceId name;
  std::span<const uint8_t> bytes;
};

struct Registry {
  std::shared_mutex mutex;
  std::vector<Entry> entries;
};

Registry& registry() {
  // Created on first use: registrations of other translation units may run
  // before this one's static initialisers. Never destroyed, so lookups from
  // static destructors stay safe.
  static auto* instance = new Registry;
  return *instance;
}

// The caller must hold the mutex, and use the result only while holding it: a later push_back may
// move the entries.
const Entry* findEntry(const Registry& r, const ModuleResourceId& type, const ModuleResourceId& name) {
  for (const Entry& e : r.entries)
    if (e.type.Matches(type) && e.name.Matches(name)) return &e;
  return nullptr;
}

}  // namespace

bool ModuleResourceId::Matches(const ModuleResourceId& Other) const noexcept {
  // The number 5 and the text "5" are different identifiers.
  if (fIsNumber != Other.fIsNumber) return false;
  return fIsNumber ? fNumber == Other.fNumber : SameText(fText, Other.fText);
}

bool registerModuleResource(const ModuleResourceId& Type, const ModuleResourceId& Name,
                            std::span<const uint8_t> Bytes) {
  Registry& r = registry();
  // One exclusive lock spans the search and the insertion, so two threads cannot both add the same
  // pair.
  std::unique_lock lock(r.mutex);
  if (findEntry(r, Type, Name) != nullptr) return false;
  r.entries.push_back(Entry{Type, Name, Bytes});
  return true;
}

std::optional<std::span<const uint8_t>> findModuleResource(const ModuleResourceId& Type,
                                                           const ModuleResourceId& Name) {
  Registry& r = registry();
  std::shared_lock lock(r.mutex);
  if (const Entry* e = findEntry(r, Type, Name)) return e->bytes;
  return std::nullopt;
}

}  // namespace varnexa
