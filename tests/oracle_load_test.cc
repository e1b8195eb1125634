// The loader against the Go toolchain: every package of GOROOT (standard
// library and commands) and every package of Debian's Go libraries
// (/usr/share/gocode), listed by import path one after another in one run
// (as the walk does), must have the
// directory, tree, install target, resolved imports, dependencies and error
// state that `go list` reports. Where the toolchain at hand follows newer
// rules than the loader we build, the difference is named, counted and
// checked to be exactly that difference.
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pkg/base/fscache.h"
#include "pkg/util/internal/load/listing.h"
#include "pkg/util/internal/load/loaded.h"
#include "pkg/util/internal/load/settings.h"
#include "tests/testutil/quoted_fields.h"
#include "tests/testutil/residuals.h"
#include "tests/testutil/testutil.h"

namespace {

const char* const kGopath = testutil::OracleGopath();

using Strings = std::vector<std::string>;
using Set = std::set<std::string>;

// What go list says of one package.
struct GoRecord {
  std::string ImportPath, Dir, Root, Target;
  bool Goroot = false, Standard = false, Incomplete = false, Error = false, DepsErrors = false;
  bool Stale = false;
  std::string StaleReason, ErrorText;
  Strings Imports, Deps;
  Strings DepsErrorTexts;  // the Err of each of DepsErrors, sorted
};

Strings Split(const std::string& s, char sep) {
  Strings out;
  if (s.empty()) return out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  return out;
}

// Staleness is compared from release 20 on, where the GOROOT holds no
// package archives and an empty build cache makes the toolchain's answer
// depend on the sources alone.
bool CompareStale() { return testutil::OracleRelease() >= 20; }

// The fields below, tab-separated; the staleness fields are empty when not
// compared (go list computes them only when asked).
std::string Template() {
  return std::string(
             "{{.ImportPath}}\t{{.Dir}}\t{{.Root}}\t{{.Goroot}}\t{{.Standard}}\t{{.Target}}\t"
             "{{join .Imports \" \"}}\t{{join .Deps \" \"}}\t{{.Incomplete}}\t{{if .Error}}E{{end}}\t"
             "{{if .DepsErrors}}D{{end}}\t{{range .DepsErrors}}{{printf \"%q \" .Err}}{{end}}\t") +
         (CompareStale() ? "{{.Stale}}\t{{.StaleReason}}\t" : "\t\t") +
         "{{if .Error}}{{.Error.Err}}{{end}}\x1e";
}

std::map<std::string, GoRecord> GoList(const std::string& go, const std::string& goroot,
                                       const std::string& home, bool cgo,
                                       const Strings& args = {"all"}) {
  static int lists = 0;  // each list gets an empty build cache of its own
  testutil::RunOptions opts;
  const std::string cache = home + "/c" + std::to_string(++lists);
  opts.env = {{"GO111MODULE", "off"}, {"GOPATH", kGopath},       {"GOROOT", goroot},
              {"HOME", home},         {"GOCACHE", cache},        {"CGO_ENABLED", cgo ? "1" : "0"},
              {"GOFLAGS", testutil::OracleGoflags()},        {"PATH", testutil::OraclePath()}};
  Strings argv = {go, "list", "-e", "-f", Template()};
  argv.insert(argv.end(), args.begin(), args.end());
  testutil::RunResult r = testutil::Run(argv, opts);
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, GoRecord> out;
  for (std::string line : Split(r.out, '\x1e')) {
    if (!line.empty() && line[0] == '\n') line.erase(0, 1);
    if (line.empty()) continue;
    Strings f = Split(line, '\t');
    if (f.size() == 14) f.push_back("");
    if (f.size() != 15) {
      ADD_FAILURE() << "unexpected go list line: " << line;
      continue;
    }
    GoRecord g;
    g.ImportPath = f[0];
    g.Dir = f[1];
    g.Root = f[2];
    g.Goroot = f[3] == "true";
    g.Standard = f[4] == "true";
    g.Target = f[5];
    g.Imports = Split(f[6], ' ');
    g.Deps = Split(f[7], ' ');
    g.Incomplete = f[8] == "true";
    g.Error = f[9] == "E";
    g.DepsErrors = f[10] == "D";
    g.DepsErrorTexts = testutil::QuotedFields(f[11]);
    std::sort(g.DepsErrorTexts.begin(), g.DepsErrorTexts.end());
    g.Stale = f[12] == "true";
    g.StaleReason = f[13];
    g.ErrorText = f[14];
    out[g.ImportPath] = std::move(g);
  }
  return out;
}

std::string Join(const Set& s) {
  std::string out;
  for (const std::string& x : s) out += (out.empty() ? "" : " ") + x;
  return out;
}

class OracleLoadTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    go_ = testutil::GoBinary();
    goroot_ = testutil::OracleGoroot();
    if (go_.empty() || goroot_.empty()) GTEST_SKIP() << "the Go toolchain is not installed";
    if (access((std::string(kGopath) + "/src").c_str(), R_OK) != 0) {
      GTEST_SKIP() << kGopath << " holds no Go libraries";
    }
    std::map<std::string, std::string> env = {
        {"GOROOT", goroot_},
        {"GOPATH", kGopath},
        {"CGO_ENABLED", GetParam() ? "1" : "0"},
        {"HOME", tmp_.path()}};
    load::SettingsSource source;
    source.getenv = [env](const std::string& name, std::string* value) {
      auto it = env.find(name);
      if (it == env.end()) return false;
      *value = it->second;
      return true;
    };
    source.getcwd = [this]() { return lumbra::Result<std::string>{cwd_, nullptr}; };
    cwd_ = tmp_.path();
    auto settings = load::ReadSettings(source);
    ASSERT_TRUE(settings.ok()) << settings.error->Message();
    settings_ = settings.value;
    runs_.push_back(std::make_unique<load::RunContext>(settings_));
  }

  // Runs the loader from another working directory, in a run of its own.
  void Chdir(const std::string& cwd) {
    settings_.cwd = cwd;
    runs_.push_back(std::make_unique<load::RunContext>(settings_));
  }
  load::RunContext& Run() { return *runs_.back(); }

  testutil::TempDir tmp_;
  std::string go_, goroot_, cwd_;
  load::Settings settings_;
  std::vector<std::unique_ptr<load::RunContext>> runs_;  // the last one is current
};

// Counts of agreement per field, and of each named difference.
struct Tally {
  std::map<std::string, int> equal, differ, explained;
  std::vector<std::string> residual;

  void Field(const std::string& field, bool same, const std::string& pkg, const std::string& detail) {
    if (same) {
      ++equal[field];
      return;
    }
    ++differ[field];
    residual.push_back(pkg + ": " + field + ": " + detail);
  }
};

TEST_P(OracleLoadTest, StandardLibraryAndDebianLibraries) {
  std::map<std::string, GoRecord> want = GoList(go_, goroot_, tmp_.path(), GetParam());
  ASSERT_FALSE(want.empty());
  Strings paths;
  for (const auto& [path, g] : want) {
    bool std_pkg = g.Standard;
    bool lib = g.Dir.starts_with(std::string(kGopath) + "/src/");
    if (std_pkg || lib) paths.push_back(path);
  }
  // The walk's order: sorted by path, each listed on its own.
  std::sort(paths.begin(), paths.end());

  // The rules of the loader we build add implicit dependencies that go 1.19
  // no longer adds: "runtime" to every package outside runtime's own closure
  // (go 1.19: to commands only), "runtime/internal/sys" to runtime and its
  // internal packages. So a package must depend, beyond what go 1.19 says,
  // on exactly these roots and their dependencies, for itself and for each
  // of its dependencies that the rules give them to.
  auto closure_of = [&](const std::string& root) {
    Set s = {root};
    auto it = want.find(root);
    if (it != want.end()) s.insert(it->second.Deps.begin(), it->second.Deps.end());
    return s;
  };
  const Set runtime_closure = closure_of("runtime");
  const Set sys_closure = closure_of("runtime/internal/sys");
  auto implicit_of = [&](const std::string& q, Set* out) {
    residuals::ImplicitRuntimeDeps(testutil::OracleRelease(), q, runtime_closure, sys_closure, out);
  };

  Tally t;
  int compared = 0;
  load::RunContext& walk = Run();
  // Compares lumbra's record `p` of `path` with go list's `g`.
  auto compare = [&](const std::string& path, const GoRecord& g, const load::Package* p) {
    t.Field("ImportPath", p->ImportPath == g.ImportPath, path, p->ImportPath);
    t.Field("Dir", p->Dir == g.Dir, path, p->Dir + " vs " + g.Dir);
    t.Field("Root", p->Root == g.Root, path, p->Root + " vs " + g.Root);
    t.Field("Goroot", p->Goroot == g.Goroot, path, "");
    t.Field("Standard", p->Standard == g.Standard, path, "");
    if (residuals::ToolInBin(path, goroot_, p->Target, g.Target)) {
      ++t.explained[residuals::kToolInBin];
    } else {
      t.Field("Target", p->Target == g.Target, path, p->Target + " vs " + g.Target);
    }
    const Strings imports = p->Imports.value_or(Strings{});
    t.Field("Imports", imports == g.Imports, path, "");
    // The implicit dependencies make no import cycle in the standard library.
    if (p->Standard) {
      EXPECT_FALSE(p->Error && p->Error->IsImportCycle) << path;
      EXPECT_FALSE(p->Incomplete) << path;
    }
    t.Field("Incomplete", p->Incomplete == g.Incomplete, path,
            p->Incomplete ? "incomplete here" : "incomplete there");
    t.Field("Error", (p->Error != nullptr) == g.Error, path,
            p->Error ? p->Error->Message() : "error there");
    if (CompareStale()) {
      t.Field("Stale", p->Stale == g.Stale, path, p->Stale ? "stale here" : "stale there");
      t.Field("StaleReason", p->StaleReason == g.StaleReason, path,
              p->StaleReason + " vs " + g.StaleReason);
    }

    const Strings deps = p->Deps.Paths().value_or(Strings{});
    Set ours(deps.begin(), deps.end());
    Set theirs(g.Deps.begin(), g.Deps.end());

    // DepsErrors: one error per failing dependency, compared by message
    // (go 1.19 ends the import stack of a missing package's error before
    // it).
    Strings errors;
    for (const auto& e : p->DepsErrors.value_or(std::vector<load::PackageErrorPtr>{})) {
      errors.push_back(e->Err);
    }
    std::sort(errors.begin(), errors.end());
    t.Field("DepsErrors", errors == g.DepsErrorTexts, path,
            std::to_string(errors.size()) + " here, " + std::to_string(g.DepsErrorTexts.size()) +
                " there" + (errors.empty() ? "" : ", first: " + errors.front()));

    if (ours == theirs) {
      ++t.equal["Deps"];
      return;
    }
    Set missing, extra;
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                        std::inserter(missing, missing.end()));
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                        std::inserter(extra, extra.end()));
    // The implicit runtime dependencies of the package and of each of its
    // dependencies.
    Set added, expected_extra;
    implicit_of(path, &added);
    for (const std::string& d : theirs) implicit_of(d, &added);
    std::set_difference(added.begin(), added.end(), theirs.begin(), theirs.end(),
                        std::inserter(expected_extra, expected_extra.end()));
    if (missing.empty() && extra == expected_extra) {
      ++t.explained[residuals::kImplicitRuntime];
    } else {
      t.Field("Deps", false, path, "missing {" + Join(missing) + "} extra {" + Join(extra) + "}");
    }
  };

  for (const std::string& path : paths) {
    const GoRecord& g = want[path];
    std::vector<load::PackagePublic*> got = load::PackagesAndErrors(walk, {path});
    ASSERT_EQ(got.size(), 1u) << path;
    const auto* p = static_cast<const load::Package*>(got[0]);
    ++compared;
    Strings errors;
    for (const auto& e : p->DepsErrors.value_or(std::vector<load::PackageErrorPtr>{})) {
      errors.push_back(e->Err);
    }
    if (!residuals::NamesImportCollision(g.ErrorText, g.DepsErrorTexts) &&
        !residuals::NamesImportCollision(p->Error ? p->Error->Err : "", errors)) {
      compare(path, g, p);
      continue;
    }
    // Which spelling of a case-insensitive collision fails depends on the
    // order of loading; both sides list the package alone instead.
    ++t.explained[residuals::kImportCollision];
    std::map<std::string, GoRecord> alone = GoList(go_, goroot_, tmp_.path(), GetParam(), {path});
    runs_.push_back(std::make_unique<load::RunContext>(settings_));
    got = load::PackagesAndErrors(Run(), {path});
    ASSERT_EQ(got.size(), 1u) << path;
    ASSERT_EQ(alone.count(path), 1u) << path;
    compare(path, alone[path], static_cast<const load::Package*>(got[0]));
  }

  std::cout << "cgo " << (GetParam() ? "enabled" : "disabled") << ": compared " << compared << " packages (" << paths.size() << " listed)\n";
  for (const char* f : {"ImportPath", "Dir", "Root", "Goroot", "Standard", "Target", "Imports",
                        "Deps", "Incomplete", "Error", "DepsErrors", "Stale", "StaleReason"}) {
    std::cout << "  " << f << ": " << t.equal[f] << " equal, " << t.differ[f] << " differ\n";
  }
  for (const auto& [why, n] : t.explained) std::cout << "  explained: " << why << ": " << n << "\n";
  for (const std::string& r : t.residual) ADD_FAILURE() << r;
}

// Every directory of Debian's Go libraries, as the walk lists them (".git"
// and "vendor" trees pruned), including those that hold no package: the
// record's error must be present exactly when go list reports one, with the
// same message, and the resolved imports must agree.
TEST_P(OracleLoadTest, EveryDirectoryOfTheLibraries) {
  Strings dirs;
  std::vector<std::string> stack = {""};
  while (!stack.empty()) {
    std::string rel = stack.back();
    stack.pop_back();
    if (!rel.empty()) dirs.push_back(rel);
    const auto& listing = Run().fs.ReadDir(std::string(kGopath) + "/src/" + rel);
    for (auto it = listing.entries.rbegin(); it != listing.entries.rend(); ++it) {
      if (!it->is_dir || it->name == ".git" || it->name == "vendor") continue;
      stack.push_back(rel.empty() ? it->name : rel + "/" + it->name);
    }
  }
  std::map<std::string, GoRecord> want = GoList(go_, goroot_, tmp_.path(), GetParam(), dirs);
  int compared = 0, with_error = 0, err_equal = 0;
  std::map<std::string, int> explained;
  std::vector<std::string> residual;
  load::RunContext& walk = Run();
  for (const std::string& path : dirs) {
    auto it = want.find(path);
    if (it == want.end()) {
      residual.push_back(path + ": not listed by go list");
      continue;
    }
    GoRecord g = it->second;
    std::vector<load::PackagePublic*> got = load::PackagesAndErrors(walk, {path});
    ASSERT_EQ(got.size(), 1u) << path;
    const load::PackagePublic* p = got[0];
    Strings errors;
    for (const auto& e : p->DepsErrors.value_or(std::vector<load::PackageErrorPtr>{})) {
      errors.push_back(e->Err);
    }
    if (residuals::NamesImportCollision(g.ErrorText, g.DepsErrorTexts) ||
        residuals::NamesImportCollision(p->Error ? p->Error->Err : "", errors)) {
      // Which spelling fails depends on the order of loading: both sides
      // list the directory alone instead.
      ++explained[residuals::kImportCollision];
      std::map<std::string, GoRecord> alone = GoList(go_, goroot_, tmp_.path(), GetParam(), {path});
      ASSERT_EQ(alone.count(path), 1u) << path;
      g = alone[path];
      runs_.push_back(std::make_unique<load::RunContext>(settings_));
      got = load::PackagesAndErrors(Run(), {path});
      ASSERT_EQ(got.size(), 1u) << path;
      p = got[0];
    }
    ++compared;
    if (g.Error) ++with_error;
    if (g.Error && residuals::PathAtVersion(path, g.ErrorText)) {
      ++explained[residuals::kPathAtVersion];
      continue;
    }
    if (g.Error && residuals::NonCSourcesWithoutCgo(p->Error != nullptr, g.ErrorText,
                                                    p->CXXFiles.value_or(Strings{}),
                                                    p->MFiles.value_or(Strings{}),
                                                    p->FFiles.value_or(Strings{}))) {
      ++explained[residuals::kNonCSourcesWithoutCgo];
      continue;
    }
    if ((p->Error != nullptr) != g.Error) {
      residual.push_back(path + ": Error: " + (p->Error ? p->Error->Message() : g.ErrorText));
    }
    if (p->Error && g.Error) {
      if (p->Error->Err == g.ErrorText) {
        ++err_equal;
      } else if (residuals::SyntaxErrorPosition(p->Error->Err, g.ErrorText)) {
        ++explained[residuals::kSyntaxPosition];
      } else {
        residual.push_back(path + ": Err: " + p->Error->Err + " vs " + g.ErrorText);
      }
    }
    if (p->Error == nullptr && p->Imports.value_or(Strings{}) != g.Imports) {
      residual.push_back(path + ": Imports");
    }
    if (p->Incomplete != g.Incomplete) residual.push_back(path + ": Incomplete");
  }
  std::cout << "cgo " << (GetParam() ? "enabled" : "disabled") << ": " << compared
            << " directories compared, " << with_error << " with an error, " << err_equal
            << " error messages equal\n";
  for (const auto& [why, n] : explained) std::cout << "  explained: " << why << ": " << n << "\n";
  for (const std::string& r : residual) ADD_FAILURE() << r;
}

// Patterns expand to the packages go list finds, in the same order.
TEST_P(OracleLoadTest, PatternsExpandAsTheToolchainDoes) {
  const std::string tools = std::string(kGopath) + "/src/golang.org/x/tools";
  struct Case { const char* pattern; std::string cwd; } cases[] = {
      {"std", ""}, {"cmd", ""}, {"net/...", ""}, {"golang.org/x/tools/...", ""},
      {"github.com/...", ""}, {"gopkg.in/...", ""}, {"golang.org/x/.../internal/...", ""},
      {"all", ""}, {"...", ""},
      // Local patterns list the directories of a tree under their import paths.
      {"./...", tools}, {"./go/.../internal/...", tools}, {"../net/...", tools},
      // Outside every tree: pseudo import paths.
      {"./...", tmp_.Sub("loc")}, {"./b/...", tmp_.Sub("loc")},
  };
  tmp_.Write("loc/a/a.go", "package a\n");
  tmp_.Write("loc/b/b.go", "package b\n\nimport \"fmt\"\n");
  tmp_.Write("loc/b/c d/c.go", "package c\n");
  tmp_.Write("loc/b/vendor/v/v.go", "package v\n");
  tmp_.Write("loc/b/testdata/t.go", "package t\n");
  tmp_.Write("loc/_x/x.go", "package x\n");
  for (const auto& [pattern, cwd] : cases) {
    if (!cwd.empty()) Chdir(cwd);
    testutil::RunOptions opts;
    opts.cwd = cwd;
    opts.env = {{"GO111MODULE", "off"}, {"GOPATH", kGopath}, {"GOROOT", goroot_},
                {"HOME", tmp_.path()},  {"GOFLAGS", testutil::OracleGoflags()},
                {"CGO_ENABLED", GetParam() ? "1" : "0"},
                {"GOCACHE", tmp_.path() + "/c"}};
    testutil::RunResult r = testutil::Run({go_, "list", "-e", pattern}, opts);
    ASSERT_EQ(r.status, 0) << r.err;
    Strings want = Split(r.out, '\n');
    Strings got;
    for (const load::PackagePublic* p : load::PackagesAndErrors(Run(), {pattern})) {
      if (residuals::VendoredCommandInCmd(pattern, p->ImportPath, p->Name, want)) {
        std::cout << "explained: " << residuals::kVendoredCommandInCmd << ": " << p->ImportPath
                  << "\n";
        continue;
      }
      got.push_back(p->ImportPath);
    }
    if (residuals::RuntimeCgoInPattern(GetParam(), got, want)) {
      got.erase(std::find(got.begin(), got.end(), "runtime/cgo"));
      std::cout << "explained: " << residuals::kRuntimeCgoPattern << ": " << pattern << "\n";
    }
    if (got != want) {
      Set g(got.begin(), got.end()), w(want.begin(), want.end()), only_here, only_there;
      std::set_difference(g.begin(), g.end(), w.begin(), w.end(),
                          std::inserter(only_here, only_here.end()));
      std::set_difference(w.begin(), w.end(), g.begin(), g.end(),
                          std::inserter(only_there, only_there.end()));
      ADD_FAILURE() << pattern << ": here only {" << Join(only_here) << "}, there only {"
                    << Join(only_there) << "}" << (only_here.empty() && only_there.empty()
                                                       ? " (the same packages in another order)"
                                                       : "");
    }
    std::cout << pattern << ": " << got.size() << " packages\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Cgo, OracleLoadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "Enabled" : "Disabled";
                         });

}  // namespace
