/*
 * Maps token kinds to spellings and precedences, and words to keyword tokens. The spelling table
 * is indexed by the numeric value of a Token, and the keyword hash table is filled from it at
 * compile time. A lookup thus costs one hash and at most one string comparison.
 */
#include "pkg/golang/token.h"

namespace golang {

namespace {

// Entries must stand in the order of the Token enum.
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

// Compares the counts alone, so kVar must stay the last enumerator, and two swapped spellings
// would still compile.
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
    // Assignments and the purely unary tokens, such as kNot, end here too.
    default:
      return 0;
  }
}

namespace {

// Keywords are found through a hash of their first two bytes and length,
// chosen so that no two keywords share a slot.
constexpr unsigned KeywordHash(std::string_view w) {
  // Reads two bytes, so `w` must have at least two. For "go": 103 + 4 * 111 + 6 * 2 = 559, and 559
  // & 63 is slot 47.
  return (static_cast<unsigned char>(w[0]) + 4u * static_cast<unsigned char>(w[1]) +
          6u * static_cast<unsigned>(w.size())) &
         63u;
}

// The keyword of each hash slot, or Token::kIdent for an empty slot.
struct KeywordTable {
  Token slot[64];
};

constexpr KeywordTable MakeKeywordTable() {
  KeywordTable t{};
  // Value initialization leaves the slots at kIllegal, the zero enumerator, so empty ones are set
  // explicitly.
  for (Token& s : t.slot) s = Token::kIdent;
  for (int k = static_cast<int>(Token::kBreak); k <= static_cast<int>(Token::kVar); ++k) {
    t.slot[KeywordHash(kSpellings[k])] = static_cast<Token>(k);
  }
  return t;
}

constexpr KeywordTable kKeywords = MakeKeywordTable();

constexpr bool EveryKeywordInItsSlot() {
  for (int k = static_cast<int>(Token::kBreak); k <= static_cast<int>(Token::kVar); ++k) {
    // When two keywords collide, the later one overwrites the earlier in MakeKeywordTable, and the
    // earlier then fails this test.
    if (kKeywords.slot[KeywordHash(kSpellings[k])] != static_cast<Token>(k)) return false;
  }
  return true;
}
static_assert(EveryKeywordInItsSlot(), "two keywords share a hash slot");

}  // namespace

Token LookupKeyword(std::string_view word) {
  // The bounds are the lengths of "go" and "fallthrough"; the lower one also protects the hash's
  // read of the second byte.
  if (word.size() < 2 || word.size() > 11) return Token::kIdent;
  Token t = kKeywords.slot[KeywordHash(word)];
  // An identifier can land in a keyword's slot, as "fox" does in that of "for", so the spelling
  // decides.
  if (t != Token::kIdent && kSpellings[static_cast<size_t>(t)] == word) return t;
  return Token::kIdent;
}

}  // namespace golang
