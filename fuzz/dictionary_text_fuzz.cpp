// Feeds bytes to the dictionary's text reader (the text's first character
// picks JSON or XML). Whatever it reads must write back as JSON that reads
// again without fault into the same dictionary, and must write as XML that
// the reader survives.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/dictionary.h"
#include "foundation/dictionary_text.h"
#include "platform/rtl/exceptions.h"

using namespace varnexa;

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "dictionary_text: %s\n", what);
  std::abort();
}

// Typed reads of every top-level key, recursive, to walk the "#text" paths.
void readAll(TVXDictionary& dict) {
  TVXStrStrEnumerator e;
  while (dict.GetNext(&e)) {
    const std::string key = e.item->key;
    try { (void)dict.GetString(key, true); } catch (const Exception&) {}
    try { (void)dict.GetInteger(key, true); } catch (const Exception&) {}
    try { (void)dict.GetDouble(key, true); } catch (const Exception&) {}
    try { (void)dict.GetBoolean(key, true); } catch (const Exception&) {}
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TVXDictionary dict;
  if (!dict.Parse(text)) return 0;

  const std::string json = dict.Dump(vxplJSON);
  TVXDictionary again;
  if (!again.Parse(json)) fail("written JSON does not read back");
  if (again.Count() != dict.Count() || again.Dump(vxplJSON) != json) fail("JSON round trip differs");

  TVXDictionary copy;
  copy.Assign(&dict);
  if (copy.Dump(vxplJSON) != json) fail("Assign differs");

  TVXDictionary fromXML;
  (void)fromXML.Parse(dict.Dump(vxplXML));

  readAll(dict);
  return 0;
}
