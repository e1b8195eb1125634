// The Go parser's inside, shared by its sections and by nothing else: the
// light tree of expressions it builds, and the Parser class itself.
//
// The Parser is a recursive descent over the whole grammar. Its methods are
// defined by grammar area, in the order of the language:
//   parser.cc       the entry points, tokens and comments, errors and
//                   recovery, nesting, identifiers
//   parser_expr.cc  expressions, operands, composite literals
//   parser_type.cc  types, parameter lists, type parameters and type sets
//   parser_stmt.cc  statements and blocks
//   parser_decl.cc  declarations, imports, the file
// It builds a tree of expression and type nodes (kept in one arena, freed
// with the parser) because some checks and error messages depend on the
// shape of what was parsed; of the file it keeps only the package clause,
// the imports and the comments.
#ifndef LUMBRA_PKG_GOLANG_PARSER_IMPL_H_
#define LUMBRA_PKG_GOLANG_PARSER_IMPL_H_

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "pkg/golang/parser.h"
#include "pkg/golang/scanner.h"
#include "pkg/golang/token.h"

namespace golang {
namespace parser_internal {

// Nesting deeper than this is refused, as gofmt refuses it.
inline constexpr int kMaxNestLev = 100000;
// Composite literal values nest without the limit above; they get one of
// their own so that no input can exhaust the stack.
inline constexpr int kMaxLiteralNest = 1000000;

// The kinds of expression and type nodes.
enum class NodeKind : unsigned char {
  kBad,
  kIdent,
  kBasicLit,
  kFuncLit,
  kCompositeLit,
  kParen,
  kSelector,
  kIndex,
  kIndexList,
  kSlice,
  kTypeAssert,
  kCall,
  kStar,
  kUnary,
  kBinary,
  kKeyValue,
  kEllipsis,
  kArrayType,
  kStructType,
  kFuncType,
  kInterfaceType,
  kMapType,
  kChanType,
};

// The direction bits of a channel type (Node::dir); both for "chan T".
inline constexpr unsigned char kChanSend = 1;
inline constexpr unsigned char kChanRecv = 2;

// One expression or type node. Children are indices into the arena, -1 for
// none. What `x`, `y` and `aux` hold depends on the kind:
//   Paren, Selector, Star, Unary, TypeAssert, Ellipsis: x = operand
//   Binary: x, y = operands;  KeyValue: x = key, y = value
//   Call: x = function, y = first argument, count = number of arguments,
//         flag = has "..."
//   ArrayType: x = length (or -1), y = element;  ChanType: x = value,
//         dir = direction, aux = position of the arrow
//   TypeAssert: flag = ".(type)"
struct Node {
  NodeKind kind = NodeKind::kBad;
  Token op = Token::kIllegal;
  unsigned char dir = 0;
  bool flag = false;
  int pos = 0;
  int end = 0;
  int x = -1;
  int y = -1;
  int aux = 0;
  int count = 0;
};

// A list of node indices. The first few are kept in place, which covers
// nearly every expression list, so that short lists allocate nothing.
class NodeList {
 public:
  void push_back(int v) {
    if (n_ < kInline) {
      first_[n_] = v;
    } else {
      more_.push_back(v);
    }
    ++n_;
  }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  int operator[](size_t i) const { return i < kInline ? first_[i] : more_[i - kInline]; }
  int back() const { return (*this)[n_ - 1]; }

 private:
  static constexpr size_t kInline = 4;
  int first_[kInline] = {};
  size_t n_ = 0;
  std::vector<int> more_;
};

// NodeArena moves nodes with realloc.
static_assert(std::is_trivially_copyable_v<Node> && std::is_trivially_destructible_v<Node>);

// The nodes of one parse, stored flat and addressed by index. Only what the
// parser asks of it: appending, dropping everything past a mark, clearing.
// Storage is kept across clears, so that later declarations allocate
// nothing.
class NodeArena {
 public:
  int Add(NodeKind kind, int pos, int end) {
    if (size_ == cap_) [[unlikely]] Grow();
    Node& n = *new (data_.get() + size_) Node;
    n.kind = kind;
    n.pos = pos;
    n.end = end;
    return static_cast<int>(size_++);
  }
  Node& operator[](size_t i) { return data_.get()[i]; }
  const Node& operator[](size_t i) const { return data_.get()[i]; }
  size_t size() const { return size_; }
  // Drops the nodes from index `mark` on (mark <= size()).
  void resize(size_t mark) { size_ = mark; }
  void clear() { size_ = 0; }

 private:
  // Frees the storage, which Grow takes from malloc.
  struct Free {
    void operator()(Node* p) const { std::free(p); }
  };
  void Grow();

  // Raw storage: a node is constructed only when it is added.
  std::unique_ptr<Node, Free> data_;
  size_t size_ = 0;
  size_t cap_ = 0;
};

// The kinds of simple statements, as far as the parser tells them apart.
enum class StmtKind : unsigned char { kNone, kExpr, kAssign, kSend, kIncDec, kLabeled, kBad };

// A simple statement: what the callers of ParseSimpleStmt look at.
struct Stmt {
  StmtKind kind = StmtKind::kNone;
  int pos = 0;
  Token tok = Token::kIllegal;  // assignment operator
  int tok_pos = 0;
  NodeList lhs;
  NodeList rhs;
  int x = -1;  // the expression of an expression statement
  int end = 0;
};

// Where a simple statement stands: what it may be besides the basic forms.
enum class StmtMode { kBasic, kLabelOk, kRangeOk };

// One parameter of a parameter list before names and types are sorted out.
struct Param {
  int name = -1;  // an identifier node
  int type = -1;
};

// One recorded error, with its position as it read when the error was
// found (a line directive seen later does not move it).
struct RawError {
  RawError(int at, const ReportedPos& p, std::string text)
      : offset(at), filename(p.filename), line(p.line), column(p.column),
        msg(std::move(text)) {}
  int offset;
  std::string filename;
  int line;
  int column;
  std::string msg;
};

// Whether an import path literal names a valid path: it unquotes, is not
// empty, and holds only graphic characters other than spaces and
// !"#$%&'()*,:;<=>?[\]^`{|} and U+FFFD.
bool IsValidImportPath(std::string_view lit);

// The parse of one file: a recursive descent that follows gofmt's parser in
// what it accepts, in its error recovery and in the errors it records, so
// that verdicts, messages and error counts agree. Positions are byte offsets
// into the source; the parse functions return the node they built (an index
// into the arena) or, where they say so, the end offset of what they parsed.
class Parser : public ScanErrorSink {
 public:
  Parser(std::string_view filename, std::string_view src, unsigned mode)
      : src_(src), mode_(mode), scanner_(src, this, (mode & kParseComments) != 0, filename) {}

  void ScanError(int offset, std::string msg) override {
    errors_.emplace_back(offset, scanner_.Report(offset), std::move(msg));
  }

  // Parses the whole source (or its head, with kImportsOnly) into `file`.
  void Run() { ParseFileBody(); }

  File file;
  ImportsEnd imports_end;  // filled by an imports-only parse that got past them
  std::vector<RawError> errors_;
  int max_nest_ = 0;  // the deepest nesting met
  // The nesting refused; lower when the parse cannot run on the large stack.
  int max_nest_lev_ = kMaxNestLev;
  int max_literal_nest_ = kMaxLiteralNest;
  const Scanner& scanner() const { return scanner_; }

 private:
  // ---- Tokens and comments (parser.cc) ----

  // Reads the next token, comments included, into tok_, pos_ and lit_.
  void Next0();
  // The line of an offset as positions report it; 0 for no position.
  int Line(int pos) const;
  // Consumes one comment; returns the line on which it ends.
  int ConsumeComment(CommentGroup* group);
  // Gathers comments whose lines are at most n apart into a group; returns
  // its index in file.comments and sets *endline to its last line.
  int ConsumeCommentGroup(int n, int* endline);
  // Advances to the next token that is no comment, grouping the comments
  // passed and noting the lead and line comments.
  void NextToken();
  // The comments that follow a token (which began at `prev`): groups them,
  // and notes the line comment of that token and the lead comment of the
  // next.
  void ConsumeComments(int prev);

  // ---- Errors and recovery (parser.cc) ----

  // Records an error, at most one per line; bails out after ten.
  void Error(int pos, std::string msg);
  // Records "expected WHAT", saying what was found when pos is the current
  // token.
  void ErrorExpected(int pos, std::string_view what);
  // Consumes a token of the kind `tok` (complaining if it is another);
  // returns its position.
  int Expect(Token tok);
  // Reports that `tok` was expected at pos (Expect's error path).
  void ErrorExpectedToken(int pos, Token tok);
  // Like Expect, but returns -1 (no position) when the token is missing.
  int Expect2(Token tok);
  // Like Expect, but first reports a newline where a ',' was wanted.
  int ExpectClosing(Token tok, std::string_view context);
  // Consumes the ';' ending a statement or declaration, if one is needed.
  void ExpectSemi();
  // Whether a list in `context` goes on: a ',' is here, or neither it nor
  // `follow` is (which is reported as a missing ',').
  bool AtComma(std::string_view context, Token follow);
  // Whether a token starts a statement, for resynchronising after an error.
  static bool IsStmtStart(Token t);
  // Whether a token starts a declaration.
  static bool IsDeclStart(Token t);
  // Whether a token may end an expression.
  static bool IsExprEnd(Token t);
  // Skips to the next token in the chosen set, with a guard against making no
  // progress when called repeatedly at the same place.
  void Advance(bool (*in_set)(Token));
  // Skips to the start of the next statement.
  void AdvanceStmtStart();
  // Skips to the end of the expression.
  void AdvanceExprEnd();

  // ---- Nesting (parser.cc and below) ----

  // One level of nesting, for the extent of a parse function.
  struct Nest {
    explicit Nest(Parser* parser) : p(parser) { p->IncNest(); }
    ~Nest() { --p->nest_lev_; }
    Parser* p;
  };
  // Enters one more level of nesting, refusing one too many.
  void IncNest();
  // Abandons the parse: from here on the input looks as if it ended, no
  // error is recorded, and every level of the descent returns at once
  // (each stops at the end of the input).
  void Bail();

  // ---- Nodes (below) and identifiers (parser.cc) ----

  // Adds a node to the arena; returns its index.
  int NewNode(NodeKind kind, int pos, int end);
  // The node at index i.
  Node& At(int i);
  // The kind of node i; kBad for no node (-1).
  NodeKind KindOf(int i) const;
  // Where node i starts.
  int PosOf(int i) const;
  // Where node i ends.
  int EndOf(int i) const;
  // A parenthesised node keeps (in `y`) the innermost node, found once.
  int Unparen(int i) const;
  // A node for x in parentheses.
  int NewParen(int lparen, int rparen, int x);
  // An offset, at most the end of the source.
  int SafePos(int pos) const;
  // A node for what could not be parsed, from `from` to `to`.
  int Bad(int from, int to);
  // An identifier ("_" when there is none).
  int ParseIdent();
  // Returns the end of the last identifier.
  int ParseIdentList();

  // ---- Expressions (parser_expr.cc) ----

  // x when it is an expression; otherwise (a type, a key: value pair, "...")
  // an error and a bad node.
  int CheckExpr(int x);
  // x, or a bad node when x is an array type with "..." for its length.
  int CheckExprOrType(int x);
  // A comma-separated list of expressions.
  NodeList ParseExprList();
  // An expression list, with in_rhs_ set as given for its extent.
  NodeList ParseList(bool in_rhs);
  // An expression.
  int ParseExpr();
  // An expression on the right-hand side.
  int ParseRhs();
  // An expression or type on the right-hand side.
  int ParseRhsOrType();
  // The binary expression of operators from precedence prec1 up, with x as
  // its first operand when given. `check` is false only where the operands
  // may turn out to be types (the bracket after a type name in a type
  // declaration).
  int ParseBinaryExpr(int x, int prec1, bool check);
  // A unary expression, a receive or "<-chan T", or a primary expression.
  int ParseUnaryExpr();
  // An operand: identifier, literal, parenthesised expression, function
  // literal or type.
  int ParseOperand();
  // The selector ".name" after x.
  int ParseSelector(int x);
  // The type assertion ".(T)" or ".(type)" after x.
  int ParseTypeAssertion(int x);
  // The index, slice or type arguments in brackets after x.
  int ParseIndexOrSliceOrInstance(int x);
  // The arguments of a call (or conversion) of fun.
  int ParseCallOrConversion(int fun);
  // An element value of a composite literal.
  int ParseValue();
  // An element of a composite literal: a value or key: value.
  int ParseElement();
  // The braced value of a composite literal of `type` (or -1 when elided).
  int ParseLiteralValue(int type);
  // Operand x (parsed here when -1) followed by selectors, indexes, slices,
  // type assertions, calls and composite literal values.
  int ParsePrimaryExpr(int x);
  // A function type, or a function literal when a body follows.
  int ParseFuncTypeOrLit();

  // ---- Types (parser_type.cc) ----

  // A type (complaining when there is none).
  int ParseType();
  // A type; where none starts, reports "expected WHAT", skips to the end of
  // the expression and returns a bad node.
  int ExpectType(std::string_view what);
  // A type name after `ident`, with its type arguments.
  int ParseQualifiedIdent(int ident);
  // A type name, possibly qualified by a package; ident is its first
  // identifier when already parsed, or -1.
  int ParseTypeName(int ident);
  // An array or slice type after its "[" at lbrack; len is the length when
  // already parsed, or -1.
  int ParseArrayType(int lbrack, int len);
  // After a name in a parameter list or struct: "[" either begins an array
  // type or type arguments. Returns the type; *name is set to -1 when the
  // name turns out to be part of an instantiated type.
  int ParseArrayFieldOrTypeInstance(int* name);
  // One field declaration of a struct type; returns its type.
  int ParseFieldDecl();
  // A struct type.
  int ParseStructType();
  // A pointer type.
  int ParsePointerType();
  // "...T" in a parameter list.
  int ParseDotsType();
  // A parameter (or type parameter) declaration: a name, a type, or both.
  // name is the name when already parsed, or -1.
  Param ParseParamDecl(int name, bool type_sets_ok);
  // A parameter list up to `closing` (type parameters when it is "]"),
  // starting with name0 and typ0 when already parsed. Returns the number of
  // parameters.
  int ParseParameterList(int name0, int typ0, Token closing);
  // Parses optional type parameters (when accepted) and the parameters.
  // Returns the position of the type parameters' "[", or -1 when none.
  int ParseParameters(bool accept_tparams, int* end);
  // Returns the end of the result, or -1 when there is none.
  int ParseResult();
  // A function type.
  int ParseFuncType();
  // A method or embedded type of an interface; an embedded type is left in
  // pending_type_ (-1 after a method).
  void ParseMethodSpec();
  // An interface type.
  int ParseInterfaceType();
  // A map type.
  int ParseMapType();
  // A channel type.
  int ParseChanType();
  // The type arguments of typ.
  int ParseTypeInstance(int typ);
  // A type if one starts here, or -1 (nothing consumed).
  int TryIdentOrType();
  // One term of a type set: a type or ~type.
  int EmbeddedTerm();
  // A union of terms, starting with x when already parsed.
  int EmbeddedElem(int x);

  // ---- Statements (parser_stmt.cc) ----

  // Returns the end of the block: past its "}", or when that is missing,
  // the end of its last statement.
  int ParseBody();
  // A block statement; returns its end, as ParseBody does.
  int ParseBlockStmt();
  // Returns the end of the last statement, or -1 when there is none.
  int ParseStmtList();
  // A simple statement; *is_range tells whether it was "... = range x"
  // (allowed in kRangeOk mode only).
  Stmt ParseSimpleStmt(StmtMode mode, bool* is_range);
  // Checks that a statement in a condition position is an expression.
  void MakeExpr(const Stmt& s, std::string_view want);
  // Returns the end of the call, or -1 when the expression is none.
  int ParseCallExpr(const char* call_type);
  // The init statement and condition of an if statement.
  void ParseIfHeader();
  // An if statement with its else branches; returns its end.
  int ParseIfStmt();
  // Whether node x is "x.(type)".
  bool IsTypeSwitchAssert(int x) const;
  // Whether a switch header is a type switch guard.
  bool IsTypeSwitchGuard(const Stmt& s);
  // One case clause of a switch statement.
  void ParseCaseClause(bool type_switch);
  // A switch statement; returns its end.
  int ParseSwitchStmt();
  // One case clause of a select statement.
  void ParseCommClause();
  // A select statement; returns its end.
  int ParseSelectStmt();
  // A for statement; returns its end.
  int ParseForStmt();
  // Returns the end of the statement.
  int ParseStmt();

  // ---- Declarations (parser_decl.cc) ----

  // One import spec; `doc` is the comment group that documents it.
  // Returns the end of the import spec.
  int ParseImportSpec(int doc);
  // Returns the end of the value spec.
  int ParseValueSpec(Token keyword, int iota);
  // Splits a bracketed expression after a type name into a type parameter
  // name and its constraint, when it can be one.
  std::pair<int, int> ExtractName(int x, bool force);
  // Whether node x holds what only a type (or type set) can: a type literal
  // or a ~ term.
  bool IsTypeElem(int x) const;
  // The rest of a generic type declaration after its first type parameter;
  // returns the end of the type.
  int ParseGenericType(int name0, int typ0);
  // Returns the end of the type spec.
  int ParseTypeSpec();
  // Returns the end of the declaration.
  int ParseGenDecl(Token keyword);
  // One spec of a declaration of `keyword`; returns its end.
  int ParseSpec(Token keyword, int doc, int iota);
  // A function or method declaration.
  void ParseFuncDecl();
  // One top-level declaration; on error, skips to a token in `sync`.
  void ParseDecl(bool (*sync)(Token));
  // The package clause, the imports and (unless kImportsOnly) the
  // declarations.
  void ParseFileBody();

  std::string_view src_;
  unsigned mode_;
  Scanner scanner_;
  Token tok_ = Token::kIllegal;
  Token prev_tok_ = Token::kIllegal;  // the token before tok_, comments aside
  int pos_ = -1;
  std::string_view lit_;
  int lead_comment_ = -1;
  int line_comment_ = -1;
  int expr_lev_ = 0;
  int nest_lev_ = 0;
  int lit_nest_ = 0;
  bool in_rhs_ = false;
  bool bailed_ = false;
  int sync_pos_ = -1;
  int sync_cnt_ = 0;
  int pending_type_ = -1;
  NodeArena nodes_;
};

// ---- Small methods every section calls, here so that they inline ----

inline void Parser::IncNest() {
  ++nest_lev_;
  max_nest_ = std::max(max_nest_, nest_lev_);
  if (nest_lev_ > max_nest_lev_ && !bailed_) {
    Error(pos_, "exceeded max nesting depth");
    Bail();
  }
}

inline int Parser::NewNode(NodeKind kind, int pos, int end) {
  return nodes_.Add(kind, pos, end);
}

inline void Parser::Next0() {
  TokenInfo t = scanner_.Scan();
  tok_ = t.tok;
  pos_ = t.pos;
  lit_ = t.lit;
}

inline void Parser::NextToken() {
  lead_comment_ = -1;
  line_comment_ = -1;
  if (bailed_) [[unlikely]] return;
  int prev = pos_;
  prev_tok_ = tok_;
  Next0();
  if (tok_ == Token::kComment) [[unlikely]] ConsumeComments(prev);
}

inline int Parser::Expect(Token tok) {
  int pos = pos_;
  if (tok_ != tok) [[unlikely]] ErrorExpectedToken(pos, tok);
  NextToken();
  return pos;
}

inline Node& Parser::At(int i) {
  return nodes_[i];
}

inline NodeKind Parser::KindOf(int i) const {
  return i < 0 ? NodeKind::kBad : nodes_[i].kind;
}

inline int Parser::PosOf(int i) const {
  return nodes_[i].pos;
}

inline int Parser::EndOf(int i) const {
  return nodes_[i].end;
}

inline int Parser::Unparen(int i) const {
  return i >= 0 && nodes_[i].kind == NodeKind::kParen ? nodes_[i].y : i;
}

inline int Parser::SafePos(int pos) const {
  return std::min(pos, static_cast<int>(src_.size()));
}

inline int Parser::Bad(int from, int to) {
  return NewNode(NodeKind::kBad, from, to);
}

}  // namespace parser_internal
}  // namespace golang

#endif  // LUMBRA_PKG_GOLANG_PARSER_IMPL_H_
