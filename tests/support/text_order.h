// ExpectTextsInOrder: a test check that a text (a log, a program's output) holds each of the
// given parts, each one after the end of the one before. Test-only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inxbld::testing {

// Fails the test, naming the first part missing and showing the whole text, when a part is
// absent or out of order.
inline void ExpectTextsInOrder(const std::string& text, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const auto& part : parts) {
    const size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing after position " << at << ": " << part
                                        << "\n--- text ---\n" << text;
    at = found + part.size();
  }
}

}  // namespace inxbld::testing
