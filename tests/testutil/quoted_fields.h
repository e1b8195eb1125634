// Reading the output of small Go programs that the oracle tests run: lines of
// space-separated Go-quoted texts.
#ifndef LUMBRA_TESTS_TESTUTIL_QUOTED_FIELDS_H_
#define LUMBRA_TESTS_TESTUTIL_QUOTED_FIELDS_H_

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pkg/golang/quote.h"

namespace testutil {

// The unquoted values of the Go-quoted texts on `line`, in order.
inline std::vector<std::string> QuotedFields(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '"') {
      i++;
      continue;
    }
    size_t end = i + 1;
    while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
    std::optional<std::string> s = golang::Unquote(line.substr(i, end + 1 - i));
    EXPECT_TRUE(s.has_value()) << line;
    out.push_back(s.value_or(""));
    i = end + 1;
  }
  return out;
}

}  // namespace testutil

#endif  // LUMBRA_TESTS_TESTUTIL_QUOTED_FIELDS_H_
