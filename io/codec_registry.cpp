// The table of codec descriptors the format list fills at start-up.

#include "io/codec_registry.h"

#include <algorithm>
#include <utility>

#include "io/format_registry.h"

namespace varnexa::detail {

namespace {

// A handful of entries: a linear search beats any map here.
std::vector<CodecDescriptor>& table() {
  static std::vector<CodecDescriptor> codecs;
  return codecs;
}

}  // namespace

void registerCodec(const CodecDescriptor& Descriptor) {
  std::vector<CodecDescriptor>& codecs = table();
  auto found = std::find_if(codecs.begin(), codecs.end(),
                            [&](const CodecDescriptor& c) { return c.fileType == Descriptor.fileType; });
  if (found != codecs.end())
    *found = Descriptor;
  else
    codecs.push_back(Descriptor);
  if (Descriptor.install != nullptr) Descriptor.install(true);
}

void unregisterCodec(int32_t FileType) {
  std::vector<CodecDescriptor>& codecs = table();
  auto found =
      std::find_if(codecs.begin(), codecs.end(), [&](const CodecDescriptor& c) { return c.fileType == FileType; });
  if (found == codecs.end()) return;
  const auto install = found->install;
  codecs.erase(found);
  if (install != nullptr) install(false);
}

const CodecDescriptor* findCodec(int32_t FileType) noexcept {
  for (const CodecDescriptor& c : table())
    if (c.fileType == FileType) return &c;
  return nullptr;
}

const CodecDescriptor* platformImageCodec() noexcept { return findCodec(ioOtherWIC); }

std::vector<CodecDescriptor> registeredCodecs() { return table(); }

// As registerCodec and unregisterCodec do, the table changes before the
// install routines run, so a routine that reads the table sees it as it
// will be.
void restoreCodecs(const std::vector<CodecDescriptor>& Codecs) {
  const std::vector<CodecDescriptor> previous = std::exchange(table(), Codecs);
  for (const CodecDescriptor& c : previous)
    if (c.install != nullptr) c.install(false);
  for (const CodecDescriptor& c : table())
    if (c.install != nullptr) c.install(true);
}

}  // namespace varnexa::detail
