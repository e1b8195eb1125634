// The lexical tokens of Go source, with the spellings that error messages
// use, and the operator precedences of binary expressions.
#ifndef LUMBRA_PKG_GOLANG_TOKEN_H_
#define LUMBRA_PKG_GOLANG_TOKEN_H_

#include <string_view>

namespace golang {

// A Go token kind.
enum class Token : unsigned char {
  kIllegal,
  kEOF,
  kComment,
  // Literal classes: the token's text is shown as it is written.
  kIdent,
  kInt,
  kFloat,
  kImag,
  kChar,
  kString,
  // Operators and delimiters.
  kAdd,     // +
  kSub,     // -
  kMul,     // *
  kQuo,     // /
  kRem,     // %
  kAnd,     // &
  kOr,      // |
  kXor,     // ^
  kShl,     // <<
  kShr,     // >>
  kAndNot,  // &^
  kAddAssign,
  kSubAssign,
  kMulAssign,
  kQuoAssign,
  kRemAssign,
  kAndAssign,
  kOrAssign,
  kXorAssign,
  kShlAssign,
  kShrAssign,
  kAndNotAssign,
  kLAnd,    // &&
  kLOr,     // ||
  kArrow,   // <-
  kInc,     // ++
  kDec,     // --
  kEql,     // ==
  kLss,     // <
  kGtr,     // >
  kAssign,  // =
  kNot,     // !
  kNeq,     // !=
  kLeq,     // <=
  kGeq,     // >=
  kDefine,  // :=
  kEllipsis,
  kLParen,
  kLBrack,
  kLBrace,
  kComma,
  kPeriod,
  kRParen,
  kRBrack,
  kRBrace,
  kSemicolon,
  kColon,
  kTilde,
  // Keywords.
  kBreak,
  kCase,
  kChan,
  kConst,
  kContinue,
  kDefault,
  kDefer,
  kElse,
  kFallthrough,
  kFor,
  kFunc,
  kGo,
  kGoto,
  kIf,
  kImport,
  kInterface,
  kMap,
  kPackage,
  kRange,
  kReturn,
  kSelect,
  kStruct,
  kSwitch,
  kType,
  kVar,
};

// The token's spelling: the operator or keyword itself, or the class name
// ("IDENT", "EOF", ...) for the other kinds.
std::string_view TokenString(Token t);

// Whether the token is an identifier or a basic literal.
inline bool IsLiteral(Token t) { return t >= Token::kIdent && t <= Token::kString; }
inline bool IsKeyword(Token t) { return t >= Token::kBreak; }

// The precedence of a binary operator (1 for ||, up to 5 for * / % << >> &
// &^), or 0 when the token is not one.
int Precedence(Token t);

// The keyword spelled `word`, or kIdent when it is none.
Token LookupKeyword(std::string_view word);

}  // namespace golang

#endif  // LUMBRA_PKG_GOLANG_TOKEN_H_
