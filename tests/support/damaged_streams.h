#pragma once
// Loading damaged copies of a valid stream: bytes overwritten at known
// places, and the reason a load gives for its failure. Header-only, for the
// programs that link the foundation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/failure.h"
#include "platform/rtl/streams.h"

namespace varnexa::testing {

// What is overwritten, where, and with which bytes.
struct Damage {
  const char* what;
  size_t offset;
  std::vector<uint8_t> bytes;
};

// Stream with D's bytes written over it at D's offset; the bytes must be
// there.
inline std::string damaged(std::string Stream, const Damage& D) {
  for (size_t i = 0; i < D.bytes.size(); ++i) Stream.at(D.offset + i) = static_cast<char>(D.bytes[i]);
  return Stream;
}

// Load(stream) over a stream holding Bytes; Reason (when given) receives the
// reason of the failure recorded meanwhile, empty when none was.
template <class Load>
bool loadReporting(const std::string& Bytes, std::string* Reason, Load&& LoadFrom) {
  FailureScope scope;
  TStringStream in(Bytes);
  const bool ok = LoadFrom(&in);
  if (Reason) *Reason = scope.reason();
  return ok;
}

}  // namespace varnexa::testing
