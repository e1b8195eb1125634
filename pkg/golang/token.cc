#include "pkg/golang/token.h"

namespace golang {

namespace {

constexpr std::string_view kSpellings[] = {
    "ILLEGAL", "EOF", "COMMENT", "IDENT", "INT", "FLOAT", "IMAG", "CHAR", "STRING",
    "+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "&^",
    "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", "&^=",
    "&&", "||", "<-", "++", "--", "==", "<", ">", "=", "!", "!=", "<=", ">=", ":=",
    "...", "(", "[", "{", ",", ".", ")", "]", "}", ";", ":", "~",
    "break", "case", "chan", "const", "continue", "default", "defer", "else",
    "fallthrough", "for", "func", "go", "goto", "if", "import", "interface", "map",
    "package", "range", "return", "select", "struct", "switch", "type", "var",
};

static_assert(sizeof(kSpellings) / sizeof(kSpellings[0]) ==
              static_cast<size_t>(Token::kVar) + 1);

}  // namespace

std::string_view TokenString(Token t) { return kSpellings[static_cast<size_t>(t)]; }

int Precedence(Token t) {
  switch (t) {
    case Token::kLOr:
      return 1;
    case Token::kLAnd:
      return 2;
    case Token::kEql:
    case Token::kNeq:
    case Token::kLss:
    case Token::kLeq:
    case Token::kGtr:
    case Token::kGeq:
      return 3;
    case Token::kAdd:
    case Token::kSub:
    case Token::kOr:
    case Token::kXor:
      return 4;
    case Token::kMul:
    case Token::kQuo:
    case Token::kRem:
    case Token::kShl:
    case Token::kShr:
    case Token::kAnd:
    case Token::kAndNot:
      return 5;
    default:
      return 0;
  }
}

Token LookupKeyword(std::string_view word) {
  if (word.size() < 2 || word.size() > 11 || word[0] < 'b' || word[0] > 'v') return Token::kIdent;
  for (int t = static_cast<int>(Token::kBreak); t <= static_cast<int>(Token::kVar); ++t) {
    if (kSpellings[t] == word) return static_cast<Token>(t);
  }
  return Token::kIdent;
}

}  // namespace golang
