// The Go parser's statements: blocks, simple statements, and the if, switch,
// select and for statements with their headers and clauses.
#include <string>
#include <string_view>
#include <vector>

#include "pkg/golang/parser_impl.h"
#include "pkg/golang/token.h"

namespace golang {
namespace parser_internal {

// Returns the position just past the closing brace. If Expect2 gives a negative position for the
// brace, the end falls back to that of the last statement, or to just after the opening brace when
// the list is empty.
int Parser::ParseBody() {
  int lbrace = Expect(Token::kLBrace);
  int last = ParseStmtList();
  int rbrace = Expect2(Token::kRBrace);
  if (rbrace >= 0) return rbrace + 1;
  return last >= 0 ? last : lbrace + 1;
}

int Parser::ParseBlockStmt() {
  return ParseBody();
}

// Stops at a clause keyword as well as a closing brace, so blocks and case bodies share this loop.
// An empty list returns -1.
int Parser::ParseStmtList() {
  int last = -1;
  while (tok_ != Token::kCase && tok_ != Token::kDefault && tok_ != Token::kRBrace &&
         tok_ != Token::kEOF) {
    // Nodes are addressed by index, so callers may keep only end positions from a finished
    // statement. Indices below mark, such as those of an enclosing for or switch header, stay
    // valid.
    size_t mark = nodes_.size();
    last = ParseStmt();
    nodes_.resize(mark);  // nothing refers to a finished statement's nodes
  }
  return last;
}

// Reads the left-hand list first, then lets the next token decide the kind. Only kRangeOk can set
// *is_range, and only kLabelOk admits a label. The terminator is left to the caller, except after
// a label.
Stmt Parser::ParseSimpleStmt(StmtMode mode, bool* is_range) {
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
      s.kind = StmtKind::kAssign;
      s.tok = tok_;
      s.tok_pos = pos_;
      NextToken();
      if (mode == StmtMode::kRangeOk && tok_ == Token::kRange &&
          (s.tok == Token::kDefine || s.tok == Token::kAssign)) {
        int pos = pos_;
        NextToken();
        int y = ParseRhs();
        // The range keyword becomes a unary node, so rhs holds a single expression that ends where
        // its operand ends.
        int u = NewNode(NodeKind::kUnary, pos, EndOf(y));
        At(u).op = Token::kRange;
        At(u).x = y;
        s.rhs.push_back(u);
        *is_range = true;
      } else {
        s.rhs = ParseList(true);
      }
      s.end = EndOf(s.rhs.back());
      // Each offending operand is reported at its own position: a.b, c.d := 1, 2 fails for both.
      // The statement still counts as an assignment.
      if (s.tok == Token::kDefine) {
        for (size_t i = 0; i < x.size(); ++i) {
          int e = x[i];
          if (KindOf(e) != NodeKind::kIdent) {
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
  // Lists are valid only before an assignment operator; after the report, parsing carries on with
  // x[0] alone.
  if (x.size() > 1) ErrorExpected(PosOf(x[0]), "1 expression");
  switch (tok_) {
    case Token::kColon: {
      int colon = pos_;
      NextToken();
      if (mode == StmtMode::kLabelOk && KindOf(x[0]) == NodeKind::kIdent) {
        // The labelled statement consumes its own terminator, so ParseStmt must not expect another
        // for the label.
        s.end = ParseStmt();
        s.kind = StmtKind::kLabeled;
        return s;
      }
      Error(colon, "illegal label declaration");
      s.kind = StmtKind::kBad;
      s.end = colon + 1;
      return s;
    }
    case Token::kArrow:
      NextToken();
      s.end = EndOf(ParseRhs());
      s.kind = StmtKind::kSend;
      return s;
    case Token::kInc:
    case Token::kDec:
      s.end = pos_ + 2;
      NextToken();
      s.kind = StmtKind::kIncDec;
      return s;
    default:
      break;
  }
  s.kind = StmtKind::kExpr;
  s.x = x[0];
  s.end = EndOf(x[0]);
  return s;
}

// An absent statement (kNone) passes, so a caller that requires a condition must test for that
// itself, as ParseIfHeader does.
void Parser::MakeExpr(const Stmt& s, std::string_view want) {
  if (s.kind == StmtKind::kNone || s.kind == StmtKind::kExpr) {
    if (s.kind == StmtKind::kExpr) CheckExpr(s.x);
    return;
  }
  std::string found = s.kind == StmtKind::kAssign ? "assignment" : "simple statement";
  Error(s.pos, "expected " + std::string(want) + ", found " + found +
                   " (missing parentheses around composite literal?)");
}

// Returns the call's end, or -1 if the operand is no call. (f()) is refused too, because its outer
// node is not a kCall. A kBad operand gets no further message.
int Parser::ParseCallExpr(const char* call_type) {
  int x = ParseRhsOrType();
  if (KindOf(x) == NodeKind::kCall) return EndOf(x);
  if (KindOf(x) != NodeKind::kBad) {
    Error(SafePos(EndOf(x)),
          std::string("function must be invoked in ") + call_type + " statement");
  }
  return -1;
}

void Parser::ParseIfHeader() {
  if (tok_ == Token::kLBrace) {
    Error(pos_, "missing condition in if statement");
    return;
  }
  int prev_lev = expr_lev_;
  // A negative level keeps the { in if x { from being read as the start of a composite literal.
  // The old value must come back afterwards, as the statement may sit inside a larger expression's
  // function literal.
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
      // An automatic semicolon carries a newline as its text, which separates a line break after x
      // from a written if x; {.
      semi_newline = lit_ == "\n";
      NextToken();
    } else {
      Expect(Token::kSemicolon);
    }
    if (tok_ != Token::kLBrace) cond = ParseSimpleStmt(StmtMode::kBasic, &is_range);
  } else {
    // With no semicolon before the brace, what was read as the initializer is the condition.
    cond = std::move(init);
  }
  if (cond.kind != StmtKind::kNone) {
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

int Parser::ParseIfStmt() {
  // An else if recurses without passing through ParseStmt, so it needs its own depth guard; an if
  // reached from ParseStmt costs two levels.
  Nest nest(this);
  Expect(Token::kIf);
  ParseIfHeader();
  int end = ParseBlockStmt();
  if (tok_ == Token::kElse) {
    NextToken();
    switch (tok_) {
      case Token::kIf:
        // The last if in the chain consumes the terminator for all of them.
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

bool Parser::IsTypeSwitchAssert(int x) const {
  return KindOf(x) == NodeKind::kTypeAssert && nodes_[x].flag;
}

bool Parser::IsTypeSwitchGuard(const Stmt& s) {
  if (s.kind == StmtKind::kExpr) return IsTypeSwitchAssert(s.x);
  if (s.kind == StmtKind::kAssign && s.lhs.size() == 1 && s.rhs.size() == 1 &&
      IsTypeSwitchAssert(s.rhs[0])) {
    // Still treated as a guard after the report, so the case lists are read as types.
    if (s.tok == Token::kAssign) {
      Error(s.tok_pos, "expected ':=', found '='");
      return true;
    }
    return s.tok == Token::kDefine;
  }
  return false;
}

void Parser::ParseCaseClause(bool type_switch) {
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

int Parser::ParseSwitchStmt() {
  Expect(Token::kSwitch);
  Stmt s2;
  bool is_range;
  if (tok_ != Token::kLBrace) {
    int prev_lev = expr_lev_;
    expr_lev_ = -1;
    if (tok_ != Token::kSemicolon) s2 = ParseSimpleStmt(StmtMode::kBasic, &is_range);
    if (tok_ == Token::kSemicolon) {
      NextToken();
      // The part before the semicolon was only an initializer; an omitted tag leaves kNone, which
      // MakeExpr accepts.
      s2 = Stmt();
      if (tok_ != Token::kLBrace) s2 = ParseSimpleStmt(StmtMode::kBasic, &is_range);
    }
    expr_lev_ = prev_lev;
  }
  // Settled before the clauses, because it decides whether their lists hold types or expressions.
  bool type_switch = IsTypeSwitchGuard(s2);
  Expect(Token::kLBrace);
  while (tok_ == Token::kCase || tok_ == Token::kDefault) ParseCaseClause(type_switch);
  int rbrace = Expect(Token::kRBrace);
  ExpectSemi();
  if (!type_switch) MakeExpr(s2, "switch expression");
  return rbrace + 1;
}

void Parser::ParseCommClause() {
  if (tok_ == Token::kCase) {
    NextToken();
    NodeList lhs = ParseList(false);
    // A send or a bare receive has one expression on the left, while a receive that assigns may
    // have two, as in v, ok := <-c.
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

int Parser::ParseSelectStmt() {
  Expect(Token::kSelect);
  Expect(Token::kLBrace);
  while (tok_ == Token::kCase || tok_ == Token::kDefault) ParseCommClause();
  int rbrace = Expect(Token::kRBrace);
  ExpectSemi();
  return rbrace + 1;
}

int Parser::ParseForStmt() {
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
        // No left side exists here; the empty lhs passes the count check below.
        s2.kind = StmtKind::kAssign;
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
      // In for ;; { the second semicolon is already current, so the condition stays kNone and
      // ExpectSemi consumes that semicolon.
      if (tok_ != Token::kSemicolon) s2 = ParseSimpleStmt(StmtMode::kBasic, &unused);
      ExpectSemi();
      if (tok_ != Token::kLBrace) ParseSimpleStmt(StmtMode::kBasic, &unused);
    }
    expr_lev_ = prev_lev;
  }
  int end = ParseBlockStmt();
  ExpectSemi();
  // Range clauses skip MakeExpr, which would reject them as assignments.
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

int Parser::ParseStmt() {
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
      if (s.kind != StmtKind::kLabeled) ExpectSemi();
      end = s.end;
      break;
    }
    case Token::kGo:
    case Token::kDefer: {
      bool go = tok_ == Token::kGo;
      Expect(tok_);
      end = ParseCallExpr(go ? "go" : "defer");
      ExpectSemi();
      // Without a call, the statement ends after its keyword: two characters for go, five for
      // defer.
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
      // An automatic semicolon has no width, so it adds nothing to the end.
      end = lit_ == "\n" ? pos : pos + 1;
      NextToken();
      break;
    // The brace is left for the enclosing block; a label right before it, as in L: }, gets here.
    case Token::kRBrace:
      break;
    default:
      ErrorExpected(pos_, "statement");
      // Skipping ahead lets ParseStmtList move past a token that starts no statement.
      AdvanceStmtStart();
      end = pos_;
  }
  return end;
}

}  // namespace parser_internal
}  // namespace golang
