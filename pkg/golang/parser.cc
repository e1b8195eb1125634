// The Go parser's entry points, and the parser's base: tokens and comments,
// errors and recovery, nesting, identifiers. The grammar itself is parsed in
// parser_expr.cc, parser_type.cc, parser_stmt.cc and parser_decl.cc.
#include "pkg/golang/parser.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pkg/base/ahead.h"
#include "pkg/base/concat.h"
#include "pkg/base/file.h"
#include "pkg/base/stack.h"
#include "pkg/golang/parser_impl.h"
#include "pkg/golang/scanner.h"
#include "pkg/golang/token.h"

namespace golang {
namespace parser_internal {

// Doubles the room, starting at 1024 nodes. realloc may move the block, so node indices stay good,
// but a reference taken from At must not be used after a call that adds nodes. Nodes are moved as
// plain bytes.
void NodeArena::Grow() {
  size_t cap = cap_ == 0 ? 1024 : cap_ * 2;
  void* bigger = std::realloc(data_.get(), cap * sizeof(Node));
  if (bigger == nullptr) lumbra::OutOfMemory();
  // realloc has already dealt with the old block, so the pointer must be given up first; reset
  // would otherwise free it a second time.
  data_.release();
  data_.reset(static_cast<Node*>(bigger));
  cap_ = cap;
}

int Parser::Line(int pos) const {
  return pos < 0 ? 0 : scanner_.ReportedLine(pos);
}

int Parser::ConsumeComment(CommentGroup* group) {
  int endline = Line(pos_);
  if (lit_.size() > 1 && lit_[1] == '*') {
    endline += static_cast<int>(std::count(lit_.begin(), lit_.end(), '\n'));
  }
  Comment c;
  c.pos.offset = pos_;
  c.end_offset = pos_ + static_cast<int>(lit_.size());
  if (lit_.data() >= src_.data() && lit_.data() + lit_.size() <= src_.data() + src_.size()) {
    c.text = lit_;
  } else {
    // Carriage returns removed: the text lies in the scanner's scratch space.
    if (!file.rewritten_texts) {
      file.rewritten_texts = std::make_shared<std::vector<std::unique_ptr<std::string>>>();
    }
    // Each string has its own allocation, so growing the vector does not move the texts already
    // kept.
    file.rewritten_texts->push_back(std::make_unique<std::string>(lit_));
    c.text = *file.rewritten_texts->back();
  }
  group->list.push_back(std::move(c));
  Next0();
  return endline;
}

int Parser::ConsumeCommentGroup(int n, int* endline) {
  CommentGroup group;
  *endline = Line(pos_);
  while (tok_ == Token::kComment && Line(pos_) <= *endline + n) {
    *endline = ConsumeComment(&group);
  }
  file.comments.push_back(std::move(group));
  return static_cast<int>(file.comments.size()) - 1;
}

void Parser::ConsumeComments(int prev) {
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

// Drops an error on the same line as the last one kept. With 11 errors stored, 11 > 10 holds, so
// the next one on another line is dropped and ends the parse.
void Parser::Error(int pos, std::string msg) {
  if (bailed_) return;
  ReportedPos rp = scanner_.Report(pos);
  if (!errors_.empty() && errors_.back().line == rp.line) return;
  if (errors_.size() > 10) {
    Bail();
    return;
  }
  errors_.emplace_back(pos, rp, std::move(msg));
}

// tok_ and lit_ describe the current token, so "found" is added just when the error is at that
// token. A semicolon whose text is a newline was put in by the scanner, so the message names the
// newline.
void Parser::ErrorExpected(int pos, std::string_view what) {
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

void Parser::ErrorExpectedToken(int pos, Token tok) {
  ErrorExpected(pos, lumbra::Concat("'", TokenString(tok), "'"));
}

// Returns -1 on a mismatch but moves on in both cases, so a wrong token is consumed.
int Parser::Expect2(Token tok) {
  int pos = -1;
  if (tok_ == tok) {
    pos = pos_;
  } else {
    ErrorExpected(pos_, lumbra::Concat("'", TokenString(tok), "'"));
  }
  NextToken();
  return pos;
}

// When the closing token stands on a new line with no comma before it, the newline has become a
// semicolon. It is reported and skipped here, so that Expect can find the closing token without a
// second error.
int Parser::ExpectClosing(Token tok, std::string_view context) {
  if (tok_ != tok && tok_ == Token::kSemicolon && lit_ == "\n") {
    Error(pos_, "missing ',' before newline in " + std::string(context));
    NextToken();
  }
  return Expect(tok);
}

void Parser::ExpectSemi() {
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

// False just at the token that ends the list. A missing comma is reported and answered with true,
// so the caller goes on with the list although tok_ is no comma.
bool Parser::AtComma(std::string_view context, Token follow) {
  if (tok_ == Token::kComma) return true;
  if (tok_ != follow) {
    std::string msg = "missing ','";
    if (tok_ == Token::kSemicolon && lit_ == "\n") msg += " before newline";
    Error(pos_, msg + " in " + std::string(context));
    return true;
  }
  return false;
}

bool Parser::IsStmtStart(Token t) {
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

bool Parser::IsDeclStart(Token t) {
  return t == Token::kConst || t == Token::kType || t == Token::kVar;
}

bool Parser::IsExprEnd(Token t) {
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

// Skips to a token in the set, with a guard against standing still. The first stop at an offset
// records it, and ten more calls may return there; the next one passes over the token. Offsets
// below sync_pos_ are never a stop.
void Parser::Advance(bool (*in_set)(Token)) {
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

void Parser::AdvanceStmtStart() {
  Advance(IsStmtStart);
}

void Parser::AdvanceExprEnd() {
  Advance(IsExprEnd);
}

// Ends the parse from inside: with tok_ at kEOF the recovery loop stops at once, and Error ignores
// whatever is reported afterwards. Errors already stored are kept.
void Parser::Bail() {
  bailed_ = true;
  tok_ = Token::kEOF;
  lit_ = {};
}

// The end is one past the closing parenthesis: offsets 4 and 8 give a node from 4 to 9.
int Parser::NewParen(int lparen, int rparen, int x) {
  int p = NewNode(NodeKind::kParen, lparen, rparen + 1);
  At(p).x = x;
  At(p).y = Unparen(x);
  return p;
}

int Parser::ParseIdent() {
  int pos = pos_;
  int end = pos;
  if (tok_ == Token::kIdent) {
    end = pos + static_cast<int>(lit_.size());
    NextToken();
  } else {
    Expect(Token::kIdent);
    end = pos + 1;  // "_"
  }
  return NewNode(NodeKind::kIdent, pos, end);
}

int Parser::ParseIdentList() {
  int last = ParseIdent();
  while (tok_ == Token::kComma) {
    NextToken();
    last = ParseIdent();
  }
  return EndOf(last);
}

}  // namespace parser_internal

namespace {

using parser_internal::Parser;
using parser_internal::RawError;

// Fills in the file name, line and column of positions that have their
// offsets. Positions in the same file share its name.
class PositionFiller {
 public:
  explicit PositionFiller(const Scanner& sc) : sc_(sc) {}
  void Fill(Position* p) {
    ReportedPos r = sc_.Report(p->offset);
    if (!named_ || r.filename != last_.str()) {
      last_ = FileName(std::string(r.filename));
      named_ = true;
    }
    p->filename = last_;
    p->line = r.line;
    p->column = r.column;
  }

 private:
  const Scanner& sc_;
  FileName last_;
  bool named_ = false;
};

// The work of one parse, run on the large stack.
struct ParseJob {
  std::string_view filename;
  std::string_view src;
  unsigned mode;
  lumbra::Result<File>* out;
  ImportsEnd* end = nullptr;  // where an imports-only parse stopped, if wanted
  int max_nest = parser_internal::kMaxNestLev;  // the caps on nesting
  int max_literal_nest = parser_internal::kMaxLiteralNest;
  bool deep = false;     // the parse nested deeply (and used much stack)
  bool capped = false;   // it went deeper than the caps allow
  bool no_memory = false;  // it ran out of memory
  bool given_up = false;   // a worker's read gave the work up
};

// Nesting that fits on the thread's own stack (the small stack) and on a
// worker's (kWorkerStackSize), counting some kilobytes per level.
constexpr int kSmallStackNest = 2000;
constexpr int kWorkerNest = 500;

// Exceptions end here as flags or as an error in the result, so none passes through
// RunOnLargeStack; Parse acts on the flags once this has returned.
void RunParseJob(void* arg) {
  ParseJob* job = static_cast<ParseJob*>(arg);
  try {
    Parser parser(job->filename, job->src, job->mode);
    parser.max_nest_lev_ = job->max_nest;
    parser.max_literal_nest_ = job->max_literal_nest;
    parser.Run();
    job->deep = parser.max_nest_ > 5000;
    job->capped = parser.max_nest_ > std::min(job->max_nest, job->max_literal_nest);
    if (job->end != nullptr) {
      *job->end = parser.imports_end;
      // Set after the copy above, which would overwrite it.
      job->end->read_to = parser.scanner().read_offset();
    }
    File& f = parser.file;
    PositionFiller filler(parser.scanner());
    if (!f.package_name.empty() || parser.errors_.empty()) {
      filler.Fill(&f.package_pos);
      filler.Fill(&f.name_pos);
    }
    for (ImportSpec& spec : f.imports) {
      filler.Fill(&spec.pos);
      filler.Fill(&spec.path_pos);
    }
    for (CommentGroup& g : f.comments) {
      for (Comment& c : g.list) filler.Fill(&c.pos);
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
      // An error may be reported at an offset before the current token, so the list can be out of
      // text order until it is sorted.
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
  } catch (const std::bad_alloc&) {
    // Not the file's verdict: the caller ends the run, or gives the work up.
    job->no_memory = true;
  } catch (const lumbra::AbandonedTask&) {
    job->given_up = true;
  } catch (const std::exception& e) {
    // std::bad_alloc is a std::exception too, so its own handler must stand before this one, or a
    // lack of memory would become an error of this file.
    job->out->error = lumbra::MakeError(std::string(job->filename) + ": " + e.what());
  } catch (...) {
    job->out->error = lumbra::MakeError(std::string(job->filename) + ": parse failed");
  }
}

lumbra::Result<File> Parse(std::string_view filename, std::string_view src, unsigned mode,
                           ImportsEnd* end) {
  lumbra::Result<File> result;
  // Offsets are ints; nothing near 2 GiB is a Go source file.
  if (src.size() >= (size_t{1} << 31) - 1) {
    // Texts of 2147483647 bytes and more are refused, so an offset one past the end of the text
    // still fits an int.
    result.error = lumbra::MakeError(std::string(filename) + ": file too large");
    return result;
  }
  ParseJob job{filename, src, mode, &result, end};
  if (lumbra::OnWorker()) {
    // A worker parses on its own stack, within what fits there; a file that
    // nests deeper is given back to the thread of control, whose verdict it
    // must be.
    job.max_nest = job.max_literal_nest = kWorkerNest;
    RunParseJob(&job);
    if (job.capped) lumbra::AbandonTask();
  } else {
    // A large stack smaller than its full size (under a limit on address
    // space) holds proportionally less.
    ReserveLargeStack();
    const size_t size = LargeStackSize(), full = FullLargeStackSize();
    if (size != 0 && size < full) {
      // The share is counted in 1024ths: with 16 of 64 MiB, full / 1024 is 65536, size divided by
      // that is 256, and a cap of 40000 would become 40000 * 256 / 1024 = 10000. The cap does not
      // drop below kSmallStackNest.
      job.max_nest = std::max(kSmallStackNest, static_cast<int>(job.max_nest * (size / (full / 1024)) / 1024));
      job.max_literal_nest =
          std::max(kSmallStackNest, static_cast<int>(job.max_literal_nest * (size / (full / 1024)) / 1024));
    }
    // False is taken to mean that the job has not run, so it runs here on the thread's own stack
    // with the small caps.
    if (!RunOnLargeStack(RunParseJob, &job)) {
      job.max_nest = job.max_literal_nest = kSmallStackNest;
      RunParseJob(&job);
    }
  }
  if (job.no_memory) lumbra::OutOfMemory();
  if (job.given_up) lumbra::AbandonTask();
  if (job.deep) ReleaseLargeStack();
  return result;
}

}  // namespace

lumbra::Result<File> ParseSource(std::string_view filename, std::string_view src,
                                 unsigned mode) {
  return Parse(filename, src, mode, nullptr);
}

// end must not be null. It is cleared first, so a file refused for its size leaves no old values
// in it. extra_mode can add mode bits but not remove the two set here.
lumbra::Result<File> ParseImports(std::string_view filename, std::string_view src,
                                  ImportsEnd* end, unsigned extra_mode) {
  *end = ImportsEnd();
  return Parse(filename, src, kImportsOnly | kParseComments | extra_mode, end);
}

lumbra::Result<File> ParseFile(const std::string& path) {
  // Go's token positions are 32-bit offsets.
  lumbra::Result<std::string> src =
      lumbra::ReadFile(path, {.regular_only = true, .max_size = (int64_t{1} << 31) - 1});
  if (!src.ok()) return {File{}, src.error};
  return ParseSource(path, src.value, kParseFull);
}

}  // namespace golang
