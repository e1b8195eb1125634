// The Go parser: recursive descent over the whole grammar. It builds a light
// tree of expressions (kept in one arena, freed with the parser) because some
// checks and error messages depend on the shape of what was parsed; of the
// file it keeps only the package clause, the imports and the comments.
#include "pkg/golang/parser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "pkg/base/errno.h"
#include "pkg/golang/scanner.h"
#include "pkg/golang/stack.h"
#include "pkg/golang/token.h"

namespace golang {

namespace {

// Nesting deeper than this is refused, as gofmt refuses it.
constexpr int kMaxNestLev = 100000;
// Composite literal values nest without the limit above; they get one of
// their own so that no input can exhaust the stack.
constexpr int kMaxLiteralNest = 1000000;

// The kinds of expression and type nodes.
enum class N : unsigned char {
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

constexpr unsigned char kSend = 1;
constexpr unsigned char kRecv = 2;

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
  N kind = N::kBad;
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

// The kinds of simple statements, as far as the parser tells them apart.
enum class S : unsigned char { kNone, kExpr, kAssign, kSend, kIncDec, kLabeled, kBad };

// A simple statement: what the callers of ParseSimpleStmt look at.
struct Stmt {
  S kind = S::kNone;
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
  RawError(int offset, const ReportedPos& p, std::string msg)
      : offset(offset), filename(p.filename), line(p.line), column(p.column),
        msg(std::move(msg)) {}
  int offset;
  std::string filename;
  int line;
  int column;
  std::string msg;
};

bool IsValidImportPath(std::string_view lit);

// The parse of one file: a recursive descent that follows gofmt's parser in
// what it accepts, in its error recovery and in the errors it records, so
// that verdicts, messages and error counts agree.
class Parser : public ScanErrorSink {
 public:
  Parser(std::string_view filename, std::string_view src, unsigned mode)
      : src_(src), mode_(mode), scanner_(src, this, (mode & kParseComments) != 0, filename) {}

  void ScanError(int offset, std::string msg) override {
    errors_.emplace_back(offset, scanner_.Report(offset), std::move(msg));
  }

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
  // ---- Tokens and comments ----

  void Next0() {
    TokenInfo t = scanner_.Scan();
    tok_ = t.tok;
    pos_ = t.pos;
    lit_ = t.lit;
  }

  int Line(int pos) const { return pos < 0 ? 0 : scanner_.ReportedLine(pos); }

  // Consumes one comment; returns the line on which it ends.
  int ConsumeComment(CommentGroup* group) {
    int endline = Line(pos_);
    if (lit_.size() > 1 && lit_[1] == '*') {
      endline += static_cast<int>(std::count(lit_.begin(), lit_.end(), '\n'));
    }
    Comment c;
    c.pos.offset = pos_;
    c.text = std::string(lit_);
    c.end_offset = pos_ + static_cast<int>(lit_.size());
    group->list.push_back(std::move(c));
    Next0();
    return endline;
  }

  // Gathers comments whose lines are at most n apart into a group.
  int ConsumeCommentGroup(int n, int* endline) {
    CommentGroup group;
    *endline = Line(pos_);
    while (tok_ == Token::kComment && Line(pos_) <= *endline + n) {
      *endline = ConsumeComment(&group);
    }
    file.comments.push_back(std::move(group));
    return static_cast<int>(file.comments.size()) - 1;
  }

  void NextToken() {
    lead_comment_ = -1;
    line_comment_ = -1;
    if (bailed_) return;
    int prev = pos_;
    prev_tok_ = tok_;
    Next0();
    if (tok_ == Token::kComment) [[unlikely]] ConsumeComments(prev);
  }

  // The comments that follow a token (which ended at `prev`): groups them,
  // and notes the line comment of that token and the lead comment of the
  // next.
  [[gnu::noinline]] void ConsumeComments(int prev) {
    int comment = -1;
    int endline;
    if (Line(pos_) == Line(prev)) {
      // On the line of the previous token: possibly a line comment.
      comment = ConsumeCommentGroup(0, &endline);
      if (Line(pos_) != endline || tok_ == Token::kEOF) line_comment_ = comment;
    }
    endline = -1;
    while (tok_ == Token::kComment) comment = ConsumeCommentGroup(1, &endline);
    if (endline + 1 == Line(pos_)) lead_comment_ = comment;
  }

  // ---- Errors ----

  void Error(int pos, std::string msg) {
    if (bailed_) return;
    ReportedPos rp = scanner_.Report(pos);
    if (!errors_.empty() && errors_.back().line == rp.line) return;
    if (errors_.size() > 10) {
      Bail();
      return;
    }
    errors_.emplace_back(pos, rp, std::move(msg));
  }

  void ErrorExpected(int pos, std::string_view what) {
    std::string msg = "expected ";
    msg += what;
    if (pos == pos_) {
      if (tok_ == Token::kSemicolon && lit_ == "\n") {
        msg += ", found newline";
      } else if (IsLiteral(tok_)) {
        msg += ", found ";
        msg += lit_;
      } else {
        msg += ", found '";
        msg += TokenString(tok_);
        msg += "'";
      }
    }
    Error(pos, std::move(msg));
  }

  int Expect(Token tok) {
    int pos = pos_;
    if (tok_ != tok) ErrorExpected(pos, "'" + std::string(TokenString(tok)) + "'");
    NextToken();
    return pos;
  }

  // Like Expect, but returns -1 (no position) when the token is missing.
  int Expect2(Token tok) {
    int pos = -1;
    if (tok_ == tok) {
      pos = pos_;
    } else {
      ErrorExpected(pos_, "'" + std::string(TokenString(tok)) + "'");
    }
    NextToken();
    return pos;
  }

  int ExpectClosing(Token tok, std::string_view context) {
    if (tok_ != tok && tok_ == Token::kSemicolon && lit_ == "\n") {
      Error(pos_, "missing ',' before newline in " + std::string(context));
      NextToken();
    }
    return Expect(tok);
  }

  void ExpectSemi() {
    if (tok_ == Token::kRParen || tok_ == Token::kRBrace) return;
    switch (tok_) {
      case Token::kComma:
        ErrorExpected(pos_, "';'");
        NextToken();
        break;
      case Token::kSemicolon:
        NextToken();
        break;
      default:
        ErrorExpected(pos_, "';'");
        AdvanceStmtStart();
    }
  }

  bool AtComma(std::string_view context, Token follow) {
    if (tok_ == Token::kComma) return true;
    if (tok_ != follow) {
      std::string msg = "missing ','";
      if (tok_ == Token::kSemicolon && lit_ == "\n") msg += " before newline";
      Error(pos_, msg + " in " + std::string(context));
      return true;
    }
    return false;
  }

  static bool IsStmtStart(Token t) {
    switch (t) {
      case Token::kBreak:
      case Token::kConst:
      case Token::kContinue:
      case Token::kDefer:
      case Token::kFallthrough:
      case Token::kFor:
      case Token::kGo:
      case Token::kGoto:
      case Token::kIf:
      case Token::kReturn:
      case Token::kSelect:
      case Token::kSwitch:
      case Token::kType:
      case Token::kVar:
        return true;
      default:
        return false;
    }
  }
  static bool IsDeclStart(Token t) {
    return t == Token::kConst || t == Token::kType || t == Token::kVar;
  }
  static bool IsExprEnd(Token t) {
    switch (t) {
      case Token::kComma:
      case Token::kColon:
      case Token::kSemicolon:
      case Token::kRParen:
      case Token::kRBrack:
      case Token::kRBrace:
        return true;
      default:
        return false;
    }
  }

  // Skips to the next token in the chosen set, with a guard against making no
  // progress when called repeatedly at the same place.
  template <typename Pred>
  void Advance(Pred in_set) {
    for (; tok_ != Token::kEOF; NextToken()) {
      if (in_set(tok_)) {
        if (pos_ == sync_pos_ && sync_cnt_ < 10) {
          ++sync_cnt_;
          return;
        }
        if (pos_ > sync_pos_) {
          sync_pos_ = pos_;
          sync_cnt_ = 0;
          return;
        }
      }
    }
  }
  void AdvanceStmtStart() { Advance(IsStmtStart); }
  void AdvanceExprEnd() { Advance(IsExprEnd); }

  // ---- Nesting ----

  // One level of nesting, for the extent of a parse function.
  struct Nest {
    explicit Nest(Parser* p) : p(p) { p->IncNest(); }
    ~Nest() { --p->nest_lev_; }
    Parser* p;
  };
  void IncNest() {
    ++nest_lev_;
    max_nest_ = std::max(max_nest_, nest_lev_);
    if (nest_lev_ > max_nest_lev_ && !bailed_) {
      Error(pos_, "exceeded max nesting depth");
      Bail();
    }
  }

  // Abandons the parse: from here on the input looks as if it ended, no
  // error is recorded, and every level of the descent returns at once
  // (each stops at the end of the input).
  void Bail() {
    bailed_ = true;
    tok_ = Token::kEOF;
    lit_ = {};
  }

  // ---- Nodes ----

  int NewNode(N kind, int pos, int end) {
    Node n;
    n.kind = kind;
    n.pos = pos;
    n.end = end;
    nodes_.push_back(n);
    return static_cast<int>(nodes_.size()) - 1;
  }
  Node& At(int i) { return nodes_[i]; }
  N KindOf(int i) const { return i < 0 ? N::kBad : nodes_[i].kind; }
  int PosOf(int i) const { return nodes_[i].pos; }
  int EndOf(int i) const { return nodes_[i].end; }
  // A parenthesised node keeps (in `y`) the innermost node, found once.
  int Unparen(int i) const {
    return i >= 0 && nodes_[i].kind == N::kParen ? nodes_[i].y : i;
  }
  int NewParen(int lparen, int rparen, int x) {
    int p = NewNode(N::kParen, lparen, rparen + 1);
    At(p).x = x;
    At(p).y = Unparen(x);
    return p;
  }
  int SafePos(int pos) const { return std::min(pos, static_cast<int>(src_.size())); }
  int Bad(int from, int to) { return NewNode(N::kBad, from, to); }

  int ParseIdent() {
    int pos = pos_;
    int end = pos;
    if (tok_ == Token::kIdent) {
      end = pos + static_cast<int>(lit_.size());
      NextToken();
    } else {
      Expect(Token::kIdent);
      end = pos + 1;  // "_"
    }
    return NewNode(N::kIdent, pos, end);
  }

  // Returns the end of the last identifier.
  int ParseIdentList() {
    int last = ParseIdent();
    while (tok_ == Token::kComma) {
      NextToken();
      last = ParseIdent();
    }
    return EndOf(last);
  }

  // ---- Expressions ----

  int CheckExpr(int x) {
    switch (KindOf(Unparen(x))) {
      case N::kBad:
      case N::kIdent:
      case N::kBasicLit:
      case N::kFuncLit:
      case N::kCompositeLit:
      case N::kSelector:
      case N::kIndex:
      case N::kIndexList:
      case N::kSlice:
      case N::kTypeAssert:
      case N::kCall:
      case N::kStar:
      case N::kUnary:
      case N::kBinary:
        return x;
      default:
        ErrorExpected(PosOf(x), "expression");
        return Bad(PosOf(x), SafePos(EndOf(x)));
    }
  }

  int CheckExprOrType(int x) {
    int t = Unparen(x);
    if (KindOf(t) == N::kArrayType && At(t).x >= 0 && KindOf(At(t).x) == N::kEllipsis) {
      Error(PosOf(At(t).x), "expected array length, found '...'");
      return Bad(PosOf(x), SafePos(EndOf(x)));
    }
    return x;
  }

  NodeList ParseExprList() {
    NodeList list;
    list.push_back(CheckExpr(ParseExpr()));
    while (tok_ == Token::kComma) {
      NextToken();
      list.push_back(CheckExpr(ParseExpr()));
    }
    return list;
  }

  NodeList ParseList(bool in_rhs) {
    bool old = in_rhs_;
    in_rhs_ = in_rhs;
    NodeList list = ParseExprList();
    in_rhs_ = old;
    return list;
  }

  int ParseExpr() { return ParseBinaryExpr(-1, 1, true); }
  int ParseRhs() {
    bool old = in_rhs_;
    in_rhs_ = true;
    int x = CheckExpr(ParseExpr());
    in_rhs_ = old;
    return x;
  }
  int ParseRhsOrType() {
    bool old = in_rhs_;
    in_rhs_ = true;
    int x = CheckExprOrType(ParseExpr());
    in_rhs_ = old;
    return x;
  }

  // `check` is false only where the operands may turn out to be types (the
  // bracket after a type name in a type declaration).
  int ParseBinaryExpr(int x, int prec1, bool check) {
    if (x < 0) x = ParseUnaryExpr();
    for (;;) {
      Token op = tok_;
      if (in_rhs_ && op == Token::kAssign) op = Token::kEql;
      int oprec = Precedence(op);
      if (oprec < prec1) return x;
      int pos = Expect(op);
      int y = ParseBinaryExpr(-1, oprec + 1, check);
      int cx = check ? CheckExpr(x) : x;
      int cy = check ? CheckExpr(y) : y;
      int b = NewNode(N::kBinary, PosOf(cx), EndOf(cy));
      At(b).op = op;
      At(b).x = cx;
      At(b).y = cy;
      At(b).aux = pos;
      x = b;
    }
  }

  int ParseUnaryExpr() {
    Nest nest(this);
    switch (tok_) {
      case Token::kAdd:
      case Token::kSub:
      case Token::kNot:
      case Token::kXor:
      case Token::kAnd:
      case Token::kTilde: {
        int pos = pos_;
        Token op = tok_;
        NextToken();
        int x = CheckExpr(ParseUnaryExpr());
        int u = NewNode(N::kUnary, pos, EndOf(x));
        At(u).op = op;
        At(u).x = x;
        return u;
      }
      case Token::kArrow: {
        int arrow = pos_;
        NextToken();
        int x = ParseUnaryExpr();
        if (KindOf(x) == N::kChanType) {
          // "<-chan T": the arrow belongs to the channel type.
          unsigned char dir = kSend;
          int typ = x;
          while (typ >= 0 && KindOf(typ) == N::kChanType && dir == kSend) {
            Node& t = At(typ);
            if (t.dir == kRecv) ErrorExpected(t.aux, "'chan'");
            int next_arrow = t.aux;
            t.pos = arrow;
            t.aux = arrow;
            arrow = next_arrow;
            dir = t.dir;
            t.dir = kRecv;
            typ = t.x;
          }
          if (dir == kSend) ErrorExpected(arrow, "channel type");
          return x;
        }
        int cx = CheckExpr(x);
        int u = NewNode(N::kUnary, arrow, EndOf(cx));
        At(u).op = Token::kArrow;
        At(u).x = cx;
        return u;
      }
      case Token::kMul: {
        int pos = pos_;
        NextToken();
        int x = CheckExprOrType(ParseUnaryExpr());
        int s = NewNode(N::kStar, pos, EndOf(x));
        At(s).x = x;
        return s;
      }
      default:
        return ParsePrimaryExpr(-1);
    }
  }

  int ParseOperand() {
    switch (tok_) {
      case Token::kIdent:
        return ParseIdent();
      case Token::kInt:
      case Token::kFloat:
      case Token::kImag:
      case Token::kChar:
      case Token::kString: {
        int n = NewNode(N::kBasicLit, pos_, pos_ + static_cast<int>(lit_.size()));
        NextToken();
        return n;
      }
      case Token::kLParen: {
        int lparen = pos_;
        NextToken();
        ++expr_lev_;
        int x = ParseRhsOrType();
        --expr_lev_;
        int rparen = Expect(Token::kRParen);
        return NewParen(lparen, rparen, x);
      }
      case Token::kFunc:
        return ParseFuncTypeOrLit();
      default:
        break;
    }
    int typ = TryIdentOrType();
    if (typ >= 0) return typ;
    int pos = pos_;
    ErrorExpected(pos, "operand");
    AdvanceStmtStart();
    return Bad(pos, pos_);
  }

  int ParseSelector(int x) {
    int sel = ParseIdent();
    int n = NewNode(N::kSelector, PosOf(x), EndOf(sel));
    At(n).x = x;
    return n;
  }

  int ParseTypeAssertion(int x) {
    Expect(Token::kLParen);
    bool is_type = false;
    if (tok_ == Token::kType) {
      NextToken();
      is_type = true;
    } else {
      ParseType();
    }
    int rparen = Expect(Token::kRParen);
    int n = NewNode(N::kTypeAssert, PosOf(x), rparen + 1);
    At(n).x = x;
    At(n).flag = is_type;
    return n;
  }

  int ParseIndexOrSliceOrInstance(int x) {
    int lbrack = Expect(Token::kLBrack);
    if (tok_ == Token::kRBrack) {
      // An empty index is not permitted; accept it but complain.
      ErrorExpected(pos_, "operand");
      int rbrack = pos_;
      NextToken();
      int n = NewNode(N::kIndex, PosOf(x), rbrack + 1);
      At(n).x = x;
      return n;
    }
    (void)lbrack;
    ++expr_lev_;
    int index[3] = {-1, -1, -1};
    int colons[2] = {0, 0};
    int ncolons = 0;
    int nargs = 0;
    if (tok_ != Token::kColon) index[0] = ParseRhsOrType();
    switch (tok_) {
      case Token::kColon:
        while (tok_ == Token::kColon && ncolons < 2) {
          colons[ncolons] = pos_;
          ++ncolons;
          NextToken();
          if (tok_ != Token::kColon && tok_ != Token::kRBrack && tok_ != Token::kEOF) {
            index[ncolons] = ParseRhs();
          }
        }
        break;
      case Token::kComma:
        nargs = 1;
        while (tok_ == Token::kComma) {
          NextToken();
          if (tok_ != Token::kRBrack && tok_ != Token::kEOF) {
            ParseType();
            ++nargs;
          }
        }
        break;
      default:
        break;
    }
    --expr_lev_;
    int rbrack = Expect(Token::kRBrack);
    if (ncolons > 0) {
      if (ncolons == 2) {
        if (index[1] < 0) Error(colons[0], "2nd index required in 3-index slice");
        if (index[2] < 0) Error(colons[1], "3rd index required in 3-index slice");
      }
      int n = NewNode(N::kSlice, PosOf(x), rbrack + 1);
      At(n).x = x;
      return n;
    }
    int n = NewNode(nargs > 1 ? N::kIndexList : N::kIndex, PosOf(x), rbrack + 1);
    At(n).x = x;
    return n;
  }

  int ParseCallOrConversion(int fun) {
    Expect(Token::kLParen);
    ++expr_lev_;
    int count = 0;
    int first = -1;
    bool ellipsis = false;
    while (tok_ != Token::kRParen && tok_ != Token::kEOF && !ellipsis) {
      int arg = ParseRhsOrType();
      if (count == 0) first = arg;
      ++count;
      if (tok_ == Token::kEllipsis) {
        ellipsis = true;
        NextToken();
      }
      if (!AtComma("argument list", Token::kRParen)) break;
      NextToken();
    }
    --expr_lev_;
    int rparen = ExpectClosing(Token::kRParen, "argument list");
    int n = NewNode(N::kCall, PosOf(fun), rparen + 1);
    At(n).x = fun;
    At(n).y = first;
    At(n).count = count;
    At(n).flag = ellipsis;
    return n;
  }

  int ParseValue() {
    if (tok_ == Token::kLBrace) return ParseLiteralValue(-1);
    return CheckExpr(ParseExpr());
  }

  int ParseElement() {
    int x = ParseValue();
    if (tok_ == Token::kColon) {
      NextToken();
      int v = ParseValue();
      int kv = NewNode(N::kKeyValue, PosOf(x), EndOf(v));
      At(kv).x = x;
      At(kv).y = v;
      x = kv;
    }
    return x;
  }

  int ParseLiteralValue(int type) {
    max_nest_ = std::max(max_nest_, ++lit_nest_);
    if (lit_nest_ > max_literal_nest_ && !bailed_) {
      Error(pos_, "exceeded max nesting depth");
      Bail();
    }
    int lbrace = Expect(Token::kLBrace);
    ++expr_lev_;
    if (tok_ != Token::kRBrace) {
      while (tok_ != Token::kRBrace && tok_ != Token::kEOF) {
        size_t mark = nodes_.size();
        ParseElement();
        nodes_.resize(mark);  // nor to a finished element's
        if (!AtComma("composite literal", Token::kRBrace)) break;
        NextToken();
      }
    }
    --expr_lev_;
    int rbrace = ExpectClosing(Token::kRBrace, "composite literal");
    --lit_nest_;
    return NewNode(N::kCompositeLit, type >= 0 ? PosOf(type) : lbrace, rbrace + 1);
  }

  int ParsePrimaryExpr(int x) {
    if (x < 0) x = ParseOperand();
    // Every step of a chain of selectors, indexes, calls and literals counts
    // as one more level of nesting, until the whole chain is done.
    int n = 0;
    struct Restore {
      Parser* p;
      int* n;
      ~Restore() { p->nest_lev_ -= *n; }
    } restore{this, &n};
    for (;;) {
      ++n;
      ++nest_lev_;
      max_nest_ = std::max(max_nest_, nest_lev_);
      if (nest_lev_ > max_nest_lev_ && !bailed_) {
        Error(pos_, "exceeded max nesting depth");
        Bail();
      }
      switch (tok_) {
        case Token::kPeriod: {
          NextToken();
          if (tok_ == Token::kIdent) {
            x = ParseSelector(CheckExprOrType(x));
          } else if (tok_ == Token::kLParen) {
            x = ParseTypeAssertion(CheckExpr(x));
          } else {
            int pos = pos_;
            ErrorExpected(pos, "selector or type assertion");
            if (tok_ != Token::kRBrace) NextToken();
            int s = NewNode(N::kSelector, PosOf(x), pos + 1);
            At(s).x = x;
            x = s;
          }
          break;
        }
        case Token::kLBrack:
          x = ParseIndexOrSliceOrInstance(CheckExpr(x));
          break;
        case Token::kLParen:
          x = ParseCallOrConversion(CheckExprOrType(x));
          break;
        case Token::kLBrace: {
          int t = Unparen(x);
          switch (KindOf(t)) {
            case N::kBad:
            case N::kIdent:
            case N::kSelector:
            case N::kIndex:
            case N::kIndexList:
              if (expr_lev_ < 0) return x;
              break;
            case N::kArrayType:
            case N::kStructType:
            case N::kMapType:
              break;
            default:
              return x;
          }
          if (t != x) Error(PosOf(t), "cannot parenthesize type in composite literal");
          x = ParseLiteralValue(x);
          break;
        }
        default:
          return x;
      }
    }
  }

  int ParseFuncTypeOrLit() {
    int typ = ParseFuncType();
    if (tok_ != Token::kLBrace) return typ;
    ++expr_lev_;
    int end = ParseBody();
    --expr_lev_;
    return NewNode(N::kFuncLit, PosOf(typ), end);
  }

  // ---- Types ----

  int ParseType() {
    int typ = TryIdentOrType();
    if (typ < 0) {
      int pos = pos_;
      ErrorExpected(pos, "type");
      AdvanceExprEnd();
      return Bad(pos, pos_);
    }
    return typ;
  }

  int ParseQualifiedIdent(int ident) {
    int typ = ParseTypeName(ident);
    if (tok_ == Token::kLBrack) typ = ParseTypeInstance(typ);
    return typ;
  }

  int ParseTypeName(int ident) {
    if (ident < 0) ident = ParseIdent();
    if (tok_ == Token::kPeriod) {
      NextToken();
      int sel = ParseIdent();
      int n = NewNode(N::kSelector, PosOf(ident), EndOf(sel));
      At(n).x = ident;
      return n;
    }
    return ident;
  }

  int ParseArrayType(int lbrack, int len) {
    if (len < 0) {
      ++expr_lev_;
      if (tok_ == Token::kEllipsis) {
        len = NewNode(N::kEllipsis, pos_, pos_ + 3);
        NextToken();
      } else if (tok_ != Token::kRBrack) {
        len = ParseRhs();
      }
      --expr_lev_;
    }
    if (tok_ == Token::kComma) {
      Error(pos_, "unexpected comma; expecting ]");
      NextToken();
    }
    Expect(Token::kRBrack);
    int elt = ParseType();
    int n = NewNode(N::kArrayType, lbrack, EndOf(elt));
    At(n).x = len;
    At(n).y = elt;
    return n;
  }

  // After a name in a parameter list or struct: "[" either begins an array
  // type or type arguments. Returns the type; *name is set to -1 when the
  // name turns out to be part of an instantiated type.
  int ParseArrayFieldOrTypeInstance(int* name) {
    int x = *name;
    int lbrack = Expect(Token::kLBrack);
    int nargs = 0;
    int first = -1;
    if (tok_ != Token::kRBrack) {
      ++expr_lev_;
      first = ParseRhsOrType();
      nargs = 1;
      while (tok_ == Token::kComma) {
        NextToken();
        ParseRhsOrType();
        ++nargs;
      }
      --expr_lev_;
    }
    int rbrack = Expect(Token::kRBrack);
    if (nargs == 0) {
      int elt = ParseType();
      int n = NewNode(N::kArrayType, lbrack, EndOf(elt));
      At(n).y = elt;
      return n;
    }
    if (nargs == 1) {
      int elt = TryIdentOrType();
      if (elt >= 0) {
        int n = NewNode(N::kArrayType, lbrack, EndOf(elt));
        At(n).x = first;
        At(n).y = elt;
        return n;
      }
    }
    *name = -1;
    int n = NewNode(nargs == 1 ? N::kIndex : N::kIndexList, PosOf(x), rbrack + 1);
    At(n).x = x;
    return n;
  }

  int ParseFieldDecl() {
    int typ = -1;
    switch (tok_) {
      case Token::kIdent: {
        int name = ParseIdent();
        if (tok_ == Token::kPeriod || tok_ == Token::kString || tok_ == Token::kSemicolon ||
            tok_ == Token::kRBrace) {
          typ = name;
          if (tok_ == Token::kPeriod) typ = ParseQualifiedIdent(name);
        } else {
          int names = 1;
          while (tok_ == Token::kComma) {
            NextToken();
            ParseIdent();
            ++names;
          }
          if (names == 1 && tok_ == Token::kLBrack) {
            typ = ParseArrayFieldOrTypeInstance(&name);
          } else {
            typ = ParseType();
          }
        }
        break;
      }
      default:
        // An embedded type, possibly a pointer, possibly parenthesised.
        typ = ParseType();
    }
    if (tok_ == Token::kString) NextToken();
    ExpectSemi();
    return typ;
  }

  int ParseStructType() {
    int pos = Expect(Token::kStruct);
    Expect(Token::kLBrace);
    while (tok_ == Token::kIdent || tok_ == Token::kMul || tok_ == Token::kLParen) {
      ParseFieldDecl();
    }
    int rbrace = Expect(Token::kRBrace);
    return NewNode(N::kStructType, pos, rbrace + 1);
  }

  int ParsePointerType() {
    int star = Expect(Token::kMul);
    int base = ParseType();
    int n = NewNode(N::kStar, star, EndOf(base));
    At(n).x = base;
    return n;
  }

  int ParseDotsType() {
    int pos = Expect(Token::kEllipsis);
    int elt = ParseType();
    int n = NewNode(N::kEllipsis, pos, EndOf(elt));
    At(n).x = elt;
    return n;
  }

  // A parameter (or type parameter) declaration: a name, a type, or both.
  Param ParseParamDecl(int name, bool type_sets_ok) {
    Param f;
    Token ptok = tok_;
    if (name >= 0) {
      tok_ = Token::kIdent;  // take the identifier branch below
    } else if (type_sets_ok && tok_ == Token::kTilde) {
      f.type = EmbeddedElem(-1);
      return f;
    }
    switch (tok_) {
      case Token::kIdent: {
        if (name >= 0) {
          f.name = name;
          tok_ = ptok;
        } else {
          f.name = ParseIdent();
        }
        switch (tok_) {
          case Token::kIdent:
          case Token::kMul:
          case Token::kArrow:
          case Token::kFunc:
          case Token::kChan:
          case Token::kMap:
          case Token::kStruct:
          case Token::kInterface:
          case Token::kLParen:
            f.type = ParseType();
            break;
          case Token::kLBrack:
            f.type = ParseArrayFieldOrTypeInstance(&f.name);
            break;
          case Token::kEllipsis:
            f.type = ParseDotsType();
            return f;
          case Token::kPeriod:
            f.type = ParseQualifiedIdent(f.name);
            f.name = -1;
            break;
          case Token::kTilde:
            if (type_sets_ok) {
              f.type = EmbeddedElem(-1);
              return f;
            }
            break;
          case Token::kOr:
            if (type_sets_ok) {
              f.type = EmbeddedElem(f.name);
              f.name = -1;
              return f;
            }
            break;
          default:
            break;
        }
        break;
      }
      case Token::kMul:
      case Token::kArrow:
      case Token::kFunc:
      case Token::kLBrack:
      case Token::kChan:
      case Token::kMap:
      case Token::kStruct:
      case Token::kInterface:
      case Token::kLParen:
        f.type = ParseType();
        break;
      case Token::kEllipsis:
        f.type = ParseDotsType();
        return f;
      default:
        ErrorExpected(pos_, "')'");
        AdvanceExprEnd();
    }
    if (type_sets_ok && tok_ == Token::kOr && f.type >= 0) f.type = EmbeddedElem(f.type);
    return f;
  }

  // Returns the number of parameters.
  int ParseParameterList(int name0, int typ0, Token closing) {
    bool tparams = closing == Token::kRBrack;
    int pos = name0 >= 0 ? PosOf(name0) : pos_;
    std::vector<Param> list;
    int named = 0;
    while (name0 >= 0 || (tok_ != closing && tok_ != Token::kEOF)) {
      Param par;
      if (typ0 >= 0) {
        if (tparams) typ0 = EmbeddedElem(typ0);
        par.name = name0;
        par.type = typ0;
      } else {
        par = ParseParamDecl(name0, tparams);
      }
      name0 = -1;
      typ0 = -1;
      if (par.name >= 0 || par.type >= 0) {
        list.push_back(par);
        if (par.name >= 0 && par.type >= 0) ++named;
      }
      if (!AtComma("parameter list", closing)) break;
      NextToken();
    }
    if (list.empty()) return 0;
    if (named == 0) {
      if (tparams) Error(pos, "all type parameters must be named");
    } else if (named != static_cast<int>(list.size())) {
      bool ok = true;
      int typ = -1;
      int missing = pos;
      for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        Param& par = list[i];
        if (par.type >= 0) {
          typ = par.type;
          if (par.name < 0) {
            ok = false;
            missing = PosOf(par.type);
          }
        } else if (typ >= 0) {
          par.type = typ;
        } else {
          ok = false;
          missing = PosOf(par.name);
        }
      }
      if (!ok) {
        if (tparams) {
          Error(missing, "all type parameters must be named");
        } else {
          Error(pos, "mixed named and unnamed parameters");
        }
      }
    }
    return static_cast<int>(list.size());
  }

  // Parses optional type parameters (when accepted) and the parameters.
  // Returns the position of the type parameters' "[", or -1 when none.
  int ParseParameters(bool accept_tparams, int* end) {
    int tparams = -1;
    if (accept_tparams && tok_ == Token::kLBrack) {
      int opening = pos_;
      NextToken();
      int n = ParseParameterList(-1, -1, Token::kRBrack);
      int rbrack = Expect(Token::kRBrack);
      if (n == 0) {
        Error(rbrack, "empty type parameter list");
      } else {
        tparams = opening;
      }
    }
    Expect(Token::kLParen);
    if (tok_ != Token::kRParen) ParseParameterList(-1, -1, Token::kRParen);
    int rparen = Expect(Token::kRParen);
    *end = rparen + 1;
    return tparams;
  }

  // Returns the end of the result, or -1 when there is none.
  int ParseResult() {
    if (tok_ == Token::kLParen) {
      int end;
      ParseParameters(false, &end);
      return end;
    }
    int typ = TryIdentOrType();
    return typ >= 0 ? EndOf(typ) : -1;
  }

  int ParseFuncType() {
    int pos = Expect(Token::kFunc);
    int end;
    int tparams = ParseParameters(true, &end);
    if (tparams >= 0) Error(tparams, "function type must have no type parameters");
    int rend = ParseResult();
    return NewNode(N::kFuncType, pos, rend >= 0 ? rend : end);
  }

  void ParseMethodSpec() {
    int x = ParseTypeName(-1);
    if (KindOf(x) == N::kIdent) {
      if (tok_ == Token::kLBrack) {
        int lbrack = pos_;
        NextToken();
        ++expr_lev_;
        int e = ParseExpr();
        --expr_lev_;
        if (KindOf(e) == N::kIdent && tok_ != Token::kComma && tok_ != Token::kRBrack) {
          // A method with type parameters: parsed, then refused.
          ParseParameterList(e, -1, Token::kRBrack);
          Expect(Token::kRBrack);
          Error(lbrack, "interface method must have no type parameters");
          int end;
          ParseParameters(false, &end);
          ParseResult();
        } else {
          // An embedded instantiated type.
          if (AtComma("type argument list", Token::kRBrack)) {
            ++expr_lev_;
            NextToken();
            while (tok_ != Token::kRBrack && tok_ != Token::kEOF) {
              ParseType();
              if (!AtComma("type argument list", Token::kRBrack)) break;
              NextToken();
            }
            --expr_lev_;
          }
          ExpectClosing(Token::kRBrack, "type argument list");
          pending_type_ = NewNode(N::kIndex, PosOf(x), pos_);
          At(pending_type_).x = x;
          return;
        }
      } else if (tok_ == Token::kLParen) {
        int end;
        ParseParameters(false, &end);
        ParseResult();
      } else {
        pending_type_ = x;
        return;
      }
      pending_type_ = -1;
      return;
    }
    if (tok_ == Token::kLBrack) x = ParseTypeInstance(x);
    pending_type_ = x;
  }

  int ParseInterfaceType() {
    int pos = Expect(Token::kInterface);
    Expect(Token::kLBrace);
    for (;;) {
      if (tok_ == Token::kIdent) {
        ParseMethodSpec();
        if (pending_type_ >= 0) EmbeddedElem(pending_type_);
        ExpectSemi();
      } else if (tok_ == Token::kTilde) {
        EmbeddedElem(-1);
        ExpectSemi();
      } else {
        int t = TryIdentOrType();
        if (t < 0) break;
        EmbeddedElem(t);
        ExpectSemi();
      }
    }
    int rbrace = Expect(Token::kRBrace);
    return NewNode(N::kInterfaceType, pos, rbrace + 1);
  }

  int ParseMapType() {
    int pos = Expect(Token::kMap);
    Expect(Token::kLBrack);
    ParseType();
    Expect(Token::kRBrack);
    int value = ParseType();
    return NewNode(N::kMapType, pos, EndOf(value));
  }

  int ParseChanType() {
    int pos = pos_;
    unsigned char dir = kSend | kRecv;
    int arrow = 0;
    if (tok_ == Token::kChan) {
      NextToken();
      if (tok_ == Token::kArrow) {
        arrow = pos_;
        NextToken();
        dir = kSend;
      }
    } else {
      arrow = Expect(Token::kArrow);
      Expect(Token::kChan);
      dir = kRecv;
    }
    int value = ParseType();
    int n = NewNode(N::kChanType, pos, EndOf(value));
    At(n).dir = dir;
    At(n).aux = arrow;
    At(n).x = value;
    return n;
  }

  int ParseTypeInstance(int typ) {
    Expect(Token::kLBrack);
    ++expr_lev_;
    int count = 0;
    while (tok_ != Token::kRBrack && tok_ != Token::kEOF) {
      ParseType();
      ++count;
      if (!AtComma("type argument list", Token::kRBrack)) break;
      NextToken();
    }
    --expr_lev_;
    int closing = ExpectClosing(Token::kRBrack, "type argument list");
    if (count == 0) ErrorExpected(closing, "type argument list");
    int n = NewNode(count > 1 ? N::kIndexList : N::kIndex, PosOf(typ), closing + 1);
    At(n).x = typ;
    return n;
  }

  int TryIdentOrType() {
    Nest nest(this);
    switch (tok_) {
      case Token::kIdent: {
        int typ = ParseTypeName(-1);
        if (tok_ == Token::kLBrack) typ = ParseTypeInstance(typ);
        return typ;
      }
      case Token::kLBrack: {
        int lbrack = Expect(Token::kLBrack);
        return ParseArrayType(lbrack, -1);
      }
      case Token::kStruct:
        return ParseStructType();
      case Token::kMul:
        return ParsePointerType();
      case Token::kFunc:
        return ParseFuncType();
      case Token::kArrow:
      case Token::kChan:
        return ParseChanType();
      case Token::kMap:
        return ParseMapType();
      case Token::kInterface:
        return ParseInterfaceType();
      case Token::kLParen: {
        int lparen = pos_;
        NextToken();
        int typ = ParseType();
        int rparen = Expect(Token::kRParen);
        return NewParen(lparen, rparen, typ);
      }
      default:
        return -1;
    }
  }

  int EmbeddedTerm() {
    if (tok_ == Token::kTilde) {
      int pos = pos_;
      NextToken();
      int t = ParseType();
      int u = NewNode(N::kUnary, pos, EndOf(t));
      At(u).op = Token::kTilde;
      At(u).x = t;
      return u;
    }
    int t = TryIdentOrType();
    if (t < 0) {
      int pos = pos_;
      ErrorExpected(pos, "~ term or type");
      AdvanceExprEnd();
      return Bad(pos, pos_);
    }
    return t;
  }

  int EmbeddedElem(int x) {
    if (x < 0) x = EmbeddedTerm();
    while (tok_ == Token::kOr) {
      int pos = pos_;
      NextToken();
      int y = EmbeddedTerm();
      int b = NewNode(N::kBinary, PosOf(x), EndOf(y));
      At(b).op = Token::kOr;
      At(b).x = x;
      At(b).y = y;
      At(b).aux = pos;
      x = b;
    }
    return x;
  }

  // ---- Statements ----

  // Returns the end of the block: past its "}", or when that is missing,
  // the end of its last statement.
  int ParseBody() {
    int lbrace = Expect(Token::kLBrace);
    int last = ParseStmtList();
    int rbrace = Expect2(Token::kRBrace);
    if (rbrace >= 0) return rbrace + 1;
    return last >= 0 ? last : lbrace + 1;
  }

  int ParseBlockStmt() { return ParseBody(); }

  // Returns the end of the last statement, or -1 when there is none.
  int ParseStmtList() {
    int last = -1;
    while (tok_ != Token::kCase && tok_ != Token::kDefault && tok_ != Token::kRBrace &&
           tok_ != Token::kEOF) {
      size_t mark = nodes_.size();
      last = ParseStmt();
      nodes_.resize(mark);  // nothing refers to a finished statement's nodes
    }
    return last;
  }

  Stmt ParseSimpleStmt(StmtMode mode, bool* is_range) {
    *is_range = false;
    Stmt s;
    s.pos = pos_;
    NodeList x = ParseList(false);
    switch (tok_) {
      case Token::kDefine:
      case Token::kAssign:
      case Token::kAddAssign:
      case Token::kSubAssign:
      case Token::kMulAssign:
      case Token::kQuoAssign:
      case Token::kRemAssign:
      case Token::kAndAssign:
      case Token::kOrAssign:
      case Token::kXorAssign:
      case Token::kShlAssign:
      case Token::kShrAssign:
      case Token::kAndNotAssign: {
        s.kind = S::kAssign;
        s.tok = tok_;
        s.tok_pos = pos_;
        NextToken();
        if (mode == StmtMode::kRangeOk && tok_ == Token::kRange &&
            (s.tok == Token::kDefine || s.tok == Token::kAssign)) {
          int pos = pos_;
          NextToken();
          int y = ParseRhs();
          int u = NewNode(N::kUnary, pos, EndOf(y));
          At(u).op = Token::kRange;
          At(u).x = y;
          s.rhs.push_back(u);
          *is_range = true;
        } else {
          s.rhs = ParseList(true);
        }
        s.end = EndOf(s.rhs.back());
        if (s.tok == Token::kDefine) {
          for (size_t i = 0; i < x.size(); ++i) {
            int e = x[i];
            if (KindOf(e) != N::kIdent) {
              ErrorExpected(PosOf(e), "identifier on left side of :=");
            }
          }
        }
        s.lhs = std::move(x);
        return s;
      }
      default:
        break;
    }
    if (x.size() > 1) ErrorExpected(PosOf(x[0]), "1 expression");
    switch (tok_) {
      case Token::kColon: {
        int colon = pos_;
        NextToken();
        if (mode == StmtMode::kLabelOk && KindOf(x[0]) == N::kIdent) {
          s.end = ParseStmt();
          s.kind = S::kLabeled;
          return s;
        }
        Error(colon, "illegal label declaration");
        s.kind = S::kBad;
        s.end = colon + 1;
        return s;
      }
      case Token::kArrow:
        NextToken();
        s.end = EndOf(ParseRhs());
        s.kind = S::kSend;
        return s;
      case Token::kInc:
      case Token::kDec:
        s.end = pos_ + 2;
        NextToken();
        s.kind = S::kIncDec;
        return s;
      default:
        break;
    }
    s.kind = S::kExpr;
    s.x = x[0];
    s.end = EndOf(x[0]);
    return s;
  }

  // Checks that a statement in a condition position is an expression.
  void MakeExpr(const Stmt& s, std::string_view want) {
    if (s.kind == S::kNone || s.kind == S::kExpr) {
      if (s.kind == S::kExpr) CheckExpr(s.x);
      return;
    }
    std::string found = s.kind == S::kAssign ? "assignment" : "simple statement";
    Error(s.pos, "expected " + std::string(want) + ", found " + found +
                     " (missing parentheses around composite literal?)");
  }

  // Returns the end of the call, or -1 when the expression is none.
  int ParseCallExpr(const char* call_type) {
    int x = ParseRhsOrType();
    if (KindOf(x) == N::kCall) return EndOf(x);
    if (KindOf(x) != N::kBad) {
      Error(SafePos(EndOf(x)),
            std::string("function must be invoked in ") + call_type + " statement");
    }
    return -1;
  }

  void ParseIfHeader() {
    if (tok_ == Token::kLBrace) {
      Error(pos_, "missing condition in if statement");
      return;
    }
    int prev_lev = expr_lev_;
    expr_lev_ = -1;
    Stmt init;
    bool is_range;
    if (tok_ != Token::kSemicolon) {
      if (tok_ == Token::kVar) {
        NextToken();
        Error(pos_, "var declaration not allowed in 'IF' initializer");
      }
      init = ParseSimpleStmt(StmtMode::kBasic, &is_range);
    }
    Stmt cond;
    int semi_pos = -1;
    bool semi_newline = false;
    if (tok_ != Token::kLBrace) {
      if (tok_ == Token::kSemicolon) {
        semi_pos = pos_;
        semi_newline = lit_ == "\n";
        NextToken();
      } else {
        Expect(Token::kSemicolon);
      }
      if (tok_ != Token::kLBrace) cond = ParseSimpleStmt(StmtMode::kBasic, &is_range);
    } else {
      cond = std::move(init);
    }
    if (cond.kind != S::kNone) {
      MakeExpr(cond, "boolean expression");
    } else if (semi_pos >= 0) {
      if (semi_newline) {
        Error(semi_pos, "unexpected newline, expecting { after if clause");
      } else {
        Error(semi_pos, "missing condition in if statement");
      }
    }
    expr_lev_ = prev_lev;
  }

  int ParseIfStmt() {
    Nest nest(this);
    Expect(Token::kIf);
    ParseIfHeader();
    int end = ParseBlockStmt();
    if (tok_ == Token::kElse) {
      NextToken();
      switch (tok_) {
        case Token::kIf:
          end = ParseIfStmt();
          break;
        case Token::kLBrace:
          end = ParseBlockStmt();
          ExpectSemi();
          break;
        default:
          ErrorExpected(pos_, "if statement or block");
          end = pos_;
      }
    } else {
      ExpectSemi();
    }
    return end;
  }

  bool IsTypeSwitchAssert(int x) const {
    return KindOf(x) == N::kTypeAssert && nodes_[x].flag;
  }

  bool IsTypeSwitchGuard(const Stmt& s) {
    if (s.kind == S::kExpr) return IsTypeSwitchAssert(s.x);
    if (s.kind == S::kAssign && s.lhs.size() == 1 && s.rhs.size() == 1 &&
        IsTypeSwitchAssert(s.rhs[0])) {
      if (s.tok == Token::kAssign) {
        Error(s.tok_pos, "expected ':=', found '='");
        return true;
      }
      return s.tok == Token::kDefine;
    }
    return false;
  }

  void ParseCaseClause(bool type_switch) {
    if (tok_ == Token::kCase) {
      NextToken();
      if (type_switch) {
        ParseType();
        while (tok_ == Token::kComma) {
          NextToken();
          ParseType();
        }
      } else {
        ParseList(true);
      }
    } else {
      Expect(Token::kDefault);
    }
    Expect(Token::kColon);
    ParseStmtList();
  }

  int ParseSwitchStmt() {
    Expect(Token::kSwitch);
    Stmt s2;
    bool is_range;
    if (tok_ != Token::kLBrace) {
      int prev_lev = expr_lev_;
      expr_lev_ = -1;
      if (tok_ != Token::kSemicolon) s2 = ParseSimpleStmt(StmtMode::kBasic, &is_range);
      if (tok_ == Token::kSemicolon) {
        NextToken();
        s2 = Stmt();
        if (tok_ != Token::kLBrace) s2 = ParseSimpleStmt(StmtMode::kBasic, &is_range);
      }
      expr_lev_ = prev_lev;
    }
    bool type_switch = IsTypeSwitchGuard(s2);
    Expect(Token::kLBrace);
    while (tok_ == Token::kCase || tok_ == Token::kDefault) ParseCaseClause(type_switch);
    int rbrace = Expect(Token::kRBrace);
    ExpectSemi();
    if (!type_switch) MakeExpr(s2, "switch expression");
    return rbrace + 1;
  }

  void ParseCommClause() {
    if (tok_ == Token::kCase) {
      NextToken();
      NodeList lhs = ParseList(false);
      if (tok_ == Token::kArrow) {
        if (lhs.size() > 1) ErrorExpected(PosOf(lhs[0]), "1 expression");
        NextToken();
        ParseRhs();
      } else if (tok_ == Token::kAssign || tok_ == Token::kDefine) {
        if (lhs.size() > 2) ErrorExpected(PosOf(lhs[0]), "1 or 2 expressions");
        NextToken();
        ParseRhs();
      } else if (lhs.size() > 1) {
        ErrorExpected(PosOf(lhs[0]), "1 expression");
      }
    } else {
      Expect(Token::kDefault);
    }
    Expect(Token::kColon);
    ParseStmtList();
  }

  int ParseSelectStmt() {
    Expect(Token::kSelect);
    Expect(Token::kLBrace);
    while (tok_ == Token::kCase || tok_ == Token::kDefault) ParseCommClause();
    int rbrace = Expect(Token::kRBrace);
    ExpectSemi();
    return rbrace + 1;
  }

  int ParseForStmt() {
    Expect(Token::kFor);
    Stmt s2;
    bool is_range = false;
    if (tok_ != Token::kLBrace) {
      int prev_lev = expr_lev_;
      expr_lev_ = -1;
      if (tok_ != Token::kSemicolon) {
        if (tok_ == Token::kRange) {
          // "for range x"
          int pos = pos_;
          NextToken();
          ParseRhs();
          s2.kind = S::kAssign;
          s2.pos = pos;
          is_range = true;
        } else {
          s2 = ParseSimpleStmt(StmtMode::kRangeOk, &is_range);
        }
      }
      if (!is_range && tok_ == Token::kSemicolon) {
        NextToken();
        s2 = Stmt();
        bool unused;
        if (tok_ != Token::kSemicolon) s2 = ParseSimpleStmt(StmtMode::kBasic, &unused);
        ExpectSemi();
        if (tok_ != Token::kLBrace) ParseSimpleStmt(StmtMode::kBasic, &unused);
      }
      expr_lev_ = prev_lev;
    }
    int end = ParseBlockStmt();
    ExpectSemi();
    if (is_range) {
      if (s2.lhs.size() > 2) {
        ErrorExpected(PosOf(s2.lhs.back()), "at most 2 expressions");
        return SafePos(end);
      }
      return end;
    }
    MakeExpr(s2, "boolean or range expression");
    return end;
  }

  // Returns the end of the statement.
  int ParseStmt() {
    Nest nest(this);
    int pos = pos_;
    int end = pos;
    switch (tok_) {
      case Token::kConst:
      case Token::kType:
      case Token::kVar:
        end = ParseGenDecl(tok_);
        break;
      case Token::kIdent:
      case Token::kInt:
      case Token::kFloat:
      case Token::kImag:
      case Token::kChar:
      case Token::kString:
      case Token::kFunc:
      case Token::kLParen:
      case Token::kLBrack:
      case Token::kStruct:
      case Token::kMap:
      case Token::kChan:
      case Token::kInterface:
      case Token::kAdd:
      case Token::kSub:
      case Token::kMul:
      case Token::kAnd:
      case Token::kXor:
      case Token::kArrow:
      case Token::kNot: {
        bool is_range;
        Stmt s = ParseSimpleStmt(StmtMode::kLabelOk, &is_range);
        if (s.kind != S::kLabeled) ExpectSemi();
        end = s.end;
        break;
      }
      case Token::kGo:
      case Token::kDefer: {
        bool go = tok_ == Token::kGo;
        Expect(tok_);
        end = ParseCallExpr(go ? "go" : "defer");
        ExpectSemi();
        if (end < 0) end = pos + (go ? 2 : 5);
        break;
      }
      case Token::kReturn: {
        Expect(Token::kReturn);
        end = pos + 6;
        if (tok_ != Token::kSemicolon && tok_ != Token::kRBrace) {
          end = EndOf(ParseList(true).back());
        }
        ExpectSemi();
        break;
      }
      case Token::kBreak:
      case Token::kContinue:
      case Token::kGoto:
      case Token::kFallthrough: {
        Token tok = tok_;
        Expect(tok);
        end = pos + static_cast<int>(TokenString(tok).size());
        if (tok != Token::kFallthrough && tok_ == Token::kIdent) end = EndOf(ParseIdent());
        ExpectSemi();
        break;
      }
      case Token::kLBrace:
        end = ParseBlockStmt();
        ExpectSemi();
        break;
      case Token::kIf:
        end = ParseIfStmt();
        break;
      case Token::kSwitch:
        end = ParseSwitchStmt();
        break;
      case Token::kSelect:
        end = ParseSelectStmt();
        break;
      case Token::kFor:
        end = ParseForStmt();
        break;
      case Token::kSemicolon:
        end = lit_ == "\n" ? pos : pos + 1;
        NextToken();
        break;
      case Token::kRBrace:
        break;
      default:
        ErrorExpected(pos_, "statement");
        AdvanceStmtStart();
        end = pos_;
    }
    return end;
  }

  // ---- Declarations ----

  // One import spec; `doc` is the comment group that documents it.
  // Returns the end of the import spec.
  int ParseImportSpec(int doc) {
    ImportSpec spec;
    spec.doc = doc;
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
      if (!IsValidImportPath(lit_)) Error(pos, "invalid import path: " + std::string(lit_));
      NextToken();
    } else {
      Expect(Token::kString);
      spec.path_pos.offset = pos;
    }
    int end = pos + static_cast<int>(spec.path.size());
    ExpectSemi();
    if (!bailed_) file.imports.push_back(std::move(spec));
    return end;
  }

  // Returns the end of the value spec.
  int ParseValueSpec(Token keyword, int iota) {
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
    if (keyword == Token::kConst && !has_values && (iota == 0 || has_type)) {
      Error(pos, "missing constant value");
    } else if (keyword == Token::kVar && !has_values && !has_type) {
      Error(pos, "missing variable type or initialization");
    }
    return end;
  }

  // Splits a bracketed expression after a type name into a type parameter
  // name and its constraint, when it can be one.
  std::pair<int, int> ExtractName(int x, bool force) {
    switch (KindOf(x)) {
      case N::kIdent:
        return {x, -1};
      case N::kBinary: {
        const Node& b = nodes_[x];
        if (b.op == Token::kMul) {
          if (KindOf(b.x) == N::kIdent && (force || IsTypeElem(b.y))) {
            int s = NewNode(N::kStar, b.aux, EndOf(b.y));
            At(s).x = nodes_[x].y;
            return {nodes_[x].x, s};
          }
        } else if (b.op == Token::kOr) {
          int bx = b.x, by = b.y, aux = b.aux;
          auto [name, lhs] = ExtractName(bx, force || IsTypeElem(by));
          if (name >= 0 && lhs >= 0) {
            int op = NewNode(N::kBinary, PosOf(lhs), EndOf(by));
            At(op).op = Token::kOr;
            At(op).x = lhs;
            At(op).y = by;
            At(op).aux = aux;
            return {name, op};
          }
        }
        break;
      }
      case N::kCall: {
        const Node& c = nodes_[x];
        if (KindOf(c.x) == N::kIdent && c.count == 1 && !c.flag &&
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

  bool IsTypeElem(int x) const {
    switch (KindOf(x)) {
      case N::kArrayType:
      case N::kStructType:
      case N::kFuncType:
      case N::kInterfaceType:
      case N::kMapType:
      case N::kChanType:
        return true;
      case N::kBinary:
        return IsTypeElem(nodes_[x].x) || IsTypeElem(nodes_[x].y);
      case N::kUnary:
        return nodes_[x].op == Token::kTilde;
      case N::kParen:
        return IsTypeElem(nodes_[x].x);
      default:
        return false;
    }
  }

  int ParseGenericType(int name0, int typ0) {
    ParseParameterList(name0, typ0, Token::kRBrack);
    Expect(Token::kRBrack);
    if (tok_ == Token::kAssign) NextToken();
    return EndOf(ParseType());
  }

  // Returns the end of the type spec.
  int ParseTypeSpec() {
    int end;
    ParseIdent();
    if (tok_ == Token::kLBrack) {
      int lbrack = pos_;
      NextToken();
      if (tok_ == Token::kIdent) {
        // An array length or a type parameter list: parse an expression and
        // look at its shape.
        int x = ParseIdent();
        if (tok_ != Token::kLBrack) {
          ++expr_lev_;
          int lhs = ParsePrimaryExpr(x);
          x = ParseBinaryExpr(lhs, 1, false);
          --expr_lev_;
        }
        auto [pname, ptype] = ExtractName(x, tok_ == Token::kComma);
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

  // Returns the end of the declaration.
  int ParseGenDecl(Token keyword) {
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

  int ParseSpec(Token keyword, int doc, int iota) {
    switch (keyword) {
      case Token::kImport:
        return ParseImportSpec(doc);
      case Token::kType:
        return ParseTypeSpec();
      default:
        return ParseValueSpec(keyword, iota);
    }
  }

  void ParseFuncDecl() {
    Expect(Token::kFunc);
    bool has_recv = false;
    int end;
    if (tok_ == Token::kLParen) {
      has_recv = true;
      ParseParameters(false, &end);
    }
    ParseIdent();
    int tparams = ParseParameters(true, &end);
    if (has_recv && tparams >= 0) Error(tparams, "method must have no type parameters");
    ParseResult();
    switch (tok_) {
      case Token::kLBrace:
        ParseBody();
        ExpectSemi();
        break;
      case Token::kSemicolon:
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

  template <typename Pred>
  void ParseDecl(Pred sync) {
    switch (tok_) {
      case Token::kConst:
      case Token::kVar:
      case Token::kType:
        ParseGenDecl(tok_);
        break;
      case Token::kFunc:
        ParseFuncDecl();
        break;
      default:
        ErrorExpected(pos_, "declaration");
        Advance(sync);
    }
  }

  void ParseFileBody() {
    NextToken();
    // Errors in the very first token: not worth going on. (Here and below,
    // a broken package clause leaves nothing of the file, as in gofmt.)
    if (!errors_.empty()) {
      file = File();
      return;
    }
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
  std::vector<Node> nodes_;
};

}  // namespace

namespace {

// Unicode white space (Go's unicode.IsSpace).
bool IsSpaceRune(int r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

// Whether an import path literal names a valid path: it unquotes, is not
// empty, and holds only graphic characters other than spaces and
// !"#$%&'()*,:;<=>?[\]^`{|} and U+FFFD.
bool IsValidImportPath(std::string_view lit) {
  std::string path;
  if (!UnquoteGoString(lit, &path) || path.empty()) return false;
  static constexpr std::string_view kIllegal = "!\"#$%&'()*,:;<=>?[\\]^{|}`";
  size_t i = 0;
  while (i < path.size()) {
    unsigned char b = static_cast<unsigned char>(path[i]);
    if (b < 0x80) {
      // ASCII is graphic from '!' to '~'; the space is excluded anyway.
      if (b <= ' ' || b == 0x7F || kIllegal.find(static_cast<char>(b)) != std::string_view::npos) {
        return false;
      }
      ++i;
      continue;
    }
    int width;
    int r = DecodeGoRune(path, i, &width);
    if (!IsGraphicRune(r) || IsSpaceRune(r) || r == 0xFFFD ||
        (r < 0x80 && kIllegal.find(static_cast<char>(r)) != std::string_view::npos)) {
      return false;
    }
    i += width;
  }
  return true;
}

void FillPosition(const Scanner& sc, std::string_view filename, Position* p) {
  ReportedPos r = sc.Report(p->offset);
  p->filename = std::string(r.filename);
  p->line = r.line;
  p->column = r.column;
}

// The work of one parse, run on the large stack.
struct ParseJob {
  std::string_view filename;
  std::string_view src;
  unsigned mode;
  lumbra::Result<File>* out;
  ImportsEnd* end = nullptr;  // where an imports-only parse stopped, if wanted
  bool deep = false;  // the parse nested deeply (and used much stack)
  bool small_stack = false;  // running on the thread's own stack
};

void RunParseJob(void* arg) {
  ParseJob* job = static_cast<ParseJob*>(arg);
  try {
    Parser parser(job->filename, job->src, job->mode);
    if (job->small_stack) {
      parser.max_nest_lev_ = 2000;
      parser.max_literal_nest_ = 2000;
    }
    parser.Run();
    job->deep = parser.max_nest_ > 5000;
    if (job->end != nullptr) {
      *job->end = parser.imports_end;
      job->end->read_to = parser.scanner().read_offset();
    }
    File& f = parser.file;
    const Scanner& sc = parser.scanner();
    if (!f.package_name.empty() || parser.errors_.empty()) {
      FillPosition(sc, job->filename, &f.package_pos);
      FillPosition(sc, job->filename, &f.name_pos);
    }
    for (ImportSpec& spec : f.imports) FillPosition(sc, job->filename, &spec.path_pos);
    for (CommentGroup& g : f.comments) {
      for (Comment& c : g.list) FillPosition(sc, job->filename, &c.pos);
    }
    if (!parser.errors_.empty()) {
      auto list = std::make_shared<ErrorList>();
      for (const RawError& e : parser.errors_) {
        SyntaxError se;
        se.pos.offset = e.offset;
        se.pos.filename = e.filename;
        se.pos.line = e.line;
        se.pos.column = e.column;
        se.msg = e.msg;
        list->errors.push_back(std::move(se));
      }
      std::stable_sort(list->errors.begin(), list->errors.end(),
                       [](const SyntaxError& a, const SyntaxError& b) {
                         if (a.pos.filename != b.pos.filename) {
                           return a.pos.filename < b.pos.filename;
                         }
                         if (a.pos.line != b.pos.line) return a.pos.line < b.pos.line;
                         if (a.pos.column != b.pos.column) return a.pos.column < b.pos.column;
                         return a.msg < b.msg;
                       });
      job->out->error = list;
    }
    job->out->value = std::move(f);
  } catch (const std::exception& e) {
    job->out->error = lumbra::MakeError(std::string(job->filename) + ": " + e.what());
  } catch (...) {
    job->out->error = lumbra::MakeError(std::string(job->filename) + ": parse failed");
  }
}

}  // namespace

namespace {

lumbra::Result<File> Parse(std::string_view filename, std::string_view src, unsigned mode,
                           ImportsEnd* end) {
  lumbra::Result<File> result;
  // Offsets are ints; nothing near 2 GiB is a Go source file.
  if (src.size() >= (size_t{1} << 31) - 1) {
    result.error = lumbra::MakeError(std::string(filename) + ": file too large");
    return result;
  }
  ParseJob job{filename, src, mode, &result, end};
  if (!RunOnLargeStack(RunParseJob, &job)) {
    job.small_stack = true;
    RunParseJob(&job);
  }
  if (job.deep) ReleaseLargeStack();
  return result;
}

}  // namespace

lumbra::Result<File> ParseSource(std::string_view filename, std::string_view src,
                                 unsigned mode) {
  return Parse(filename, src, mode, nullptr);
}

lumbra::Result<File> ParseImports(std::string_view filename, std::string_view src,
                                  ImportsEnd* end) {
  *end = ImportsEnd();
  return Parse(filename, src, kImportsOnly | kParseComments, end);
}

namespace {

using lumbra::ErrnoText;

}  // namespace

lumbra::Result<File> ParseFile(const std::string& path) {
  lumbra::Result<File> result;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.error = lumbra::MakeError("open " + path + ": " + ErrnoText(errno));
    return result;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    result.error = lumbra::MakeError("read " + path + ": " + ErrnoText(errno));
    close(fd);
    return result;
  }
  if (S_ISDIR(st.st_mode)) {
    result.error = lumbra::MakeError("read " + path + ": is a directory");
    close(fd);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.error = lumbra::MakeError("read " + path + ": not a regular file");
    close(fd);
    return result;
  }
  if (st.st_size >= (off_t{1} << 31) - 1) {
    result.error = lumbra::MakeError(path + ": file too large");
    close(fd);
    return result;
  }
  std::string src;
  // One byte more than the size, so that the end shows without growing.
  src.resize(static_cast<size_t>(st.st_size) + 1);
  size_t have = 0;
  for (;;) {
    if (have == src.size()) src.resize(src.size() + 4096 + src.size() / 2);
    ssize_t n = read(fd, src.data() + have, src.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = lumbra::MakeError("read " + path + ": " + ErrnoText(errno));
      close(fd);
      return result;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  close(fd);
  src.resize(have);
  return ParseSource(path, src, kParseFull);
}

}  // namespace golang
