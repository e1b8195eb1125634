// Go-style quoting and unquoting of string literals.
#ifndef LUMBRA_PKG_GOLANG_QUOTE_H_
#define LUMBRA_PKG_GOLANG_QUOTE_H_

#include <optional>
#include <string>
#include <string_view>

namespace golang {

// Go's %q of a text: double-quoted; \" \\; \a \b \f \n \r \t \v; other bytes
// < 0x20 as \xHH; a byte not starting a valid UTF-8 sequence as \xHH
// (decoding resumes at the next byte); printable characters (Unicode
// categories L, M, N, P, S, and the ASCII space) as themselves; anything else
// as \uHHHH below U+10000 else \UHHHHHHHH. Lower-case hex.
std::string Quote(std::string_view s);

// The value of a Go string literal, interpreted ("...") or raw (`...`,
// carriage returns removed); nullopt when the literal is not valid. As Go's
// own unquoting does, it also takes a rune literal ('x', '\'', '\u00e9') for
// the text of its one character, and '' for the empty text. Inside "..." and
// '...' a byte that is not valid UTF-8 reads as U+FFFD unless escaped.
std::optional<std::string> Unquote(std::string_view literal);

}  // namespace golang

#endif  // LUMBRA_PKG_GOLANG_QUOTE_H_
