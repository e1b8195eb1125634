/*
 * Splits the value of a -tags flag into tags, and finds such a value in GOFLAGS. SplitBuildTags
 * chooses the form: a space anywhere sends the value to SplitQuoted, otherwise it is cut at
 * commas. GoflagsTags returns the value unsplit, in the form SplitBuildTags takes.
 */
#include "pkg/util/internal/load/buildtags.h"

#include "pkg/base/text.h"

namespace load {

namespace {

bool IsSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The older, space-separated form. A quote counts only where a tag begins,
// and the tag after a closing quote begins right after it.
lumbra::Result<std::vector<std::string>> SplitQuoted(std::string_view s) {
  std::vector<std::string> tags;
  size_t i = 0;
  while (i < s.size()) {
    if (IsSpaceByte(s[i])) {
      ++i;
      continue;
    }
    if (s[i] == '\'' || s[i] == '"') {
      char quote = s[i];
      size_t end = s.find(quote, i + 1);
      if (end == std::string_view::npos) {
        return {{}, lumbra::MakeError(std::string("unterminated ") + quote + " string")};
      }
      // An empty quoted tag is kept here, while the comma form drops empty parts.
      tags.emplace_back(s.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < s.size() && !IsSpaceByte(s[end])) ++end;
    tags.emplace_back(s.substr(i, end - i));
    i = end;
  }
  return {std::move(tags), nullptr};
}

}  // namespace

lumbra::Result<std::vector<std::string>> SplitBuildTags(std::string_view value) {
  // Only a space counts, not other white space: "a\tb" stays one tag.
  if (value.find(' ') != std::string_view::npos) return SplitQuoted(value);
  std::vector<std::string> tags;
  while (!value.empty()) {
    size_t comma = value.find(',');
    // Without a comma the length is npos, which takes the rest of the value.
    std::string_view tag = value.substr(0, comma);
    if (!tag.empty()) tags.emplace_back(tag);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return {std::move(tags), nullptr};
}

std::optional<std::string> GoflagsTags(std::string_view goflags) {
  std::optional<std::string> tags;
  for (std::string_view entry : lumbra::Fields(goflags)) {
    if (!entry.starts_with("-")) continue;
    entry.remove_prefix(entry.starts_with("--") ? 2 : 1);
    // Overwriting makes the last entry win; "-tags=" gives "", which is distinct from no entry.
    if (entry.starts_with("tags=")) tags = std::string(entry.substr(5));
  }
  return tags;
}

}  // namespace load
