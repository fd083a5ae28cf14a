#pragma once
// Checking that a call raises a given kind of exception with a given text.
// Another kind of exception passes through to the test, which reports it.

#include <gtest/gtest.h>

#include <string>

namespace varnexa::testing {

namespace raises_detail {

template <class E, class Action, class Accept>
::testing::AssertionResult raisesMatching(Action&& Run, Accept&& TextIsRight, const char* Wanted,
                                          const std::string& Text) {
  try {
    Run();
  } catch (const E& e) {
    const std::string text = e.what();
    if (TextIsRight(text)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "raised \"" << text << "\", " << Wanted << " \"" << Text << "\"";
  }
  return ::testing::AssertionFailure() << "raised nothing, " << Wanted << " \"" << Text << "\"";
}

}  // namespace raises_detail

// Run raises an E whose text (what()) is Text.
template <class E, class Action>
::testing::AssertionResult raises(Action&& Run, const std::string& Text) {
  return raises_detail::raisesMatching<E>(
      Run, [&Text](const std::string& Got) { return Got == Text; }, "expected", Text);
}

// Run raises an E whose text (what()) contains Part.
template <class E, class Action>
::testing::AssertionResult raisesContaining(Action&& Run, const std::string& Part) {
  return raises_detail::raisesMatching<E>(
      Run, [&Part](const std::string& Got) { return Got.find(Part) != std::string::npos; }, "expected a text with",
      Part);
}

}  // namespace varnexa::testing
