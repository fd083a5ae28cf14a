/*
 * Keeps one map from control class name to hook factory for the whole program, with a mutex held
 * around each access. Creation looks the factory up and runs it on the control.
 */
#include "platform/widgets/style_hooks.h"

#include <map>
#include <mutex>

namespace varnexa {

namespace {

struct HookRegistry {
  std::mutex lock;
  std::map<std::string, TStyleHookClass> hooks;
};

HookRegistry& registry() {
  static HookRegistry r;
  return r;
}

}  // namespace

void RegisterStyleHook(const std::string& ClassKey, TStyleHookClass Hook) {
  HookRegistry& r = registry();
  std::lock_guard guard(r.lock);
  r.hooks[ClassKey] = std::move(Hook);
}

void UnregisterStyleHook(const std::string& ClassKey) {
  HookRegistry& r = registry();
  std::lock_guard guard(r.lock);
  r.hooks.erase(ClassKey);
}

bool StyleHookRegistered(const std::string& ClassKey) {
  HookRegistry& r = registry();
  std::lock_guard guard(r.lock);
  return r.hooks.contains(ClassKey);
}

std::unique_ptr<TStyleHook> CreateStyleHook(const std::string& ClassKey, TWinControl* Control) {
  TStyleHookClass make;
  {
    HookRegistry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.hooks.find(ClassKey);
    if (it == r.hooks.end() || !it->second) return nullptr;
    // Copied so that the factory runs after the lock is released; it may then use the registry
    // itself without deadlocking on the non-recursive mutex.
    make = it->second;
  }
  return make(Control);
}

}  // namespace varnexa
