/*
 * Builds report text in strings and sends it to standard output through one large buffer. A
 * package dump is made by a DumpWriter that visits the record's fields in a fixed order, and the
 * line reports gather their entries into chunks. WriteOutput and FlushOutput share output_error:
 * once it is set, both do nothing. Printing functions do not return write failures, so a caller
 * has to flush and then ask OutputError, as Finish in app.cc does. This state is plain static
 * data, so the calls belong on one thread.
 */
#include "cmd/lumbra/output.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "pkg/base/errno.h"
#include "pkg/golang/quote.h"

namespace lumbra {

namespace {

constexpr size_t kStdoutBuffer = 1 << 20;
// PrintLineList hands its text over once it holds at least this many bytes, 65536, a sixteenth of
// the stream's buffer.
constexpr size_t kChunk = 1 << 16;

int output_error = 0;  // see OutputError

// Keeps the error of a failed write or flush (EIO when the C library gave
// no reason).
void Failed() {
  // Later failures do not replace the first. Callers set errno to 0 before the library call, so a
  // value left by earlier work is not taken for the reason.
  if (output_error == 0) output_error = errno != 0 ? errno : EIO;
}

// Gives standard output its large buffer once, before the first report write.
void SetUpStdout() {
  // setvbuf has to come before other operations on the stream, so it runs on the first
  // WriteOutput, even one with empty text. The buffer is static because the stream uses it until
  // the process exits.
  static bool done = false;
  if (done) return;
  done = true;
  static char buffer[kStdoutBuffer];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

// Digits come out lowest first and are then copied backwards: 0x1af is stored as f, a, 1 and
// appended as 1af. The do loop gives zero its single digit.
void AppendHex(std::string* out, uintptr_t v) {
  static const char kDigits[] = "0123456789abcdef";
  char buf[2 * sizeof v];
  int n = 0;
  do {
    buf[n++] = kDigits[v & 0xf];
    v >>= 4;
  } while (v != 0);
  while (n > 0) out->push_back(buf[--n]);
}

// Appends `v` quoted in Go syntax. Text of printable ASCII without quote or
// backslash (nearly every path) stands as it is between the quotes.
void AppendQuoted(std::string* out, const std::string& v) {
  // Nothing is appended before the scan ends, so one special byte sends the whole text to
  // golang::Quote. The two bytes of an é are above 0x7e and take that way; an empty text passes
  // the scan and becomes a bare pair of quotes.
  for (unsigned char c : v) {
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
      out->append(golang::Quote(v));
      return;
    }
  }
  out->push_back('"');
  out->append(v);
  out->push_back('"');
}

// One field of the dump: "Name:" value, with ", " before every field but
// the first.
class DumpWriter {
 public:
  // One writer serves one record, since first_ is never reset; the string must outlive it.
  explicit DumpWriter(std::string* out) : out_(out) {}

  void Text(std::string_view name, const std::string& v) {
    Name(name);
    AppendQuoted(out_, v);
  }
  void Bool(std::string_view name, bool v) {
    Name(name);
    out_->append(v ? "true" : "false");
  }
  void List(std::string_view name, const load::StringList& v) {
    // An absent list prints []string(nil) and a present empty one []string{}. The explicit
    // reference return type avoids copying each string.
    Texts(name, v.has_value(), v ? v->size() : 0, [&](size_t i) -> const std::string& { return (*v)[i]; });
  }
  void List(std::string_view name, const load::DepList& v) {
    // The dependencies' paths are printed in the form of a string list, so the reader sees no
    // trace of DepList.
    Texts(name, v.has_value(), v.size(), [&](size_t i) -> const std::string& { return v.path(i); });
  }
  void ErrorRef(std::string_view name, const load::PackageError* e) {
    Name(name);
    Ref(e);
  }
  void ErrorList(std::string_view name,
                 const std::optional<std::vector<load::PackageErrorPtr>>& v) {
    Elements(name, "[]*load.PackageError", v.has_value(), v ? v->size() : 0,
             [&](size_t i) { Ref((*v)[i].get()); });
  }

 private:
  // A list of `n` texts, text(i) giving each: []string(nil) when absent.
  template <typename Text>
  void Texts(std::string_view name, bool present, size_t n, Text text) {
    Elements(name, "[]string", present, n, [&](size_t i) { AppendQuoted(out_, text(i)); });
  }
  // A list of type `type` with `n` elements, each written by element(i):
  // TYPE(nil) when absent, TYPE{A, B} when present.
  template <typename Element>
  void Elements(std::string_view name, std::string_view type, bool present, size_t n,
                Element element) {
    Name(name);
    out_->append(type);
    if (!present) {
      out_->append("(nil)");
      return;
    }
    out_->push_back('{');
    for (size_t i = 0; i < n; ++i) {
      if (i > 0) out_->append(", ");
      element(i);
    }
    out_->push_back('}');
  }
  void Name(std::string_view name) {
    if (!first_) out_->append(", ");
    first_ = false;
    out_->append(name);
    out_->push_back(':');
  }
  // The address identifies the record: the same error listed twice shows the same number, while
  // separate live records show different ones.
  void Ref(const load::PackageError* e) {
    out_->append("(*load.PackageError)(");
    if (e == nullptr) {
      out_->append("nil");
    } else {
      out_->append("0x");
      AppendHex(out_, reinterpret_cast<uintptr_t>(e));
    }
    out_->push_back(')');
  }

  std::string* out_;
  bool first_ = true;
};

}  // namespace

// The order and spelling of these names are the output format, which output_test.cc compares byte
// for byte. A new or moved field changes the text of each dump.
void AppendPackageDump(std::string* out, const load::PackagePublic& p) {
  out->append("&load.PackagePublic{");
  DumpWriter w(out);
  w.Text("Dir", p.Dir);
  w.Text("ImportPath", p.ImportPath);
  w.Text("ImportComment", p.ImportComment);
  w.Text("Name", p.Name);
  w.Text("Doc", p.Doc);
  w.Text("Target", p.Target);
  w.Text("Shlib", p.Shlib);
  w.Bool("Goroot", p.Goroot);
  w.Bool("Standard", p.Standard);
  w.Bool("Stale", p.Stale);
  w.Text("StaleReason", p.StaleReason);
  w.Text("Root", p.Root);
  w.Text("ConflictDir", p.ConflictDir);
  w.Bool("BinaryOnly", p.BinaryOnly);
  w.List("GoFiles", p.GoFiles);
  w.List("CgoFiles", p.CgoFiles);
  w.List("IgnoredGoFiles", p.IgnoredGoFiles);
  w.List("CFiles", p.CFiles);
  w.List("CXXFiles", p.CXXFiles);
  w.List("MFiles", p.MFiles);
  w.List("HFiles", p.HFiles);
  w.List("FFiles", p.FFiles);
  w.List("SFiles", p.SFiles);
  w.List("SwigFiles", p.SwigFiles);
  w.List("SwigCXXFiles", p.SwigCXXFiles);
  w.List("SysoFiles", p.SysoFiles);
  w.List("CgoCFLAGS", p.CgoCFLAGS);
  w.List("CgoCPPFLAGS", p.CgoCPPFLAGS);
  w.List("CgoCXXFLAGS", p.CgoCXXFLAGS);
  w.List("CgoFFLAGS", p.CgoFFLAGS);
  w.List("CgoLDFLAGS", p.CgoLDFLAGS);
  w.List("CgoPkgConfig", p.CgoPkgConfig);
  w.List("Imports", p.Imports);
  w.List("Deps", p.Deps);
  w.Bool("Incomplete", p.Incomplete);
  w.ErrorRef("Error", p.Error.get());
  w.ErrorList("DepsErrors", p.DepsErrors);
  w.List("TestGoFiles", p.TestGoFiles);
  w.List("TestImports", p.TestImports);
  w.List("XTestGoFiles", p.XTestGoFiles);
  w.List("XTestImports", p.XTestImports);
  out->push_back('}');
}

void AppendInfoLine(std::string* out, std::string_view path, const load::PackagePublic& pkg) {
  out->append("info(");
  out->append(path);
  out->append("): ");
  AppendPackageDump(out, pkg);
  out->push_back('\n');
}

void WriteOutput(std::string_view text) {
  SetUpStdout();
  if (text.empty() || output_error != 0) return;
  // Success here may only mean that the text was buffered; an error of the device can surface at a
  // later write or flush.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Failed();
}

ErrorPtr CheckLines(const std::vector<std::string>& list) {
  for (const std::string& line : list) {
    if (line.find('\n') != std::string::npos) {
      return MakeError("path " + golang::Quote(line) + " holds a line break");
    }
  }
  return nullptr;
}

ErrorPtr PrintLineList(std::vector<std::string>* list) {
  // Sorting first, in the caller's own vector, makes the entry named in an error independent of
  // the order of collection. Checking the whole list before the loop means a rejected one leaves
  // no partial report.
  std::sort(list->begin(), list->end());
  if (ErrorPtr err = CheckLines(*list)) return err;
  std::string chunk;
  for (const std::string& line : *list) {
    chunk.append(line);
    chunk.push_back('\n');
    // The test follows a whole entry, so a chunk can exceed the limit by part of a line but never
    // splits one between writes.
    if (chunk.size() >= kChunk) {
      WriteOutput(chunk);
      chunk.clear();
    }
  }
  WriteOutput(chunk);
  // Null means that the entries were acceptable, not that they were written; a failed write is
  // kept in output_error.
  return nullptr;
}

void PrintInfoLine(std::string_view path, const load::PackagePublic& pkg) {
  std::string line;
  AppendInfoLine(&line, path, pkg);
  WriteOutput(line);
}

void FlushOutput() {
  // After a failure the stream is left alone, so the first error stays the one reported.
  if (output_error != 0) return;
  errno = 0;
  if (std::fflush(stdout) != 0) Failed();
}

int OutputError() { return output_error; }

std::string OutputErrorMessage(int err) { return "write /dev/stdout: " + ErrnoText(err); }

}  // namespace lumbra
