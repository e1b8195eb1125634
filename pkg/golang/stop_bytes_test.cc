#include "pkg/golang/stop_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace golang {
namespace {

// Each kind of byte that stops the search, at every place of a text longer
// than two blocks, and searches that begin anywhere before it.
TEST(FindStopByteTest, FindsTheFirstStopWhereverItStands) {
  const std::string stops[] = {std::string(1, '\0'), "\x80", "\xFF", "\n", "*"};
  for (const std::string& stop : stops) {
    for (size_t at = 0; at < 40; ++at) {
      std::string s(40, 'a');
      s[at] = stop[0];
      for (size_t from = 0; from <= at; ++from) {
        EXPECT_EQ((FindStopByte<'\n', '*'>(s.data(), from, s.size())), at)
            << int(static_cast<unsigned char>(stop[0])) << " at " << at << " from " << from;
      }
      EXPECT_EQ((FindStopByte<'\n', '*'>(s.data(), at + 1, s.size())), s.size());
    }
  }
}

TEST(FindStopByteTest, BytesOutsideTheSetDoNotStop) {
  std::string s;
  for (int c = 1; c < 0x80; ++c) {
    if (c != '"' && c != '\\') s += static_cast<char>(c);
  }
  EXPECT_EQ((FindStopByte<'"', '\\'>(s.data(), 0, s.size())), s.size());
  // The end given is respected even when the text goes on.
  std::string t = "abc\n";
  EXPECT_EQ((FindStopByte<'\n'>(t.data(), 0, 3)), 3u);
  EXPECT_EQ((FindStopByte<'\n'>(t.data(), 3, 3)), 3u);
}

}  // namespace
}  // namespace golang
