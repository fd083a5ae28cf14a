// GLib's quark table grows by allocating a bigger block and leaving the old
// one to readers that may still hold it. The first block, made by GLib's
// constructor when the library is loaded, turns unreachable once the
// process has registered more than 2048 names, as the many GStreamer
// plugins of the capture tests do; the leak checker would then report it.
// Before anything else runs, that block is found (the one GLib's own data
// points at, of the block's size, holding the first name) and marked as not
// leaked. Sanitizer builds only.

#if defined(__SANITIZE_ADDRESS__) || defined(VARNEXA_SANITIZER_RUNTIME)

#include <dlfcn.h>
#include <link.h>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The sanitizer run-time's own calls.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
extern "C" void __lsan_ignore_object(const void* p);

namespace {

constexpr size_t kGqkBlockBytes = 2048 * sizeof(char*);

struct GqkSearch {
  const char* firstName = nullptr;
  bool found = false;
};

int gqkSearchGlib(dl_phdr_info* Info, size_t, void* Data) {
  auto* search = static_cast<GqkSearch*>(Data);
  if (Info->dlpi_name == nullptr || std::strstr(Info->dlpi_name, "libglib-2.0.so") == nullptr) return 0;
  for (int i = 0; i < Info->dlpi_phnum && !search->found; ++i) {
    const ElfW(Phdr)& segment = Info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) == 0) continue;
    uintptr_t at = (Info->dlpi_addr + segment.p_vaddr + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*);
    const uintptr_t end = Info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
    for (; at + sizeof(void*) <= end; at += sizeof(void*)) {
      void* block = *reinterpret_cast<void* const*>(at);
      if (block == nullptr || !__sanitizer_get_ownership(block) ||
          __sanitizer_get_allocated_size(block) != kGqkBlockBytes ||
          static_cast<const char* const*>(block)[1] != search->firstName)
        continue;
      __lsan_ignore_object(block);
      search->found = true;
      break;
    }
  }
  return 1;
}

bool gqkKeepFirstBlock() {
  // GLib stays loaded for the program's life.
  void* glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (glib == nullptr) glib = dlopen("libglib-2.0.so.0", RTLD_NOW);
  if (glib == nullptr) return false;
  using QuarkToString = const char* (*)(uint32_t);
  using QuarkFromString = uint32_t (*)(const char*);
  auto toString = reinterpret_cast<QuarkToString>(dlsym(glib, "g_quark_to_string"));
  auto fromString = reinterpret_cast<QuarkFromString>(dlsym(glib, "g_quark_from_static_string"));
  if (toString == nullptr || fromString == nullptr) return false;
  // The first name exists (this one, when nothing registered one before).
  (void)fromString("varnexa-tests");
  GqkSearch search;
  search.firstName = toString(1);
  if (search.firstName == nullptr) return false;
  dl_iterate_phdr(&gqkSearchGlib, &search);
  return search.found;
}

const bool gqkKept = gqkKeepFirstBlock();

}  // namespace

#endif
