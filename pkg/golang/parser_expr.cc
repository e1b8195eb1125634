// The Go parser's expressions: unary and binary expressions, operands,
// primary expressions (selectors, indexes, slices, type assertions, calls)
// and composite literals.
#include <algorithm>
#include <vector>

#include "pkg/golang/parser_impl.h"
#include "pkg/golang/token.h"

namespace golang {
namespace parser_internal {

// Builds nodes for Go expressions by recursive descent, with types allowed wherever the grammar
// cannot yet tell them apart. ParseExpr enters ParseBinaryExpr, which calls ParseUnaryExpr, then
// ParsePrimaryExpr and ParseOperand, and brackets, arguments and literals lead back to the top.
// Parsing comes first and judgement second: CheckExpr and CheckExprOrType turn an unsuitable
// result into an error and a bad node. Two shared fields steer the descent, in_rhs_ for how "=" is
// read and expr_lev_ for whether "{" may follow a type name, and both must be restored on the way
// out.
int Parser::CheckExpr(int x) {
  // Parentheses are looked through for the test only, and x itself is returned with them. A bad
  // node passes, so one mistake is not reported again at each level.
  switch (KindOf(Unparen(x))) {
    case NodeKind::kBad:
    case NodeKind::kIdent:
    case NodeKind::kBasicLit:
    case NodeKind::kFuncLit:
    case NodeKind::kCompositeLit:
    case NodeKind::kSelector:
    case NodeKind::kIndex:
    case NodeKind::kIndexList:
    case NodeKind::kSlice:
    case NodeKind::kTypeAssert:
    case NodeKind::kCall:
    case NodeKind::kStar:
    case NodeKind::kUnary:
    case NodeKind::kBinary:
      return x;
    default:
      ErrorExpected(PosOf(x), "expression");
      return Bad(PosOf(x), SafePos(EndOf(x)));
  }
}

int Parser::CheckExprOrType(int x) {
  int t = Unparen(x);
  // "[...]T" is valid only as the type of a composite literal. ParsePrimaryExpr takes the "{"
  // without calling this check, so a length of "..." that arrives here had no literal after it.
  if (KindOf(t) == NodeKind::kArrayType && At(t).x >= 0 && KindOf(At(t).x) == NodeKind::kEllipsis) {
    Error(PosOf(At(t).x), "expected array length, found '...'");
    return Bad(PosOf(x), SafePos(EndOf(x)));
  }
  return x;
}

NodeList Parser::ParseExprList() {
  NodeList list;
  // The first expression is parsed unconditionally, so the list is never empty and callers may use
  // back().
  list.push_back(CheckExpr(ParseExpr()));
  while (tok_ == Token::kComma) {
    NextToken();
    list.push_back(CheckExpr(ParseExpr()));
  }
  return list;
}

NodeList Parser::ParseList(bool in_rhs) {
  // Saved and put back because lists nest: a call argument inside this list sets the flag for
  // itself.
  bool old = in_rhs_;
  in_rhs_ = in_rhs;
  NodeList list = ParseExprList();
  in_rhs_ = old;
  return list;
}

int Parser::ParseExpr() {
  // Starts from the lowest operator level. The result may still be a type, which the caller has to
  // check.
  return ParseBinaryExpr(-1, 1, true);
}

int Parser::ParseRhs() {
  bool old = in_rhs_;
  in_rhs_ = true;
  int x = CheckExpr(ParseExpr());
  in_rhs_ = old;
  return x;
}

int Parser::ParseRhsOrType() {
  bool old = in_rhs_;
  in_rhs_ = true;
  int x = CheckExprOrType(ParseExpr());
  in_rhs_ = old;
  return x;
}

int Parser::ParseBinaryExpr(int x, int prec1, bool check) {
  if (x < 0) x = ParseUnaryExpr();
  for (;;) {
    Token op = tok_;
    // In a right-hand context "=" is treated as a mistyped "==". Expect then finds the wrong
    // token, reports it and steps over it, and parsing goes on as for a comparison.
    if (in_rhs_ && op == Token::kAssign) op = Token::kEql;
    int oprec = Precedence(op);
    if (oprec < prec1) return x;
    int pos = Expect(op);
    // One level higher makes operators group to the left. In "a - b - c" the inner call returns b
    // at the second minus, and the loop then builds (a - b) - c.
    int y = ParseBinaryExpr(-1, oprec + 1, check);
    // Operands are checked only once an operator joins them. A lone operand returns above
    // unchecked, so a type can pass through.
    int cx = check ? CheckExpr(x) : x;
    int cy = check ? CheckExpr(y) : y;
    int b = NewNode(NodeKind::kBinary, PosOf(cx), EndOf(cy));
    At(b).op = op;
    At(b).x = cx;
    At(b).y = cy;
    At(b).aux = pos;
    x = b;
  }
}

int Parser::ParseUnaryExpr() {
  // Counts each unary level, so a long run of prefix operators meets the nesting limit.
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
      int u = NewNode(NodeKind::kUnary, pos, EndOf(x));
      At(u).op = op;
      At(u).x = x;
      return u;
    }
    case Token::kArrow: {
      int arrow = pos_;
      NextToken();
      int x = ParseUnaryExpr();
      if (KindOf(x) == NodeKind::kChanType) {
        // "<-chan T": the arrow belongs to the channel type.
        unsigned char dir = kChanSend;
        int typ = x;
        // Each arrow moves one channel inward while the channel just handled was send-only.
        // "<-chan<- chan T" first parses as chan<- (chan T) and becomes <-chan (<-chan T): the
        // outer channel takes the first arrow and passes its own to the inner one.
        while (typ >= 0 && KindOf(typ) == NodeKind::kChanType && dir == kChanSend) {
          Node& t = At(typ);
          if (t.dir == kChanRecv) ErrorExpected(t.aux, "'chan'");
          int next_arrow = t.aux;
          t.pos = arrow;
          t.aux = arrow;
          arrow = next_arrow;
          dir = t.dir;
          t.dir = kChanRecv;
          typ = t.x;
        }
        // An arrow is left over with no channel to take it, as in "<-chan<- int".
        if (dir == kChanSend) ErrorExpected(arrow, "channel type");
        return x;
      }
      int cx = CheckExpr(x);
      int u = NewNode(NodeKind::kUnary, arrow, EndOf(cx));
      At(u).op = Token::kArrow;
      At(u).x = cx;
      return u;
    }
    case Token::kMul: {
      int pos = pos_;
      NextToken();
      // The operand may be a type, since "*x" is a dereference or a pointer type and both become a
      // star node.
      int x = CheckExprOrType(ParseUnaryExpr());
      int s = NewNode(NodeKind::kStar, pos, EndOf(x));
      At(s).x = x;
      return s;
    }
    default:
      return ParsePrimaryExpr(-1);
  }
}

int Parser::ParseOperand() {
  switch (tok_) {
    case Token::kIdent:
      return ParseIdent();
    case Token::kInt:
    case Token::kFloat:
    case Token::kImag:
    case Token::kChar:
    case Token::kString: {
      int n = NewNode(NodeKind::kBasicLit, pos_, pos_ + static_cast<int>(lit_.size()));
      NextToken();
      return n;
    }
    case Token::kLParen: {
      int lparen = pos_;
      NextToken();
      // Inside parentheses a "{" after a type name can start a literal again, even where the
      // surrounding level forbids it.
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
  // Built after the skip, so the bad node covers all the tokens passed over.
  return Bad(pos, pos_);
}

int Parser::ParseSelector(int x) {
  // The caller has already consumed the period. The name only sets the node's end and is not
  // stored.
  int sel = ParseIdent();
  int n = NewNode(NodeKind::kSelector, PosOf(x), EndOf(sel));
  At(n).x = x;
  return n;
}

int Parser::ParseTypeAssertion(int x) {
  Expect(Token::kLParen);
  bool is_type = false;
  if (tok_ == Token::kType) {
    NextToken();
    is_type = true;
  } else {
    ParseType();
  }
  int rparen = Expect(Token::kRParen);
  int n = NewNode(NodeKind::kTypeAssert, PosOf(x), rparen + 1);
  At(n).x = x;
  At(n).flag = is_type;
  return n;
}

int Parser::ParseIndexOrSliceOrInstance(int x) {
  int lbrack = Expect(Token::kLBrack);
  if (tok_ == Token::kRBrack) {
    // An empty index is not permitted; accept it but complain.
    ErrorExpected(pos_, "operand");
    int rbrack = pos_;
    NextToken();
    int n = NewNode(NodeKind::kIndex, PosOf(x), rbrack + 1);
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
      // The index after colon k goes into index[k]. "s[:5:]" leaves index[0] and index[2] at -1,
      // and only the latter is an error. A third colon ends the loop and is left for Expect to
      // report.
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
        // A trailing comma adds no argument, so "F[int,]" still counts one and becomes a plain
        // index node.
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
    int n = NewNode(NodeKind::kSlice, PosOf(x), rbrack + 1);
    At(n).x = x;
    return n;
  }
  int n = NewNode(nargs > 1 ? NodeKind::kIndexList : NodeKind::kIndex, PosOf(x), rbrack + 1);
  At(n).x = x;
  return n;
}

int Parser::ParseCallOrConversion(int fun) {
  Expect(Token::kLParen);
  ++expr_lev_;
  int count = 0;
  int first = -1;
  bool ellipsis = false;
  // Nothing may follow an argument with "..." except an optional comma. In "f(xs..., y)" the loop
  // ends before y, and ExpectClosing complains.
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
  int n = NewNode(NodeKind::kCall, PosOf(fun), rparen + 1);
  At(n).x = fun;
  // ExtractName relies on the first argument, the count and the flag to recognise a constraint
  // written like a call.
  At(n).y = first;
  At(n).count = count;
  At(n).flag = ellipsis;
  return n;
}

int Parser::ParseValue() {
  if (tok_ == Token::kLBrace) return ParseLiteralValue(-1);
  return CheckExpr(ParseExpr());
}

int Parser::ParseElement() {
  int x = ParseValue();
  if (tok_ == Token::kColon) {
    NextToken();
    int v = ParseValue();
    int kv = NewNode(NodeKind::kKeyValue, PosOf(x), EndOf(v));
    At(kv).x = x;
    At(kv).y = v;
    x = kv;
  }
  return x;
}

int Parser::ParseLiteralValue(int type) {
  // Literals nest through ParseValue without passing ParseUnaryExpr, so they have a counter and
  // limit of their own.
  max_nest_ = std::max(max_nest_, ++lit_nest_);
  if (lit_nest_ > max_literal_nest_ && !bailed_) {
    Error(pos_, "exceeded max nesting depth");
    Bail();
  }
  int lbrace = Expect(Token::kLBrace);
  ++expr_lev_;
  if (tok_ != Token::kRBrace) {
    while (tok_ != Token::kRBrace && tok_ != Token::kEOF) {
      // Dropping each finished element's nodes keeps a huge literal from filling the arena. The
      // type node lies below the mark and stays valid for PosOf at the end.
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
  return NewNode(NodeKind::kCompositeLit, type >= 0 ? PosOf(type) : lbrace, rbrace + 1);
}

int Parser::ParsePrimaryExpr(int x) {
  if (x < 0) x = ParseOperand();
  // Every step of a chain of selectors, indexes, calls and literals counts
  // as one more level of nesting, until the whole chain is done.
  int n = 0;
  // The destructor gives back all n levels on whichever return ends the chain, so n and nest_lev_
  // must be raised together.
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
          // A "}" is left in place so that the enclosing block can still close.
          if (tok_ != Token::kRBrace) NextToken();
          int s = NewNode(NodeKind::kSelector, PosOf(x), pos + 1);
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
          case NodeKind::kBad:
          case NodeKind::kIdent:
          case NodeKind::kSelector:
          case NodeKind::kIndex:
          case NodeKind::kIndexList:
            // With expr_lev_ negative, the "{" after a plain name is left for the caller, as in
            // "if x == T {" where it opens the block. Array, struct and map types are unambiguous
            // and take it anyway.
            if (expr_lev_ < 0) return x;
            break;
          case NodeKind::kArrayType:
          case NodeKind::kStructType:
          case NodeKind::kMapType:
            break;
          default:
            return x;
        }
        // "(T){}" is reported, yet its literal is still parsed, so the braces cause no further
        // errors.
        if (t != x) Error(PosOf(t), "cannot parenthesize type in composite literal");
        x = ParseLiteralValue(x);
        break;
      }
      default:
        return x;
    }
  }
}

int Parser::ParseFuncTypeOrLit() {
  int typ = ParseFuncType();
  if (tok_ != Token::kLBrace) return typ;
  // The body counts as a nested level, so literals in its statements are not restricted by an
  // enclosing header.
  ++expr_lev_;
  int end = ParseBody();
  --expr_lev_;
  return NewNode(NodeKind::kFuncLit, PosOf(typ), end);
}

}  // namespace parser_internal
}  // namespace golang
