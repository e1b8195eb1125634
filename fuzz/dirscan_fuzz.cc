// Feeds arbitrary bytes to the loader's package scan: the input becomes the
// one Go file of a fresh directory (under a name its first byte picks), and
// the head readers also see it directly (whole and in pieces, and the
// one-pass reader and parser of Go heads against the two steps). Nothing may
// crash, hang or leak, and the scan must end with a record or an error.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "pkg/util/internal/load/header.h"
#include "pkg/util/internal/load/dirscan.h"
#include "pkg/util/internal/load/header_testing.h"

namespace {

// A fresh, empty folder for one input (libFuzzer ends without running
// exit handlers, so nothing is kept between inputs).
std::string FreshDir(const char* prefix) {
  std::string tmpl = std::string("/tmp/lumbra-") + prefix + "-fuzz-XXXXXX";
  if (!mkdtemp(tmpl.data())) abort();
  return tmpl;
}

bool WriteAll(const std::string& path, std::string_view text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// A source that hands out its text in short pieces of varying length, as a
// slow pipe or file system might.
class PieceSource final : public load::ByteSource {
 public:
  explicit PieceSource(std::string_view text) : text_(text) {}
  long Read(char* dst, size_t max, int*) override {
    size_t piece = 1 + (at_ == 0 ? 0 : static_cast<unsigned char>(text_[at_ - 1]) % 7);
    size_t n = std::min({max, piece, text_.size() - at_});
    if (n > 0) std::memcpy(dst, text_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The head read does not depend on how the bytes arrive (what was read
  // before an error may).
  auto same = [](const load::Header& a, const load::Header& b) {
    return a.error == b.error && (!a.error.empty() || a.data == b.data);
  };
  load::Header whole = load::ReadGoHeader(text);
  PieceSource pieces(text);
  load::Header piecewise = load::ReadGoHeader(&pieces, "x.go");
  if (!same(whole, piecewise)) abort();
  whole = load::ReadLeadingComments(text);
  PieceSource pieces2(text);
  piecewise = load::ReadLeadingComments(&pieces2, "x.go");
  if (!same(whole, piecewise)) abort();
  // Reading and parsing a Go head in one pass gives what the two steps give,
  // however the bytes arrive.
  std::string two_steps = load::DescribeParsedHead(load::ReadThenParseGoHeader(text, "x.go"));
  if (load::DescribeParsedHead(load::ReadAndParseGoHeader(text, "x.go")) != two_steps) abort();
  PieceSource pieces3(text);
  if (load::DescribeParsedHead(load::ReadAndParseGoHeader(&pieces3, "x.go")) != two_steps) {
    abort();
  }

  static const char* const kNames[] = {"x.go", "x_test.go", "x_linux.go", "x.c"};
  const char* name = kNames[size > 0 ? data[0] % 4 : 0];
  // The loader caches every listing for the run, so each input gets a
  // directory of its own.
  std::string dir = FreshDir("scan");
  std::string file = dir + "/" + name;
  if (!WriteAll(file, text)) abort();

  load::Settings settings;
  settings.goroot = "/nonexistent/goroot";
  settings.cwd = "/";
  load::ScanOptions options;
  options.import_path = "p";
  options.check_import_comment = true;
  lumbra::FsCache fs;
  load::DirScan scan = load::ScanDir(settings, fs, dir, options);
  if (!scan.error && !scan.pkg.Imports) abort();
  if (scan.error && scan.error->Message().empty()) abort();
  load::CaseCollision(scan.pkg);
  load::CFilesWithoutCgo(scan.pkg);

  unlink(file.c_str());
  rmdir(dir.c_str());
  return 0;
}
