// UTF-8 text helpers in Go's manner: decoding that reads a bad byte as
// U+FFFD, Go's notion of white space, trimming and splitting at it.
#ifndef LUMBRA_PKG_GOLANG_TEXT_H_
#define LUMBRA_PKG_GOLANG_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace golang {

// Decodes the code point at the start of `s` (not empty) and sets `len` to
// its length; a byte that begins no valid sequence reads as U+FFFD of length 1.
char32_t DecodeRune(std::string_view s, size_t* len);

// Appends the UTF-8 encoding of `r`.
void AppendRune(std::string* out, char32_t r);

// Go's white space: the ASCII blanks, U+0085, U+00A0 and the other Unicode
// White_Space characters.
bool IsSpace(char32_t r);

// `s` without leading and trailing white space.
std::string_view TrimSpace(std::string_view s);

// The runs of `s` between white space.
std::vector<std::string_view> Fields(std::string_view s);

}  // namespace golang

#endif  // LUMBRA_PKG_GOLANG_TEXT_H_
