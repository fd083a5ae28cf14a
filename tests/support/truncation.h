#pragma once
// Feeding a reader every prefix of a valid file: a file cut anywhere must
// give a clean failure, never a crash, a hang or a read past its end.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace varnexa::testing {

// Calls Check(Prefix) for every proper prefix of File (lengths 0, Step,
// 2 x Step, ... below its size), each a copy of exactly that length so that
// AddressSanitizer sees any read past it. A failure inside Check names the
// prefix length; a fatal one ends the walk. File is any container of bytes
// or characters (a byte vector, a string).
template <class Container, class Check>
void forEachPrefix(const Container& File, Check&& CheckPrefix, size_t Step = 1) {
  for (size_t length = 0; length < File.size(); length += Step) {
    SCOPED_TRACE("prefix of " + std::to_string(length) + " of " + std::to_string(File.size()) + " bytes");
    const Container prefix(File.begin(), File.begin() + static_cast<std::ptrdiff_t>(length));
    CheckPrefix(prefix);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Every proper prefix of File shorter than FailBelow fails to load, and the
// longer ones are loaded without a fault (whatever they give). Load(Prefix)
// returns true when it loaded. Names the lengths that loaded when they
// should have failed.
template <class Container, class Load>
::testing::AssertionResult everyTruncationFails(const Container& File, Load&& LoadPrefix,
                                                size_t FailBelow = SIZE_MAX) {
  size_t loaded = 0;
  std::ostringstream lengths;
  forEachPrefix(File, [&](const Container& Prefix) {
    if (LoadPrefix(Prefix) && Prefix.size() < FailBelow && ++loaded <= 10) lengths << " " << Prefix.size();
  });
  if (loaded == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << loaded << " prefixes of " << File.size() << " bytes loaded, of lengths"
                                       << lengths.str() << (loaded > 10 ? " ..." : "");
}

}  // namespace varnexa::testing
