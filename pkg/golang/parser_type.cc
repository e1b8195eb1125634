// The Go parser's types: type names and instances, array, struct, pointer,
// function, interface, map and channel types, parameter lists with type
// parameters, and the terms of type sets.
#include <string_view>
#include <vector>

#include "pkg/golang/parser_impl.h"
#include "pkg/golang/token.h"

namespace golang {
namespace parser_internal {

int Parser::ParseType() {
  return ExpectType("type");
}

// TryIdentOrType gives a negative result when no type starts here. This turns that into a reported
// error and a Bad node over the tokens skipped, so callers can take the PosOf or EndOf of the
// result without checking it first.
int Parser::ExpectType(std::string_view what) {
  int typ = TryIdentOrType();
  if (typ < 0) {
    int pos = pos_;
    ErrorExpected(pos, what);
    AdvanceExprEnd();
    return Bad(pos, pos_);
  }
  return typ;
}

int Parser::ParseQualifiedIdent(int ident) {
  int typ = ParseTypeName(ident);
  if (tok_ == Token::kLBrack) typ = ParseTypeInstance(typ);
  return typ;
}

// A negative ident means the name is still to be read. For 'pkg.T' the selector node links only
// the left identifier; the right one shows up just in the node's end position.
int Parser::ParseTypeName(int ident) {
  if (ident < 0) ident = ParseIdent();
  if (tok_ == Token::kPeriod) {
    NextToken();
    int sel = ParseIdent();
    int n = NewNode(NodeKind::kSelector, PosOf(ident), EndOf(sel));
    At(n).x = ident;
    return n;
  }
  return ident;
}

// Runs after '[' has been consumed, with its position in lbrack. A negative len means the length
// is still to be read, and it stays negative for '[]T'. So x is negative for a slice, a kEllipsis
// node for '[...]T', and the length expression otherwise.
int Parser::ParseArrayType(int lbrack, int len) {
  if (len < 0) {
    ++expr_lev_;
    if (tok_ == Token::kEllipsis) {
      len = NewNode(NodeKind::kEllipsis, pos_, pos_ + 3);
      NextToken();
    } else if (tok_ != Token::kRBrack) {
      len = ParseRhs();
    }
    --expr_lev_;
  }
  // Steps over the comma after reporting it, so that '[N,]T' still reaches its bracket and its
  // element type.
  if (tok_ == Token::kComma) {
    Error(pos_, "unexpected comma; expecting ]");
    NextToken();
  }
  Expect(Token::kRBrack);
  int elt = ParseType();
  int n = NewNode(NodeKind::kArrayType, lbrack, EndOf(elt));
  At(n).x = len;
  At(n).y = elt;
  return n;
}

// Settles what '[' after a name means by reading past it. 'a []T' and 'a [n]T' are a name and an
// array type; 'a[T]' with no type behind it, and 'a[K, V]', are one instantiated type. In the
// second case *name becomes -1, because the identifier is now part of the returned type and no
// longer names anything.
int Parser::ParseArrayFieldOrTypeInstance(int* name) {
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
    int n = NewNode(NodeKind::kArrayType, lbrack, EndOf(elt));
    At(n).y = elt;
    return n;
  }
  if (nargs == 1) {
    // A single operand fits both readings, and only a type right after ']' decides. TryIdentOrType
    // is used because it stays silent when there is none: 'a [4]int' gives an array with 4 as its
    // length, while 'a[int]' before a semicolon falls through to the instance.
    int elt = TryIdentOrType();
    if (elt >= 0) {
      int n = NewNode(NodeKind::kArrayType, lbrack, EndOf(elt));
      At(n).x = first;
      At(n).y = elt;
      return n;
    }
  }
  *name = -1;
  // The node links the generic type alone; of the arguments, only whether there was one or more
  // survives, as the node kind.
  int n = NewNode(nargs == 1 ? NodeKind::kIndex : NodeKind::kIndexList, PosOf(x), rbrack + 1);
  At(n).x = x;
  return n;
}

int Parser::ParseFieldDecl() {
  int typ = -1;
  switch (tok_) {
    case Token::kIdent: {
      int name = ParseIdent();
      // The token after the identifier tells an embedded type from a field name: a dot, a tag or
      // the end of the field. '}' counts as an end because the last field may omit its semicolon.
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
        // After several names, as in 'a, b [3]int', the bracket can only open an array type, so
        // just a lone name needs the lookahead.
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

int Parser::ParseStructType() {
  int pos = Expect(Token::kStruct);
  Expect(Token::kLBrace);
  // The loop ends at a token that cannot begin a field, and the Expect below then checks that it
  // is '}'. Field types are not linked to the struct node, which records its extent.
  while (tok_ == Token::kIdent || tok_ == Token::kMul || tok_ == Token::kLParen) {
    ParseFieldDecl();
  }
  int rbrace = Expect(Token::kRBrace);
  return NewNode(NodeKind::kStructType, pos, rbrace + 1);
}

int Parser::ParsePointerType() {
  int star = Expect(Token::kMul);
  int base = ParseType();
  int n = NewNode(NodeKind::kStar, star, EndOf(base));
  At(n).x = base;
  return n;
}

int Parser::ParseDotsType() {
  int pos = Expect(Token::kEllipsis);
  int elt = ParseType();
  int n = NewNode(NodeKind::kEllipsis, pos, EndOf(elt));
  At(n).x = elt;
  return n;
}

// Reads one entry, which may come back half filled: a lone identifier such as 'int' is stored as a
// name without a type, since only the whole list shows which of the two it is. ParseParameterList
// settles that. A non-negative name is an identifier the caller has already consumed.
Param Parser::ParseParamDecl(int name, bool type_sets_ok) {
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
        // The real token must be back before the inner switch, which looks at what follows the
        // name.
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
            // In 'A | B' the identifier turns out to be the first term of a union, so it moves
            // from the name into the type.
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
  // Continues a union whose first term was read as a plain type, as in 'P []byte | string'. The
  // early returns above bypass this: EmbeddedElem has already taken its '|' tokens, and a '...'
  // type does not start a union.
  if (type_sets_ok && tok_ == Token::kOr && f.type >= 0) f.type = EmbeddedElem(f.type);
  return f;
}

// Returns the number of entries. name0 and typ0 carry parts of the first entry that the caller has
// already consumed, or -1; ParseMethodSpec hands over a name this way. A closing ']' marks type
// parameters, which must all be named and may have unions as constraints.
int Parser::ParseParameterList(int name0, int typ0, Token closing) {
  bool tparams = closing == Token::kRBrack;
  int pos = name0 >= 0 ? PosOf(name0) : pos_;
  std::vector<Param> list;
  int named = 0;
  // A name handed in forces the first round whatever the current token is. Both arguments are
  // cleared inside the loop, so later rounds depend on the token alone.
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
  // No entry has both parts, so in an ordinary list such as '(int, string)' the lone identifiers
  // are types.
  if (named == 0) {
    if (tparams) Error(pos, "all type parameters must be named");
  } else if (named != static_cast<int>(list.size())) {
    bool ok = true;
    int typ = -1;
    int missing = pos;
    // Walks right to left so that a name without a type takes the one that follows it. For '(a, b
    // int, c string)' typ is string at c, then int at b, and a receives int. In '(a int, string)'
    // the last entry finds no type to its right, which makes the list mixed. Later failures
    // overwrite missing, so it ends at the leftmost one.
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

// Returns the position of '[' if a non-empty type parameter list was read, otherwise -1, and sets
// *end just past ')'.
int Parser::ParseParameters(bool accept_tparams, int* end) {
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

// Returns where the result ends, or -1 if there is none; ParseFuncType then ends the type at its
// parameter list instead.
int Parser::ParseResult() {
  if (tok_ == Token::kLParen) {
    int end;
    ParseParameters(false, &end);
    return end;
  }
  int typ = TryIdentOrType();
  return typ >= 0 ? EndOf(typ) : -1;
}

int Parser::ParseFuncType() {
  int pos = Expect(Token::kFunc);
  int end;
  int tparams = ParseParameters(true, &end);
  if (tparams >= 0) Error(tparams, "function type must have no type parameters");
  int rend = ParseResult();
  return NewNode(NodeKind::kFuncType, pos, rend >= 0 ? rend : end);
}

// Delivers its outcome in pending_type_: the node of an embedded type, or -1 when a method was
// read. ParseInterfaceType reads it right after the call.
void Parser::ParseMethodSpec() {
  int x = ParseTypeName(-1);
  if (KindOf(x) == NodeKind::kIdent) {
    if (tok_ == Token::kLBrack) {
      int lbrack = pos_;
      NextToken();
      ++expr_lev_;
      int e = ParseExpr();
      --expr_lev_;
      // In 'm[P any]()' the identifier P is followed by the start of its constraint, so these are
      // type parameters. In 'T[int]' or 'T[K, V]' a bracket or comma follows, so they are type
      // arguments.
      if (KindOf(e) == NodeKind::kIdent && tok_ != Token::kComma && tok_ != Token::kRBrack) {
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
        pending_type_ = NewNode(NodeKind::kIndex, PosOf(x), pos_);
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
    // Assigned only once the signature is parsed, because an interface type among the parameters
    // runs this method again and overwrites the member.
    pending_type_ = -1;
    return;
  }
  if (tok_ == Token::kLBrack) x = ParseTypeInstance(x);
  pending_type_ = x;
}

int Parser::ParseInterfaceType() {
  int pos = Expect(Token::kInterface);
  Expect(Token::kLBrace);
  for (;;) {
    if (tok_ == Token::kIdent) {
      ParseMethodSpec();
      // The embedded type may be the first term of a union such as 'A | B'; this reads the rest.
      if (pending_type_ >= 0) EmbeddedElem(pending_type_);
      ExpectSemi();
    } else if (tok_ == Token::kTilde) {
      EmbeddedElem(-1);
      ExpectSemi();
    } else {
      // A negative result consumes nothing and is the way out of the loop. '~' needs its own
      // branch above because TryIdentOrType does not accept it.
      int t = TryIdentOrType();
      if (t < 0) break;
      EmbeddedElem(t);
      ExpectSemi();
    }
  }
  int rbrace = Expect(Token::kRBrace);
  return NewNode(NodeKind::kInterfaceType, pos, rbrace + 1);
}

int Parser::ParseMapType() {
  int pos = Expect(Token::kMap);
  Expect(Token::kLBrack);
  ParseType();
  Expect(Token::kRBrack);
  int value = ParseType();
  return NewNode(NodeKind::kMapType, pos, EndOf(value));
}

// 'chan T' keeps both directions, 'chan<- T' only sends and '<-chan T' only receives. aux holds
// the arrow's position, or 0 without an arrow.
int Parser::ParseChanType() {
  int pos = pos_;
  unsigned char dir = kChanSend | kChanRecv;
  int arrow = 0;
  if (tok_ == Token::kChan) {
    NextToken();
    if (tok_ == Token::kArrow) {
      arrow = pos_;
      NextToken();
      dir = kChanSend;
    }
  } else {
    arrow = Expect(Token::kArrow);
    Expect(Token::kChan);
    dir = kChanRecv;
  }
  int value = ParseType();
  int n = NewNode(NodeKind::kChanType, pos, EndOf(value));
  At(n).dir = dir;
  At(n).aux = arrow;
  At(n).x = value;
  return n;
}

int Parser::ParseTypeInstance(int typ) {
  Expect(Token::kLBrack);
  ++expr_lev_;
  int count = 0;
  // Testing for ']' after each comma lets a trailing comma through, as in 'M[string, int,]', which
  // counts two arguments and becomes a kIndexList.
  while (tok_ != Token::kRBrack && tok_ != Token::kEOF) {
    ParseType();
    ++count;
    if (!AtComma("type argument list", Token::kRBrack)) break;
    NextToken();
  }
  --expr_lev_;
  int closing = ExpectClosing(Token::kRBrack, "type argument list");
  if (count == 0) ErrorExpected(closing, "type argument list");
  int n = NewNode(count > 1 ? NodeKind::kIndexList : NodeKind::kIndex, PosOf(typ), closing + 1);
  At(n).x = typ;
  return n;
}

// Returns -1 without consuming a token or reporting an error when no type starts here. Callers
// rely on that to probe for an optional type, such as a function result.
int Parser::TryIdentOrType() {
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

int Parser::EmbeddedTerm() {
  if (tok_ == Token::kTilde) {
    int pos = pos_;
    NextToken();
    int t = ParseType();
    int u = NewNode(NodeKind::kUnary, pos, EndOf(t));
    At(u).op = Token::kTilde;
    At(u).x = t;
    return u;
  }
  return ExpectType("~ term or type");
}

// Reads the rest of a union after x, or the whole of it when x is negative. The tree leans left:
// '~int | A | B' becomes '(~int | A) | B', with each operator's position in aux. Without a '|', x
// comes back unchanged.
int Parser::EmbeddedElem(int x) {
  if (x < 0) x = EmbeddedTerm();
  while (tok_ == Token::kOr) {
    int pos = pos_;
    NextToken();
    int y = EmbeddedTerm();
    int b = NewNode(NodeKind::kBinary, PosOf(x), EndOf(y));
    At(b).op = Token::kOr;
    At(b).x = x;
    At(b).y = y;
    At(b).aux = pos;
    x = b;
  }
  return x;
}

}  // namespace parser_internal
}  // namespace golang
