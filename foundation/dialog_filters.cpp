/*
 * Maps between a file extension and the entry of a dialog filter text, working on the positions of
 * the "|" separators. One function counts the bars before a mention to get an index, the other
 * skips bars to reach an entry's patterns. A miss gives index 1 or an empty extension.
 */
#include "foundation/dialog_filters.h"

#include <algorithm>
#include <cctype>

namespace varnexa {

namespace {

std::string lowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

int32_t VXFilterIndexOfExt(const std::string& Filter, const std::string& Ext, bool SkipFirst,
                           bool WantLater) {
  const std::string ext = lowerAscii(Ext);
  if (ext.empty()) return 1;
  std::size_t position = Filter.find(ext);
  if (position == std::string::npos) return 1;
  if (WantLater && !SkipFirst) {
    const std::size_t second = Filter.find(ext, position + 1);
    if (second != std::string::npos) {
      const std::size_t third = Filter.find(ext, second + 1);
      if (third != std::string::npos) position = third;
    }
  }
  // In "Images (*.jpg)|*.jpg|JPEG (*.jpg)|*.jpg" the third ".jpg" has two bars before it, and 2 /
  // 2 + 1 gives entry 2. A mention in a pattern part, after an odd number of bars, rounds down to
  // its own entry.
  const auto bars = std::count(Filter.begin(), Filter.begin() + static_cast<std::ptrdiff_t>(position), '|');
  return static_cast<int32_t>(bars / 2 + 1);
}

void VXFilterExtension(const std::string& Filter, int32_t FilterIndex, std::string& Ext) {
  Ext.clear();
  if (FilterIndex < 1) return;
  // The patterns of entry i are the (2 i)-th part, counting from 1.
  const int64_t wanted = int64_t{FilterIndex} * 2 - 1;
  int64_t part = 0;
  std::size_t start = 0;
  while (part < wanted) {
    const std::size_t bar = Filter.find('|', start);
    if (bar == std::string::npos) return;
    start = bar + 1;
    ++part;
  }
  std::string patterns = lowerAscii(Filter.substr(start, Filter.find('|', start) - start));
  // A lone "*" stays as it is; "*.*" becomes ".*".
  if (patterns.size() > 1 && patterns[0] == '*') patterns.erase(0, 1);
  Ext = patterns.substr(0, patterns.find(';'));
}

}  // namespace varnexa
