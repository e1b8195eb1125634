#include "pkg/util/internal/load/dirscan.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <unordered_map>
#include <utility>

#include "pkg/base/ahead.h"
#include "pkg/base/errno.h"
#include "pkg/base/path.h"
#include "pkg/base/text.h"
#include "pkg/base/utf8.h"
#include "pkg/golang/constraint.h"
#include "pkg/golang/parser.h"
#include "pkg/golang/quote.h"
#include "pkg/golang/synopsis.h"
#include "pkg/util/internal/load/buildcontext.h"
#include "pkg/util/internal/load/cgo.h"
#include "pkg/util/internal/load/header.h"

namespace load {

namespace {

// The first release in which a file of another language that cannot be
// read, or has malformed build lines or leading comments, does not fail the
// package.
constexpr int kLenientOtherFilesRelease = 21;

// The first release whose parser says "missing import path".
constexpr int kMissingImportPathRelease = 21;

// What the parse of a Go file's head adds for the settings' release.
unsigned ParseMode(const Settings& settings) {
  return settings.release >= kMissingImportPathRelease ? unsigned{golang::kMissingImportPath} : 0u;
}

// The first release that checks only a malformed head for NUL bytes, not the
// rest of the file.
constexpr int kNulInHeadOnlyRelease = 26;

// Whether reading a head failed on what the file holds (Header's "syntax
// error" and "unexpected NUL in input") rather than on reading it.
bool IsMalformedHead(const Header& head) {
  return head.error == "syntax error" || head.error == "unexpected NUL in input";
}

// What a file is, by the extension of its name.
enum class Kind { kGo, kC, kCXX, kM, kH, kF, kAsm, kAsmCpp, kSwig, kSwigCXX, kSyso, kOther };

Kind KindOf(std::string_view name) {
  size_t dot = name.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot);
  static const std::unordered_map<std::string_view, Kind> kinds = {
      {".go", Kind::kGo},        {".c", Kind::kC},         {".cc", Kind::kCXX},
      {".cpp", Kind::kCXX},      {".cxx", Kind::kCXX},     {".m", Kind::kM},
      {".h", Kind::kH},          {".hh", Kind::kH},        {".hpp", Kind::kH},
      {".hxx", Kind::kH},        {".f", Kind::kF},         {".F", Kind::kF},
      {".f90", Kind::kF},        {".s", Kind::kAsm},       {".S", Kind::kAsmCpp},
      {".swig", Kind::kSwig},    {".swigcxx", Kind::kSwigCXX}, {".syso", Kind::kSyso},
  };
  auto it = kinds.find(ext);
  return it == kinds.end() ? Kind::kOther : it->second;
}

StringList Present(std::vector<std::string> v) {
  if (v.empty()) return std::nullopt;
  return v;
}

// The import path of an import comment on the package clause's line:
// `package p // import "path"` or `package p /* import "path" */`. Returns
// false when there is no such comment; `*arg` is the text after the word
// "import", still quoted.
bool FindImportComment(std::string_view data, const golang::File& f, std::string* arg);

// For `import ( "C" )` with "C" as the declaration's only spec: the comment
// group that documents the declaration (the cgo preamble then), or -1.
int SoleSpecDeclDoc(std::string_view data, const golang::File& f, const golang::ImportSpec& spec);

// A file's bytes, where a failed read that says nothing of the file (no
// memory, say) gives up a worker's scan.
class LastingSource final : public ByteSource {
 public:
  explicit LastingSource(int fd) : src_(fd) {}
  long Read(char* dst, size_t max, int* err) override {
    long n = src_.Read(dst, max, err);
    if (n < 0) lumbra::CheckLasting(*err);
    return n;
  }

 private:
  FdSource src_;
};

// Reads the head of the source file at `path`: for a Go file the head and
// its parse (ReadAndParseGoHeader, into `*parsed`), else the leading
// comments (ReadLeadingComments). Returns the error message, or "".
// `regular`: the directory listing says it is a regular file; `parse_mode`:
// ParseMode bits the parse adds; `nul_in_head_only`: ReadGoHeader's.
std::string ReadFileHead(lumbra::FsCache& cache, const std::string& path, bool regular, bool is_go,
                         unsigned parse_mode, bool nul_in_head_only,
                         Header* head, lumbra::Result<golang::File>* parsed) {
  // Only regular files are read. A FIFO or device is not even opened (a
  // FIFO would wait for a writer, a device could have no end); a socket
  // fails as opening it would. A directory reached through a link fails at
  // the read, as it does for Go.
  if (!regular) {
    const lumbra::FileStatus& fs = cache.Stat(path);
    if (!fs.ok()) return "open " + path + ": " + lumbra::ErrnoText(fs.err);
    if (S_ISSOCK(fs.st.st_mode)) return "open " + path + ": " + lumbra::ErrnoText(ENXIO);
    if (!S_ISREG(fs.st.st_mode) && !S_ISDIR(fs.st.st_mode)) {
      return "read " + path + ": not a regular file";
    }
  }
  // Without blocking, in case the file was replaced since it was listed.
  lumbra::WorkerFd slot;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    lumbra::CheckLasting(err);
    return "open " + path + ": " + lumbra::ErrnoText(err);
  }
  // Closed however the read ends (a worker's read may be given up).
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
  struct stat st;
  if (::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
    return "read " + path + ": not a regular file";
  }
  LastingSource src(fd);
  if (is_go) {
    ParsedGoHeader ph = ReadAndParseGoHeader(&src, path, parse_mode, nul_in_head_only);
    *head = std::move(ph.header);
    *parsed = std::move(ph.parsed);
  } else {
    *head = ReadLeadingComments(&src, path);
  }
  if (!head->error.empty()) return "read " + path + ": " + head->error;
  return "";
}

// A parse failure as the loader reports it: every message on a line of its
// own, file names shortened.
std::string SyntaxErrorText(const Settings& settings, const lumbra::Error& error) {
  auto* list = dynamic_cast<const golang::ErrorList*>(&error);
  if (list == nullptr || list->errors.empty()) return error.Message();
  std::string msg;
  for (golang::SyntaxError e : list->errors) {
    e.pos.filename = lumbra::ShortPath(settings.cwd, e.pos.filename);
    msg += "\n" + e.String();
  }
  return msg;
}

// From release 21 an import path that is no valid path is not a syntax
// error: when it is the parse's only kind of error, the file's first such
// path gives "FILE:LINE:COL: invalid import path: PATH" (the path
// unquoted, FILE as the directory scan names it).
std::optional<std::string> InvalidImportPathText(const std::string& path,
                                                 const lumbra::Result<golang::File>& parsed) {
  const lumbra::Error& error = *parsed.error;
  constexpr std::string_view kInvalid = "invalid import path: ";
  auto* list = dynamic_cast<const golang::ErrorList*>(&error);
  if (list == nullptr || list->errors.empty()) return std::nullopt;
  for (const golang::SyntaxError& e : list->errors) {
    if (!e.msg.starts_with(kInvalid)) return std::nullopt;
  }
  const golang::SyntaxError& first = list->errors.front();
  std::string literal = first.msg.substr(kInvalid.size());
  std::optional<std::string> unquoted = golang::Unquote(literal);
  // The position is where the import begins (its name, where it has one).
  golang::Position pos = first.pos;
  for (const golang::ImportSpec& spec : parsed.value.imports) {
    if (spec.path_pos.offset == first.pos.offset) pos = spec.pos;
  }
  pos.filename = path;
  return pos.String() + ": " + std::string(kInvalid) + (unquoted ? *unquoted : literal);
}

// The per-directory scan: state carried from one file to the next.
class DirScanner {
 public:
  DirScanner(const Settings& s, lumbra::FsCache& fs, const std::string& dir, const ScanOptions& opt)
      : settings_(s), fs_(fs), ctx_(MakeBuildContext(s)), dir_(dir), opt_(opt) {}

  DirScan Run();

 private:
  // Scans one directory entry; false when it ended the scan with an error.
  // `regular`: the listing says the entry is a regular file (no need to ask).
  bool ScanFile(const std::string& name, bool regular);
  bool ScanGoFile(const std::string& name, const std::string& path, const Header& head,
                  const lumbra::Result<golang::File>& parsed);
  // Takes the import comment of a file; false on an error.
  bool NoteImportComment(const std::string& name, const std::string& path, std::string_view data,
                         const golang::File& f);
  bool Fail(std::string message) {
    out_.error = lumbra::MakeError(std::move(message));
    return false;
  }
  void Finish();

  const Settings& settings_;
  lumbra::FsCache& fs_;
  golang::BuildContext ctx_;
  const std::string& dir_;
  const ScanOptions& opt_;
  DirScan out_;

  std::vector<std::string> go_, cgo_, ignored_, c_, cxx_, m_, h_, f_, asm_, asm_cpp_, swig_,
      swigcxx_, syso_, test_, xtest_;
  CgoDirectives flags_;
  std::string first_file_, first_comment_file_;
};

DirScan DirScanner::Run() {
  out_.pkg.Dir = dir_;
  bool ok = true;
  if (opt_.named_files) {
    for (const std::string& name : opt_.files) {
      if (!(ok = ScanFile(name, false))) break;
    }
  } else {
    const lumbra::DirListing& listing = fs_.ReadDir(dir_);
    if (listing.err != 0) {
      Fail("open " + dir_ + ": " + lumbra::ErrnoText(listing.err));
      return std::move(out_);
    }
    for (const lumbra::DirEntry& e : listing.entries) {
      if (e.is_dir) continue;
      if (!(ok = ScanFile(e.name, e.is_regular))) break;
    }
  }
  Finish();
  if (ok) {
    const PackagePublic& p = out_.pkg;
    if (!p.GoFiles && !p.CgoFiles && !p.TestGoFiles && !p.XTestGoFiles) {
      bool real = p.IgnoredGoFiles &&
                  std::any_of(p.IgnoredGoFiles->begin(), p.IgnoredGoFiles->end(),
                              [](const std::string& n) { return n[0] != '_' && n[0] != '.'; });
      out_.no_go_files = true;
      Fail((real ? "build constraints exclude all Go files in " : "no Go files in ") + dir_);
    }
  }
  CheckImportComment(&out_, opt_);
  return std::move(out_);
}

bool DirScanner::ScanFile(const std::string& name, bool regular) {
  const Kind kind = KindOf(name);
  const bool is_go = kind == Kind::kGo;
  if (name.empty() || name[0] == '_' || name[0] == '.') {
    if (is_go) ignored_.push_back(name);
    return true;
  }
  if (!opt_.named_files && !golang::MatchFileName(ctx_, name)) {
    if (is_go) ignored_.push_back(name);
    return true;
  }
  if (kind == Kind::kOther) return true;
  if (kind == Kind::kSyso) {
    syso_.push_back(name);  // object code: nothing to read
    return true;
  }

  const std::string path = lumbra::JoinPath({dir_, name});
  Header head;
  lumbra::Result<golang::File> parsed;
  std::string err = ReadFileHead(fs_, path, regular, is_go, ParseMode(settings_),
                                 settings_.release >= kNulInHeadOnlyRelease, &head, &parsed);
  // From release 21 on, a file of another language fails the package no
  // more: one that cannot be read, or whose build lines are bad, is left
  // out; one whose leading comments are malformed is taken as it is.
  const bool lenient = !is_go && settings_.release >= kLenientOtherFilesRelease;
  golang::HeaderConstraints hc;
  if (!err.empty()) {
    if (!lenient) return Fail(err);
    if (!IsMalformedHead(head)) return true;
  } else {
    hc = golang::EvalHeader(ctx_, head.data);
    if (!hc.error.empty()) {
      if (lenient) return true;
      return Fail(name + ": " + hc.error);
    }
  }
  if (!opt_.named_files && !hc.should_build) {
    if (is_go) ignored_.push_back(name);
    return true;
  }
  if (is_go && hc.binary_only && !name.ends_with("_test.go")) out_.pkg.BinaryOnly = true;

  switch (kind) {
    case Kind::kGo: return ScanGoFile(name, path, head, parsed);
    case Kind::kC: c_.push_back(name); break;
    case Kind::kCXX: cxx_.push_back(name); break;
    case Kind::kM: m_.push_back(name); break;
    case Kind::kH: h_.push_back(name); break;
    case Kind::kF: f_.push_back(name); break;
    case Kind::kAsm: asm_.push_back(name); break;
    case Kind::kAsmCpp: asm_cpp_.push_back(name); break;
    case Kind::kSwig: swig_.push_back(name); break;
    case Kind::kSwigCXX: swigcxx_.push_back(name); break;
    case Kind::kSyso:
    case Kind::kOther: break;
  }
  return true;
}

bool DirScanner::ScanGoFile(const std::string& name, const std::string& path,
                            const Header& head, const lumbra::Result<golang::File>& parsed) {
  if (!parsed.ok()) {
    if (settings_.release >= 21) {
      if (std::optional<std::string> bad = InvalidImportPathText(path, parsed)) {
        out_.error_has_position = true;
        return Fail(std::move(*bad));
      }
    }
    return Fail(SyntaxErrorText(settings_, *parsed.error));
  }
  const golang::File& f = parsed.value;
  PackagePublic& p = out_.pkg;

  std::string pkg = f.package_name;
  if (pkg == "documentation") {
    ignored_.push_back(name);
    return true;
  }
  const bool is_test = name.ends_with("_test.go");
  // An external test names the package with "_test" added, unless that is
  // the package's name itself.
  const bool is_xtest = is_test && pkg.ends_with("_test") && pkg != p.Name;
  if (is_xtest) pkg.resize(pkg.size() - 5);

  if (p.Name.empty()) {
    p.Name = pkg;
    first_file_ = name;
  } else if (pkg != p.Name) {
    return Fail("found packages " + p.Name + " (" + first_file_ + ") and " + pkg + " (" + name +
                ") in " + dir_);
  }
  if (f.doc >= 0 && f.doc < static_cast<int>(f.comments.size()) && p.Doc.empty()) {
    p.Doc = golang::Synopsis(f.comments[f.doc].Text());
  }

  if (!NoteImportComment(name, path, head.data, f)) return false;

  bool is_cgo = false;
  std::vector<std::pair<std::string, golang::Position>> imports;
  imports.reserve(f.imports.size());
  for (const golang::ImportSpec& spec : f.imports) {
    std::optional<std::string> ipath = golang::Unquote(spec.path);
    if (!ipath) continue;  // the parser has rejected such a path already
    imports.emplace_back(*ipath, spec.pos);
    if (*ipath != "C") continue;
    if (is_test) return Fail("use of cgo in test " + path + " not supported");
    int doc = spec.doc >= 0 ? spec.doc : SoleSpecDeclDoc(head.data, f, spec);
    if (doc >= 0 && doc < static_cast<int>(f.comments.size())) {
      lumbra::ErrorPtr err = ParseCgoLines(ctx_, path, f.comments[doc].Text(), dir_, &flags_);
      if (err) return Fail(err->Message());
    }
    is_cgo = true;
  }

  // From release 15 a file left out because cgo is off brings no imports
  // (its #cgo lines above still count).
  if (!(is_cgo && !settings_.cgo_enabled && settings_.release >= 15)) {
    ImportPositions& positions =
        is_xtest ? out_.xtest_import_pos : is_test ? out_.test_import_pos : out_.import_pos;
    for (auto& [ipath, pos] : imports) positions[std::move(ipath)].push_back(pos);
  }

  if (is_cgo) {
    (settings_.cgo_enabled ? cgo_ : ignored_).push_back(name);
  } else if (is_xtest) {
    xtest_.push_back(name);
  } else if (is_test) {
    test_.push_back(name);
  } else {
    go_.push_back(name);
  }
  return true;
}

bool DirScanner::NoteImportComment(const std::string& name, const std::string& path,
                                   std::string_view data, const golang::File& f) {
  PackagePublic& p = out_.pkg;
  std::string quoted;
  if (FindImportComment(data, f, &quoted)) {
    std::optional<std::string> com = golang::Unquote(quoted);
    if (!com) {
      // The line is counted from the comment itself, as Go counts it: the
      // comment lies on one line, so this is always line 1.
      return Fail(path + ":1: cannot parse import comment");
    }
    if (p.ImportComment.empty()) {
      p.ImportComment = *com;
      first_comment_file_ = name;
    } else if (p.ImportComment != *com) {
      return Fail("found import comments " + golang::Quote(p.ImportComment) + " (" +
                  first_comment_file_ + ") and " + golang::Quote(*com) + " (" + name + ") in " +
                  dir_);
    }
  }
  return true;
}

std::vector<std::string> Keys(const ImportPositions& m) {
  std::vector<std::string> keys;
  keys.reserve(m.size());
  for (const auto& [path, _] : m) keys.push_back(path);
  return keys;
}

void DirScanner::Finish() {
  PackagePublic& p = out_.pkg;
  if (!cgo_.empty() && !asm_cpp_.empty()) {
    asm_.insert(asm_.end(), asm_cpp_.begin(), asm_cpp_.end());
    std::sort(asm_.begin(), asm_.end());
  }
  if (!settings_.cgo_enabled) {
    // Without cgo there is nothing to compile these with.
    out_.uses_swig = !swig_.empty() || !swigcxx_.empty();
    c_.clear(), cxx_.clear(), m_.clear(), swig_.clear(), swigcxx_.clear();
  }
  p.GoFiles = Present(std::move(go_));
  p.CgoFiles = Present(std::move(cgo_));
  p.IgnoredGoFiles = Present(std::move(ignored_));
  p.CFiles = Present(std::move(c_));
  p.CXXFiles = Present(std::move(cxx_));
  p.MFiles = Present(std::move(m_));
  p.HFiles = Present(std::move(h_));
  p.FFiles = Present(std::move(f_));
  p.SFiles = Present(std::move(asm_));
  if (!swig_.empty() || !swigcxx_.empty()) out_.uses_swig = true;
  p.SwigFiles = Present(std::move(swig_));
  p.SwigCXXFiles = Present(std::move(swigcxx_));
  p.SysoFiles = Present(std::move(syso_));
  p.TestGoFiles = Present(std::move(test_));
  p.XTestGoFiles = Present(std::move(xtest_));
  p.CgoCFLAGS = Present(std::move(flags_.cflags));
  p.CgoCPPFLAGS = Present(std::move(flags_.cppflags));
  p.CgoCXXFLAGS = Present(std::move(flags_.cxxflags));
  p.CgoFFLAGS = Present(std::move(flags_.fflags));
  p.CgoLDFLAGS = Present(std::move(flags_.ldflags));
  p.CgoPkgConfig = Present(std::move(flags_.pkgconfig));
  p.Imports = Keys(out_.import_pos);
  p.TestImports = Present(Keys(out_.test_import_pos));
  p.XTestImports = Present(Keys(out_.xtest_import_pos));
}

// --- Import comments ---

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Passes over blanks and complete comments at the start of `s`.
std::string_view SkipBlanksAndComments(std::string_view s) {
  for (;;) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    if (s.starts_with("//")) {
      size_t nl = s.find('\n');
      if (nl == std::string_view::npos) return {};
      s.remove_prefix(nl + 1);
    } else if (s.starts_with("/*")) {
      size_t end = s.find("*/", 2);
      if (end == std::string_view::npos) return {};
      s.remove_prefix(end + 2);
    } else {
      return s;
    }
  }
}

// Splits off the leading word (letters, digits, "_") of `s`, after blanks and
// comments; the rest goes to *rest.
std::string_view LeadingWord(std::string_view s, std::string_view* rest) {
  s = SkipBlanksAndComments(s);
  size_t i = 0;
  while (i < s.size()) {
    size_t n;
    char32_t cp = lumbra::DecodeRune(s.substr(i), &n);
    if (cp == lumbra::kRuneError && n == 1) break;
    bool letter = false;
    if (cp < 0x80) {
      letter = std::isalnum(static_cast<unsigned char>(cp)) || cp == '_';
    } else {
      utf8proc_category_t cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
      letter = cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL ||
               cat == UTF8PROC_CATEGORY_LT || cat == UTF8PROC_CATEGORY_LM ||
               cat == UTF8PROC_CATEGORY_LO;
    }
    if (!letter) break;
    i += n;
  }
  *rest = s.substr(i);
  return s.substr(0, i);
}

bool FindImportComment(std::string_view data, const golang::File& f, std::string* arg) {
  if (!f.name_pos.IsValid()) return false;
  size_t at = static_cast<size_t>(f.name_pos.offset) + f.package_name.size();
  if (at > data.size()) return false;
  std::string_view s = data.substr(at);
  while (!s.empty() && (s[0] == ' ' || s[0] == '\t' || s[0] == '\r')) s.remove_prefix(1);
  std::string_view comment;
  if (s.starts_with("//")) {
    comment = s.substr(2, s.find('\n') == std::string_view::npos ? std::string_view::npos
                                                                 : s.find('\n') - 2);
  } else if (s.starts_with("/*")) {
    size_t end = s.find("*/", 2);
    if (end == std::string_view::npos) return false;
    comment = s.substr(2, end - 2);
    if (comment.find('\n') != std::string_view::npos) return false;
  } else {
    return false;
  }
  std::string_view rest;
  if (LeadingWord(lumbra::TrimSpace(comment), &rest) != "import") return false;
  *arg = std::string(lumbra::TrimSpace(rest));
  return true;
}

// --- The preamble of a parenthesised import "C" ---

// Offsets in a file's head, with its comments known, for walking over
// blanks and comments in either direction.
class HeadText {
 public:
  HeadText(std::string_view data, const golang::File& f) : data_(data) {
    for (const golang::CommentGroup& g : f.comments) {
      for (const golang::Comment& c : g.list) {
        starts_[c.pos.offset] = c.end_offset;
        ends_[c.end_offset] = c.pos.offset;
      }
    }
  }
  // The offset before the blanks and comments that end at `off`.
  size_t Back(size_t off) const {
    while (off > 0) {
      if (std::isspace(static_cast<unsigned char>(data_[off - 1]))) {
        --off;
      } else if (auto it = ends_.find(static_cast<int>(off)); it != ends_.end() && it->second < static_cast<int>(off)) {
        off = static_cast<size_t>(it->second);
      } else {
        break;
      }
    }
    return off;
  }
  // The offset after the blanks, semicolons and comments that begin at `off`.
  size_t Forward(size_t off) const {
    while (off < data_.size()) {
      if (std::isspace(static_cast<unsigned char>(data_[off])) || data_[off] == ';') {
        ++off;
      } else if (auto it = starts_.find(static_cast<int>(off)); it != starts_.end() && it->second > static_cast<int>(off)) {
        off = static_cast<size_t>(it->second);
      } else {
        break;
      }
    }
    return off;
  }
  bool HasAt(size_t end, std::string_view word) const {
    return end >= word.size() && data_.substr(end - word.size(), word.size()) == word;
  }
  int Line(size_t off) const {
    return 1 + static_cast<int>(std::count(data_.begin(), data_.begin() + std::min(off, data_.size()), '\n'));
  }

 private:
  std::string_view data_;
  std::unordered_map<int, int> starts_, ends_;  // comment start <-> end
};

int SoleSpecDeclDoc(std::string_view data, const golang::File& f, const golang::ImportSpec& spec) {
  if (f.comments.empty()) return -1;
  HeadText text(data, f);
  size_t at = static_cast<size_t>(spec.path_pos.offset);
  if (at + spec.path.size() > data.size()) return -1;
  size_t after = text.Forward(at + spec.path.size());
  if (after >= data.size() || data[after] != ')') return -1;
  size_t before = text.Back(at);
  if (!spec.name.empty()) {
    if (!text.HasAt(before, spec.name)) return -1;
    before = text.Back(before - spec.name.size());
  }
  if (before == 0 || data[before - 1] != '(') return -1;
  size_t kw_end = text.Back(before - 1);
  if (!text.HasAt(kw_end, "import")) return -1;
  size_t kw = kw_end - 6;
  // The lead comment of the keyword: the last group before it, ending on the
  // line above it, and not begun on the line of the token before it.
  int found = -1;
  for (int i = 0; i < static_cast<int>(f.comments.size()); ++i) {
    const golang::CommentGroup& g = f.comments[i];
    if (g.list.empty() || g.list.back().end_offset > static_cast<int>(kw)) break;
    found = i;
  }
  if (found < 0) return -1;
  const golang::CommentGroup& g = f.comments[found];
  size_t g_end = static_cast<size_t>(g.list.back().end_offset);
  for (size_t i = g_end; i < kw; ++i) {
    if (!std::isspace(static_cast<unsigned char>(data[i]))) return -1;
  }
  if (text.Line(g_end - 1) + 1 != text.Line(kw)) return -1;
  size_t g_start = static_cast<size_t>(g.list.front().pos.offset);
  size_t prev = text.Back(g_start);
  if (prev > 0 && text.Line(prev - 1) == text.Line(g_start)) return -1;
  return found;
}

// --- Case folding for the collision check ---

// The key under which names equal but for letter case meet: every
// character mapped through upper and then lower case; a byte that is not
// valid UTF-8 counts as U+FFFD.
std::string FoldKey(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b));
      ++i;
      continue;
    }
    size_t n;
    char32_t cp = lumbra::DecodeRune(s.substr(i), &n);
    if (cp != 0x130 && cp != 0x131) {  // dotted/dotless i fold only to themselves
      cp = static_cast<char32_t>(utf8proc_tolower(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp))));
    }
    lumbra::AppendRune(&out, cp);
    i += n;
  }
  return out;
}

}  // namespace

void CheckImportComment(DirScan* scan, const ScanOptions& options) {
  const PackagePublic& p = scan->pkg;
  if (scan->error || !options.check_import_comment || p.ImportComment.empty() ||
      p.ImportComment == options.import_path ||
      options.import_path.find("/vendor/") != std::string::npos ||
      options.import_path.starts_with("vendor/")) {
    return;
  }
  scan->error = lumbra::MakeError("code in directory " + p.Dir + " expects import " +
                                  golang::Quote(p.ImportComment));
}

DirScan ScanDir(const Settings& settings, lumbra::FsCache& fs, const std::string& dir,
                const ScanOptions& options) {
  DirScanner scanner(settings, fs, dir, options);
  return scanner.Run();
}

lumbra::ErrorPtr CaseCollision(const PackagePublic& pkg) {
  std::unordered_map<std::string, const std::string*> seen;
  for (const StringList* list :
       {&pkg.GoFiles, &pkg.CgoFiles, &pkg.IgnoredGoFiles, &pkg.CFiles, &pkg.CXXFiles,
        &pkg.MFiles, &pkg.HFiles, &pkg.FFiles, &pkg.SFiles, &pkg.SysoFiles, &pkg.SwigFiles,
        &pkg.SwigCXXFiles, &pkg.TestGoFiles, &pkg.XTestGoFiles}) {
    if (!*list) continue;
    for (const std::string& name : **list) {
      auto [it, inserted] = seen.try_emplace(FoldKey(name), &name);
      if (inserted) continue;
      std::string a = *it->second, b = name;
      if (b < a) std::swap(a, b);
      return lumbra::MakeError("case-insensitive file name collision: " + golang::Quote(a) +
                               " and " + golang::Quote(b));
    }
  }
  return nullptr;
}

lumbra::ErrorPtr CFilesWithoutCgo(const PackagePublic& pkg) {
  if (!pkg.CFiles || pkg.CFiles->empty()) return nullptr;
  if (pkg.CgoFiles && !pkg.CgoFiles->empty()) return nullptr;
  if ((pkg.SwigFiles && !pkg.SwigFiles->empty()) ||
      (pkg.SwigCXXFiles && !pkg.SwigCXXFiles->empty())) {
    return nullptr;
  }
  std::string joined;
  for (const std::string& name : *pkg.CFiles) {
    if (!joined.empty()) joined.push_back(' ');
    joined += name;
  }
  return lumbra::MakeError("C source files not allowed when not using cgo or SWIG: " + joined);
}

}  // namespace load
