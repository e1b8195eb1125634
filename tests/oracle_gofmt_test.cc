// Compares the parser's verdict and error text with gofmt's on every Go file
// of the installed Go tree (its src and test folders, deliberately broken
// test files included) and of Debian's Go library packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pkg/golang/parser.h"
#include "tests/testutil/testutil.h"

namespace {

namespace fs = std::filesystem;

bool HaveGofmt() {
  testutil::RunOptions opts;
  opts.clear_env = false;
  return testutil::Run({"/bin/sh", "-c", "command -v gofmt >/dev/null"}, opts).status == 0;
}

// Every .go file below `root`, links followed, in sorted order.
void FindGoFiles(const fs::path& root, std::vector<std::string>* out) {
  std::error_code ec;
  auto opts = fs::directory_options::follow_directory_symlink |
              fs::directory_options::skip_permission_denied;
  for (fs::recursive_directory_iterator it(root, opts, ec), end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    if (p.extension() == ".go" && fs::is_regular_file(p, ec)) out->push_back(p.string());
  }
}

// Runs gofmt with `flags` over `files` in parallel batches and returns each
// file's error lines in gofmt's order. An error whose message spans lines is
// kept as one entry.
std::map<std::string, std::vector<std::string>> RunGofmt(const std::vector<std::string>& files,
                                                          const std::string& flags) {
  testutil::TempDir tmp;
  std::string list;
  for (const std::string& f : files) list += f + "\n";
  tmp.Write("files", list);
  std::string script = "mkdir -p '" + tmp.Sub("err") + "' && xargs -d '\\n' -P 8 -n 200 sh -c " +
                       "'gofmt " + flags + " \"$@\" >/dev/null 2>\"" + tmp.Sub("err") +
                       "/$$\"' sh < '" + tmp.Sub("files") + "'; cat '" + tmp.Sub("err") +
                       "'/* > '" + tmp.Sub("all") + "'";
  testutil::RunOptions opts;
  opts.clear_env = false;
  testutil::Run({"/bin/sh", "-c", script}, opts);
  std::set<std::string> known(files.begin(), files.end());
  std::map<std::string, std::vector<std::string>> errors;
  std::string text = testutil::ReadFile(tmp.Sub("all"));
  std::vector<std::string>* last = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    start = nl + 1;
    size_t go = line.find(".go:");
    std::string file = go == std::string::npos ? "" : line.substr(0, go + 3);
    if (known.count(file)) {
      last = &errors[file];
      last->push_back(line);
    } else if (last != nullptr && !last->empty()) {
      last->back() += "\n" + line;
    }
  }
  return errors;
}

// Files whose error text cannot agree, with the reason.
const std::map<std::string, std::string>& KnownMessageDifferences() {
  static const std::map<std::string, std::string> known = {};
  return known;
}

TEST(OracleGofmt, SameVerdictAndErrorsOnTheGoTree) {
  if (!HaveGofmt()) GTEST_SKIP() << "gofmt is not installed";
  std::string goroot = testutil::SystemGoroot();
  if (goroot.empty()) GTEST_SKIP() << "no GOROOT";
  std::vector<std::string> files;
  FindGoFiles(fs::path(goroot) / "src", &files);
  FindGoFiles(fs::path(goroot) / "test", &files);
  // Debian's Go library packages, when installed.
  std::error_code ec;
  if (fs::is_directory("/usr/share/gocode/src", ec)) FindGoFiles("/usr/share/gocode/src", &files);
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 1000u);

  auto all_errors = RunGofmt(files, "-l -e");
  std::vector<std::string> rejected;
  for (const auto& [file, errs] : all_errors) rejected.push_back(file);
  auto default_errors = RunGofmt(rejected, "-l");

  int verdicts_agree = 0;
  int messages_agree = 0;
  for (const std::string& file : files) {
    lumbra::Result<golang::File> r = golang::ParseFile(file);
    bool gofmt_rejects = all_errors.count(file) != 0;
    if (r.ok() != !gofmt_rejects) {
      ADD_FAILURE() << file << ": gofmt " << (gofmt_rejects ? "rejects" : "accepts")
                    << ", ours " << (r.ok() ? "accepts" : "rejects: " + r.error->Message());
      continue;
    }
    ++verdicts_agree;
    if (r.ok()) continue;
    const std::vector<std::string>& want_list = default_errors[file];
    std::string want = want_list.empty() ? "" : want_list[0];
    if (want_list.size() > 1) {
      want += " (and " + std::to_string(want_list.size() - 1) + " more errors)";
    }
    std::string got = r.error->Message();
    if (got == want) {
      ++messages_agree;
    } else if (KnownMessageDifferences().count(file) == 0) {
      ADD_FAILURE() << file << "\n  gofmt: " << want << "\n  ours:  " << got;
    }
  }
  std::printf("verdicts agree on %d of %zu files (gofmt rejects %zu)\n", verdicts_agree,
              files.size(), rejected.size());
  std::printf("error texts agree on %d of %zu rejected files\n", messages_agree, rejected.size());
}

}  // namespace
