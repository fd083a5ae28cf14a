#pragma once
// Running the independent programs the tests check against (ImageMagick's
// converter, djpeg, qpdf, exiftool, ...) and reading what they print.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace varnexa::testing {

// Where a program's error output goes when its output is collected.
enum class ErrorOutput : uint8_t {
  Collected,  // into the same text as the standard output
  Shown,      // to the test program's own error output
};

// Runs the program Argv[0] (a full path or a name looked up on the PATH)
// with the rest of Argv as its arguments, no shell; true when it exited 0.
// With Output, its standard output (and, as Errors says, its error output)
// is appended there. With a Limit above zero, a program still running when
// it has passed is killed, and the run counts as failed.
bool runProgram(const std::vector<std::string>& Argv, std::string* Output = nullptr,
                ErrorOutput Errors = ErrorOutput::Collected,
                std::chrono::milliseconds Limit = std::chrono::milliseconds::zero());

// Whether Name is a program on the PATH (or, with a slash, that file) that
// can be run; tests that need an optional one skip without it.
bool programAvailable(const std::string& Name);

// ImageMagick's converter from the distribution (never another program of
// that name on the PATH).
const std::string& imageMagickConvert();
// Runs ImageMagick's converter with Args; true when it exited 0.
bool runImageMagick(const std::vector<std::string>& Args);

}  // namespace varnexa::testing
