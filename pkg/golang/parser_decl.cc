// The Go parser's declarations: import, constant, variable and type specs
// (with type parameter lists told apart from array lengths), functions and
// methods, and the file as a whole.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pkg/base/unicode.h"
#include "pkg/base/utf8.h"
#include "pkg/golang/parser_impl.h"
#include "pkg/golang/quote.h"
#include "pkg/golang/scanner.h"
#include "pkg/golang/token.h"

namespace golang {
namespace parser_internal {

namespace {

// Carries the parse from the package clause down through the imports to each top-level
// declaration. ParseFileBody reads the first token, checks the package clause, takes the leading
// imports, then either notes where it stopped or hands the rest to ParseDecl one declaration at a
// time. Only the package clause and the import specs are stored in `file`; other declarations are
// parsed for their errors alone. The methods share the current token and the node arena, so a node
// index is good only within its own declaration. Spec methods return end offsets, taken before the
// closing semicolon.
constexpr std::string_view kIllegalInImportPath = "!\"#$%&'()*,:;<=>?[\\]^{|}`";

// The ASCII bytes an import path may hold: graphic ('!' to '~'), less the
// illegal ones.
struct ImportPathBytes {
  bool ok[128] = {};
  constexpr ImportPathBytes() {
    for (int b = '!'; b <= '~'; ++b) ok[b] = true;
    for (char c : kIllegalInImportPath) ok[static_cast<unsigned char>(c)] = false;
  }
};
constexpr ImportPathBytes kImportPathBytes;

}  // namespace

// `"fmt"` is settled by the first loop. `""` is too short for it, so it reaches Unquote and fails
// as empty; raw strings and literals with escapes or non-ASCII bytes take that slower way too.
bool IsValidImportPath(std::string_view lit) {
  // Nearly every path is a double-quoted literal of ASCII without escapes:
  // its text is the literal's inside, checked where it lies.
  if (lit.size() > 2 && lit.front() == '"' && lit.back() == '"') {
    std::string_view inside = lit.substr(1, lit.size() - 2);
    bool plain = true;
    for (char c : inside) {
      unsigned char b = static_cast<unsigned char>(c);
      // This test must come before the table lookup, since the table has only 128 entries.
      if (b >= 0x80 || b == '\\' || b == '"') {
        plain = false;
        break;
      }
      if (!kImportPathBytes.ok[b]) return false;
    }
    if (plain) return true;
  }
  std::optional<std::string> unquoted = Unquote(lit);
  if (!unquoted || unquoted->empty()) return false;
  std::string_view path = *unquoted;
  size_t i = 0;
  while (i < path.size()) {
    unsigned char b = static_cast<unsigned char>(path[i]);
    if (b < 0x80) {
      if (!kImportPathBytes.ok[b]) return false;
      ++i;
      continue;
    }
    size_t width;
    char32_t r = lumbra::DecodeRune(path.substr(i), &width);
    // U+FFFD is itself a symbol in Unicode, so being graphic does not exclude it and it needs its
    // own test.
    if (!lumbra::IsGraphic(r) || lumbra::IsSpace(r) || r == lumbra::kRuneError) {
      return false;
    }
    i += width;
  }
  return true;
}

int Parser::ParseImportSpec(int doc) {
  ImportSpec spec;
  spec.doc = doc;
  spec.pos.offset = pos_;
  if (tok_ == Token::kPeriod) {
    spec.name = ".";
    NextToken();
  } else if (tok_ == Token::kIdent) {
    spec.name = std::string(lit_);
    ParseIdent();
  }
  int pos = pos_;
  if (tok_ == Token::kString) {
    spec.path = std::string(lit_);
    spec.path_pos.offset = pos;
    // An invalid path is reported but still kept in the spec. Both uses of lit_ must precede
    // NextToken, which replaces it.
    if (!IsValidImportPath(lit_)) Error(pos, "invalid import path: " + std::string(lit_));
    NextToken();
  } else if ((mode_ & kMissingImportPath) != 0) {
    Error(pos, "missing import path");
    AdvanceExprEnd();
    spec.path_pos.offset = pos;
  } else {
    Expect(Token::kString);
    spec.path_pos.offset = pos;
  }
  // With `"fmt"` at offset 7 the end is 12; with no path it is the position itself. It is computed
  // here because the spec is moved from below.
  int end = pos + static_cast<int>(spec.path.size());
  ExpectSemi();
  if (!bailed_) file.imports.push_back(std::move(spec));
  return end;
}

int Parser::ParseValueSpec(Token keyword, int iota) {
  int pos = pos_;
  int end = ParseIdentList();
  bool has_type = false;
  bool has_values = false;
  if (tok_ != Token::kEOF && tok_ != Token::kSemicolon && tok_ != Token::kRParen) {
    int typ = TryIdentOrType();
    has_type = typ >= 0;
    if (has_type) end = EndOf(typ);
    if (tok_ == Token::kAssign) {
      NextToken();
      end = EndOf(ParseList(true).back());
      has_values = true;
    }
  }
  ExpectSemi();
  // In a const group, `A = 1` followed by a bare `B` is fine, as B has iota 1 and no type. `B int`
  // without a value is an error, and so is a bare name at iota 0.
  if (keyword == Token::kConst && !has_values && (iota == 0 || has_type)) {
    Error(pos, "missing constant value");
  } else if (keyword == Token::kVar && !has_values && !has_type) {
    Error(pos, "missing variable type or initialization");
  }
  return end;
}

// Returns {name, constraint}: {x, -1} for a lone identifier, {-1, -1} when x cannot begin a type
// parameter list. `force` accepts a constraint that could also be an ordinary value, as when a
// comma follows.
std::pair<int, int> Parser::ExtractName(int x, bool force) {
  switch (KindOf(x)) {
    case NodeKind::kIdent:
      return {x, -1};
    case NodeKind::kBinary: {
      const Node& b = nodes_[x];
      if (b.op == Token::kMul) {
        if (KindOf(b.x) == NodeKind::kIdent && (force || IsTypeElem(b.y))) {
          int s = NewNode(NodeKind::kStar, b.aux, EndOf(b.y));
          // Read through nodes_ again, not through `b`: NewNode may grow the arena and move its
          // nodes, which leaves `b` dangling.
          At(s).x = nodes_[x].y;
          return {nodes_[x].x, s};
        }
      } else if (b.op == Token::kOr) {
        // Copied out because the recursive call may add nodes and so invalidate `b`.
        int bx = b.x, by = b.y, aux = b.aux;
        // `P *A | ~B` was parsed as `(P*A) | ~B`. The recursion peels P off the left side and
        // yields `*A`, and the union is then rebuilt as `*A | ~B`. The `~B` forces the reading of
        // `P*A` as a name and a pointer type.
        auto [name, lhs] = ExtractName(bx, force || IsTypeElem(by));
        if (name >= 0 && lhs >= 0) {
          int op = NewNode(NodeKind::kBinary, PosOf(lhs), EndOf(by));
          At(op).op = Token::kOr;
          At(op).x = lhs;
          At(op).y = by;
          At(op).aux = aux;
          return {name, op};
        }
      }
      break;
    }
    case NodeKind::kCall: {
      const Node& c = nodes_[x];
      // `P (C)` was parsed as a call of P; only a single argument without "..." can be a
      // constraint.
      if (KindOf(c.x) == NodeKind::kIdent && c.count == 1 && !c.flag &&
          (force || IsTypeElem(c.y))) {
        return {c.x, c.y};
      }
      break;
    }
    default:
      break;
  }
  return {-1, -1};
}

// Plain names do not count, as they may be constants: `N * M` gives false, `P * []int` true.
bool Parser::IsTypeElem(int x) const {
  switch (KindOf(x)) {
    case NodeKind::kArrayType:
    case NodeKind::kStructType:
    case NodeKind::kFuncType:
    case NodeKind::kInterfaceType:
    case NodeKind::kMapType:
    case NodeKind::kChanType:
      return true;
    case NodeKind::kBinary:
      return IsTypeElem(nodes_[x].x) || IsTypeElem(nodes_[x].y);
    case NodeKind::kUnary:
      return nodes_[x].op == Token::kTilde;
    case NodeKind::kParen:
      return IsTypeElem(nodes_[x].x);
    default:
      return false;
  }
}

int Parser::ParseGenericType(int name0, int typ0) {
  ParseParameterList(name0, typ0, Token::kRBrack);
  Expect(Token::kRBrack);
  if (tok_ == Token::kAssign) NextToken();
  return EndOf(ParseType());
}

int Parser::ParseTypeSpec() {
  int end;
  ParseIdent();
  if (tok_ == Token::kLBrack) {
    int lbrack = pos_;
    NextToken();
    if (tok_ == Token::kIdent) {
      // An array length or a type parameter list: parse an expression and
      // look at its shape.
      int x = ParseIdent();
      // With another "[" next, x stays a lone identifier and the test below takes it as a type
      // parameter, as in `[P []int]`.
      if (tok_ != Token::kLBrack) {
        ++expr_lev_;
        int lhs = ParsePrimaryExpr(x);
        x = ParseBinaryExpr(lhs, 1, false);
        --expr_lev_;
      }
      auto [pname, ptype] = ExtractName(x, tok_ == Token::kComma);
      // `[N]int` gives a name, no constraint and "]", so an array. `[P any]` stops at `any`, so it
      // is generic. `[P *C]` is a product and thus an array length, while `[P *C,` is generic
      // because of the comma.
      if (pname >= 0 && (ptype >= 0 || tok_ != Token::kRBrack)) {
        end = ParseGenericType(pname, ptype);
      } else {
        end = EndOf(ParseArrayType(lbrack, x));
      }
    } else {
      end = EndOf(ParseArrayType(lbrack, -1));
    }
  } else {
    if (tok_ == Token::kAssign) NextToken();
    end = EndOf(ParseType());
  }
  ExpectSemi();
  return end;
}

int Parser::ParseGenDecl(Token keyword) {
  // Saved first, since every NextToken resets lead_comment_. Within parentheses each spec takes
  // its own lead comment instead.
  int doc = lead_comment_;
  Expect(keyword);
  if (tok_ == Token::kLParen) {
    NextToken();
    for (int iota = 0; tok_ != Token::kRParen && tok_ != Token::kEOF; ++iota) {
      ParseSpec(keyword, lead_comment_, iota);
    }
    int rparen = Expect(Token::kRParen);
    ExpectSemi();
    return rparen + 1;
  }
  return ParseSpec(keyword, doc, 0);
}

int Parser::ParseSpec(Token keyword, int doc, int iota) {
  switch (keyword) {
    case Token::kImport:
      return ParseImportSpec(doc);
    case Token::kType:
      return ParseTypeSpec();
    default:
      return ParseValueSpec(keyword, iota);
  }
}

void Parser::ParseFuncDecl() {
  Expect(Token::kFunc);
  bool has_recv = false;
  int end;
  if (tok_ == Token::kLParen) {
    has_recv = true;
    ParseParameters(false, &end);
  }
  ParseIdent();
  int tparams = ParseParameters(true, &end);
  // The error is placed at the "[", and parsing goes on with the result and body.
  if (has_recv && tparams >= 0) Error(tparams, "method must have no type parameters");
  ParseResult();
  switch (tok_) {
    case Token::kLBrace:
      ParseBody();
      ExpectSemi();
      break;
    case Token::kSemicolon:
      // A semicolon ends a function without a body. If "{" comes next, as when it stands on its
      // own line, the body is still parsed, so that its statements are not taken for declarations.
      NextToken();
      if (tok_ == Token::kLBrace) {
        Error(pos_, "unexpected semicolon or newline before {");
        ParseBody();
        ExpectSemi();
      }
      break;
    default:
      ExpectSemi();
  }
}

void Parser::ParseDecl(bool (*sync)(Token)) {
  switch (tok_) {
    case Token::kConst:
    case Token::kVar:
    case Token::kType:
      ParseGenDecl(tok_);
      break;
    case Token::kFunc:
      ParseFuncDecl();
      break;
    // An import that follows another kind of declaration also ends up here, because ParseFileBody
    // takes imports only at the head.
    default:
      ErrorExpected(pos_, "declaration");
      Advance(sync);
  }
}

void Parser::ParseFileBody() {
  NextToken();
  // Errors in the very first token: not worth going on. (Here and below,
  // a broken package clause leaves nothing of the file, as in gofmt.)
  if (!errors_.empty()) {
    file = File();
    return;
  }
  // Must be read before Expect moves on and clears it.
  file.doc = lead_comment_;
  file.package_pos.offset = pos_;
  Expect(Token::kPackage);
  file.name_pos.offset = pos_;
  if (tok_ == Token::kIdent) file.package_name = std::string(lit_);
  ParseIdent();
  ExpectSemi();
  // A file whose package clause is broken is likely no Go source at all.
  if (!errors_.empty()) {
    file = File();
    return;
  }
  while (tok_ == Token::kImport) ParseGenDecl(Token::kImport);
  if (mode_ & kImportsOnly) {
    // The token after the imports has already been read, so pos_ and tok_ describe it.
    imports_end.next_pos = pos_;
    imports_end.next_is_eof = tok_ == Token::kEOF;
    imports_end.next_is_semicolon = tok_ == Token::kSemicolon;
    imports_end.after_semicolon = prev_tok_ == Token::kSemicolon;
    return;
  }
  while (tok_ != Token::kEOF) {
    ParseDecl(IsDeclStart);
    nodes_.clear();  // each declaration's nodes stand alone
  }
}

}  // namespace parser_internal
}  // namespace golang
