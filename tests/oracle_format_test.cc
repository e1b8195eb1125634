// The records that --format json prints, against the Go toolchain's
// `go list -e -json`: every package of GOROOT's standard library and of
// Debian's Go libraries (/usr/share/gocode), listed one after another in one
// run as the reports list them, is written as its JSON line and compared
// member by member, in the encoder's own text, with the toolchain's object
// for the same path: every field the record has, in the toolchain's order,
// present exactly when the toolchain writes it, with the same value,
// `Error` and `DepsErrors` (their import stacks, positions and messages)
// included. A path that cannot be listed is compared as the three members
// its line has. Where the toolchain follows newer rules than the loader we
// build, the difference is named, counted and checked to be exactly that
// difference; any other fails the test.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pkg/golang/quote.h"
#include "pkg/util/internal/load/context.h"
#include "pkg/util/internal/load/settings.h"
#include "pkg/util/record_json.h"
#include "pkg/util/util.h"
#include "tests/testutil/json_reader.h"
#include "tests/testutil/residuals.h"
#include "tests/testutil/testutil.h"

namespace {

const char* const kGopath = testutil::OracleGopath();

using Strings = std::vector<std::string>;
using Set = std::set<std::string>;
using testutil::Json;

// The record's fields in the toolchain's order.
const char* const kFields[] = {
    "Dir",         "ImportPath",   "ImportComment", "Name",        "Doc",          "Target",
    "Shlib",       "Root",         "ConflictDir",   "Goroot",      "Standard",     "BinaryOnly",
    "Incomplete",  "Stale",        "StaleReason",   "GoFiles",     "CgoFiles",     "IgnoredGoFiles",
    "CFiles",      "CXXFiles",     "MFiles",        "HFiles",      "FFiles",       "SFiles",
    "SwigFiles",   "SwigCXXFiles", "SysoFiles",     "CgoCFLAGS",   "CgoCPPFLAGS",  "CgoCXXFLAGS",
    "CgoFFLAGS",   "CgoLDFLAGS",   "CgoPkgConfig",  "Imports",     "Deps",         "Error",
    "DepsErrors",  "TestGoFiles",  "TestImports",   "XTestGoFiles", "XTestImports",
};

// One JSON object, with the text it was read from (the values' raw texts
// point into it).
struct Object {
  std::shared_ptr<std::string> text;
  Json value;
};

// Reads a stream of JSON objects, each with a text of its own.
std::vector<Object> ReadObjects(const std::string& stream) {
  auto compact = std::make_shared<std::string>(testutil::CompactJson(stream));
  std::vector<Object> out;
  testutil::JsonReader r(*compact);
  Json v;
  while (r.Next(&v)) out.push_back({compact, std::move(v)});
  EXPECT_TRUE(r.error().empty()) << r.error();
  return out;
}

Strings TextsOf(const Json* v) {
  Strings out;
  if (v != nullptr) {
    for (const Json& item : v->items) out.push_back(item.text);
  }
  return out;
}

// Whether a toolchain's record's errors name a case-insensitive import
// collision.
bool NamesCollision(const Json& pkg) {
  Strings deps_errors;
  if (const Json* d = pkg.Get("DepsErrors")) {
    for (const Json& e : d->items) {
      if (e.Get("Err")) deps_errors.push_back(e.Get("Err")->text);
    }
  }
  const Json* e = pkg.Get("Error");
  return residuals::NamesImportCollision(e && e->Get("Err") ? e->Get("Err")->text : "", deps_errors);
}

// Counts of agreement per field, and of each named difference.
struct Tally {
  int records = 0, unlisted = 0;
  std::map<std::string, int> equal, explained;
  std::vector<std::string> residual;

  void Differ(const std::string& pkg, const std::string& field, const Json* ours,
              const Json* theirs) {
    auto show = [](const Json* v) {
      if (v == nullptr) return std::string("(absent)");
      std::string s(v->raw);
      return s.size() > 600 ? s.substr(0, 600) + "..." : s;
    };
    residual.push_back(pkg + ": " + field + ": ours " + show(ours) + ", go list " + show(theirs));
  }
  void Add(const Tally& o) {
    records += o.records;
    unlisted += o.unlisted;
    for (const auto& [k, n] : o.equal) equal[k] += n;
    for (const auto& [k, n] : o.explained) explained[k] += n;
    residual.insert(residual.end(), o.residual.begin(), o.residual.end());
  }
};

class OracleFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    go_ = testutil::GoBinary();
    goroot_ = testutil::OracleGoroot();
    if (go_.empty() || goroot_.empty()) GTEST_SKIP() << "the Go toolchain is not installed";
    if (access((std::string(kGopath) + "/src").c_str(), R_OK) != 0) {
      GTEST_SKIP() << kGopath << " holds no Go libraries";
    }
    env_ = {{"GOROOT", goroot_}, {"GOPATH", kGopath}, {"HOME", tmp_.path()}, {"CGO_ENABLED", "1"}};
    load::SettingsSource source;
    source.getenv = [this](const std::string& name, std::string* value) {
      auto it = env_.find(name);
      if (it == env_.end()) return false;
      *value = it->second;
      return true;
    };
    source.getcwd = [this]() { return lumbra::Result<std::string>{tmp_.path(), nullptr}; };
    auto settings = load::ReadSettings(source);
    ASSERT_TRUE(settings.ok()) << settings.error->Message();
    run_ = std::make_unique<load::RunContext>(settings.value);
  }

  // go list -e -json of `args`, by import path.
  // Each list gets an empty build cache of its own.
  std::map<std::string, Object> GoList(const Strings& args) {
    testutil::RunOptions opts;
    const std::string cache = tmp_.Sub("c" + std::to_string(++lists_));
    opts.env = {{"GO111MODULE", "off"}, {"GOPATH", kGopath}, {"GOROOT", goroot_},
                {"HOME", tmp_.path()},  {"GOCACHE", cache},  {"GOFLAGS", testutil::OracleGoflags()},
                {"CGO_ENABLED", "1"},   {"PATH", testutil::OraclePath()}};
    opts.cwd = tmp_.path();
    Strings argv = {go_, "list", "-e", "-json"};
    // From release 21 a command with a default.pgo profile gets variants of
    // its dependencies built with it, which a listing of both shows in the
    // dependencies' own records; lumbra knows no profiles.
    if (testutil::OracleRelease() >= 21) argv.push_back("-pgo=off");
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::RunResult r = testutil::Run(argv, opts);
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    std::map<std::string, Object> out;
    for (Object& o : ReadObjects(r.out)) {
      const Json* path = o.value.Get("ImportPath");
      if (path != nullptr) out[path->text] = std::move(o);
    }
    return out;
  }

  // The class of a difference in field `f` between our line and the
  // toolchain's object (`pkg` our record, null for a path that cannot be
  // listed), or null when none explains it; classes of errors go to
  // `classes`, and the result is then "".
  const char* Explain(const std::string& f, const std::string& path, const Json& ours,
                      const Json& theirs, bool listed, std::set<std::string>* classes);

  // Lists `path` in `run`, writes its JSON line and compares it with the
  // toolchain's object.
  void ComparePath(const std::string& path, load::RunContext& run, const Json& theirs, Tally* t);
  // Compares our JSON line of `path` with the toolchain's object.
  void CompareLine(const std::string& path, const std::string& line, const Json& theirs, Tally* t);

  // The implicit runtime dependencies that `path` and its dependencies get
  // here beyond the toolchain's Deps, `all` being the toolchain's records.
  Set ImplicitRuntime(const std::string& path, const Strings& their_deps);

  testutil::TempDir tmp_;
  std::string go_, goroot_;
  std::map<std::string, Object> all_;
  int lists_ = 0;
  std::map<std::string, std::string> env_;
  std::unique_ptr<load::RunContext> run_;
  std::unique_ptr<load::RunContext> settings_run_;  // a run of one path
};

Set OracleFormatTest::ImplicitRuntime(const std::string& path, const Strings& their_deps) {
  auto closure_of = [&](const std::string& root) {
    Set s = {root};
    auto it = all_.find(root);
    if (it != all_.end()) {
      for (const std::string& d : TextsOf(it->second.value.Get("Deps"))) s.insert(d);
    }
    return s;
  };
  static const Set runtime_closure = closure_of("runtime");
  static const Set sys_closure = closure_of("runtime/internal/sys");
  auto implicit_of = [&](const std::string& q, Set* out) {
    residuals::ImplicitRuntimeDeps(run_->settings.release, q, runtime_closure, sys_closure, out);
  };
  Set added;
  implicit_of(path, &added);
  for (const std::string& d : their_deps) implicit_of(d, &added);
  Set out;
  const Set theirs(their_deps.begin(), their_deps.end());
  std::set_difference(added.begin(), added.end(), theirs.begin(), theirs.end(),
                      std::inserter(out, out.end()));
  return out;
}

// The error record of a JSON error object.
residuals::ErrorRecord RecordOf(const Json& e) {
  residuals::ErrorRecord r;
  r.ImportStack = TextsOf(e.Get("ImportStack"));
  if (const Json* pos = e.Get("Pos")) r.Pos = pos->text;
  if (const Json* err = e.Get("Err")) r.Err = err->text;
  return r;
}

const char* OracleFormatTest::Explain(const std::string& f, const std::string& path,
                                      const Json& ours, const Json& theirs,
                                      bool listed, std::set<std::string>* classes) {
  const Json* a = ours.Get(f);
  const Json* b = theirs.Get(f);
  if ((f == "Stale" || f == "StaleReason") &&
      residuals::StaleByTargets(run_->settings.release,
                                ours.Get("StaleReason") ? ours.Get("StaleReason")->text : "")) {
    return residuals::kStaleByTargets;
  }
  if (f == "Target" && a && b && residuals::ToolInBin(path, goroot_, a->text, b->text)) {
    return residuals::kToolInBin;
  }
  if (f == "IgnoredGoFiles") {
    Strings kept = TextsOf(a);
    kept.erase(std::remove_if(kept.begin(), kept.end(), residuals::HiddenName), kept.end());
    if (kept != TextsOf(a) && kept == TextsOf(b)) return residuals::kHiddenIgnored;
  }
  if (f == "Deps" && a) {
    const Strings deps = TextsOf(a), their_deps = TextsOf(b);
    const Set theirs_set(their_deps.begin(), their_deps.end());
    Set extra;
    for (const std::string& d : deps) {
      if (!theirs_set.count(d)) extra.insert(d);
    }
    if (Set(deps.begin(), deps.end()).size() == deps.size() &&
        std::includes(deps.begin(), deps.end(), their_deps.begin(), their_deps.end()) &&
        extra == ImplicitRuntime(path, their_deps)) {
      return residuals::kImplicitRuntime;
    }
  }
  if (f == "Doc" && listed && a && ours.Get("Dir")) {
    Strings named = TextsOf(ours.Get("GoFiles"));
    for (const std::string& n : TextsOf(ours.Get("CgoFiles"))) named.push_back(n);
    return residuals::DocDifference(a->text, b ? b->text : "",
                                    residuals::PackageCommentText(ours.Get("Dir")->text, named));
  }
  if (f == "Error" && a && b) {
    return residuals::ErrorRecordDifference(RecordOf(*a), RecordOf(*b), tmp_.path(), classes)
               ? ""
               : nullptr;
  }
  if (f == "DepsErrors" && a && b && a->items.size() == b->items.size()) {
    // Paired in order, or, when the toolchain orders them otherwise, by
    // message.
    std::vector<residuals::ErrorRecord> mine, its;
    for (const Json& e : a->items) mine.push_back(RecordOf(e));
    for (const Json& e : b->items) its.push_back(RecordOf(e));
    auto by_err = [](const residuals::ErrorRecord& x, const residuals::ErrorRecord& y) {
      return x.Err < y.Err;
    };
    bool same_order = true;
    for (size_t i = 0; i < mine.size(); ++i) same_order = same_order && mine[i].Err == its[i].Err;
    if (!same_order) {
      std::stable_sort(mine.begin(), mine.end(), by_err);
      std::stable_sort(its.begin(), its.end(), by_err);
      classes->insert(residuals::kDepsErrorsOrder);
    }
    for (size_t i = 0; i < mine.size(); ++i) {
      const bool same = mine[i].Err == its[i].Err && mine[i].Pos == its[i].Pos &&
                        mine[i].ImportStack == its[i].ImportStack;
      if (!same && !residuals::ErrorRecordDifference(mine[i], its[i], tmp_.path(), classes)) {
        return nullptr;
      }
    }
    return "";
  }
  if (f == "Incomplete" && !listed && b == nullptr) {
    const Json* err = theirs.Get("Error");
    if (err && err->Get("Err") && residuals::UnlistedIncomplete(err->Get("Err")->text)) {
      return residuals::kUnlistedIncomplete;
    }
  }
  return nullptr;
}

void OracleFormatTest::ComparePath(const std::string& path, load::RunContext& run,
                                   const Json& theirs, Tally* t) {
  std::string line;
  lumbra::Result<load::PackagePublic*> listed = util::ListPackage(run, path);
  if (listed.ok()) {
    util::AppendPackageJSON(&line, *listed.value);
  } else {
    util::AppendUnlistedJSON(&line, path, *listed.error);
  }
  CompareLine(path, line, theirs, t);
}

void OracleFormatTest::CompareLine(const std::string& path, const std::string& line,
                                   const Json& theirs, Tally* t) {
  testutil::JsonReader r(line);
  Json ours;
  if (!r.Next(&ours)) {
    t->residual.push_back(path + ": not one JSON object: " + line);
    return;
  }
  // A path that cannot be listed has these three members only.
  const bool listed = ours.members.size() != 3 || ours.members[0].key != "ImportPath" ||
                      ours.members[1].key != "Incomplete" || ours.members[2].key != "Error";
  ++(listed ? t->records : t->unlisted);
  // Our members in the toolchain's order (that of the members both have),
  // and no member it does not know.
  std::vector<std::string> order, known, shared, their_shared;
  for (const auto& m : ours.members) {
    order.push_back(m.key);
    if (theirs.Get(m.key) != nullptr) shared.push_back(m.key);
  }
  for (const char* f : kFields) {
    if (ours.Get(f) != nullptr) known.push_back(f);
  }
  for (const auto& m : theirs.members) {
    if (ours.Get(m.key) != nullptr) their_shared.push_back(m.key);
  }
  if (order != known || shared != their_shared) t->residual.push_back(path + ": member order");
  for (const char* f : kFields) {
    const Json* a = ours.Get(f);
    const Json* b = theirs.Get(f);
    if (!listed && a == nullptr) continue;  // the three members only
    if ((a == nullptr) == (b == nullptr) && (a == nullptr || a->raw == b->raw)) {
      ++t->equal[f];
      continue;
    }
    std::set<std::string> classes;
    if (const char* why = Explain(f, path, ours, theirs, listed, &classes)) {
      if (*why != 0) classes.insert(why);
      for (const std::string& c : classes) ++t->explained[c];
      continue;
    }
    t->Differ(path, f, a, b);
  }
}

TEST_F(OracleFormatTest, RecordsAsTheToolchainWritesThem) {
  // The package set: go list's "all" in GOROOT's standard library and the
  // libraries' tree.
  all_ = GoList({"all"});
  ASSERT_FALSE(all_.empty());
  Strings paths;
  for (const auto& [path, o] : all_) {
    const Json* standard = o.value.Get("Standard");
    const Json* dir = o.value.Get("Dir");
    bool lib = dir != nullptr && dir->text.starts_with(std::string(kGopath) + "/src/");
    if ((standard != nullptr && standard->boolean) || lib) paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  // The toolchain's records of those paths listed as arguments, in the
  // walk's order, as the reports list them.
  std::map<std::string, Object> want = GoList(paths);

  Tally t;
  for (const std::string& path : paths) {
    auto it = want.find(path);
    if (it == want.end()) {
      t.residual.push_back(path + ": not listed by go list");
      continue;
    }
    Tally one;
    ComparePath(path, *run_, it->second.value, &one);
    if (!one.residual.empty() && NamesCollision(it->second.value)) {
      // Which spelling of a case-insensitive import collision fails depends
      // on the order in which a run loads them: compare again, each side
      // listing the path alone.
      settings_run_ = std::make_unique<load::RunContext>(run_->settings);
      std::map<std::string, Object> alone = GoList({path});
      Tally again;
      if (alone.count(path)) ComparePath(path, *settings_run_, alone[path].value, &again);
      if (again.residual.empty()) {
        ++t.explained[residuals::kImportCollision];
        one = again;
      }
    }
    t.Add(one);
  }
  std::cout << "go1." << testutil::OracleRelease() << ": compared " << t.records << " records and " << t.unlisted << " unlistable paths\n";
  for (const char* f : kFields) std::cout << "  " << f << ": " << t.equal[f] << " equal\n";
  for (const auto& [why, n] : t.explained) std::cout << "  explained: " << why << ": " << n << "\n";
  std::cout << t.residual.size() << " residual\n";
  for (size_t i = 0; i < t.residual.size() && i < 400; ++i) ADD_FAILURE() << t.residual[i];
}

// The reports themselves: the lines that the built program prints with
// --format json for --imported (with and without --tests) and --provided,
// on projects of Debian's libraries (those installed), compared with the
// toolchain's objects for the same paths like the records above. After the
// walk a dependency's record is the one the walk's listings left, so the
// errors of its dependencies may carry the positions of the imports that
// reached them first.
TEST_F(OracleFormatTest, ReportLinesAsTheToolchainWritesThem) {
  all_ = GoList({"std"});
  const Strings projects = {"github.com/spf13/cobra", "gopkg.in/yaml.v3",
                            "golang.org/x/tools/go/packages", "github.com/docker/docker/daemon",
                            "github.com/containerd/stargz-snapshotter/service"};
  const std::vector<Strings> reports = {{"--imported", "--all-deps"},
                                        {"--imported", "--all-deps", "--tests"},
                                        {"--provided", "--show-main"}};
  Tally t;
  int runs = 0;
  for (const std::string& project : projects) {
    if (access((std::string(kGopath) + "/src/" + project).c_str(), R_OK) != 0) continue;
    for (const Strings& report : reports) {
      // Test data trees hold files that are not meant to parse.
      Strings argv = {testutil::LumbraBinary(), "--package-path", project, "--format", "json",
                      "-r", "/testdata(/|$)"};
      argv.insert(argv.end(), report.begin(), report.end());
      testutil::RunOptions opts;
      opts.env = env_;
      opts.env["PATH"] = "/usr/bin:/bin";
      opts.cwd = tmp_.path();
      testutil::RunResult r = testutil::Run(argv, opts);
      ASSERT_EQ(r.status, 0) << project << ": " << r.err;
      ++runs;
      // The path of each line, then the toolchain's objects of them all.
      std::vector<std::pair<std::string, std::string>> lines;
      Strings paths;
      size_t at = 0;
      while (at < r.out.size()) {
        size_t end = r.out.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "unterminated line";
        std::string line = r.out.substr(at, end - at);
        at = end + 1;
        testutil::JsonReader reader(line);
        Json v;
        ASSERT_TRUE(reader.Next(&v)) << line;
        ASSERT_NE(v.Get("ImportPath"), nullptr) << line;
        paths.push_back(v.Get("ImportPath")->text);
        lines.emplace_back(paths.back(), std::move(line));
      }
      EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end())) << project;
      if (paths.empty()) continue;
      std::map<std::string, Object> want = GoList(paths);
      for (const auto& [path, line] : lines) {
        auto it = want.find(path);
        if (it == want.end()) {
          t.residual.push_back(path + ": not listed by go list");
          continue;
        }
        CompareLine(path, line, it->second.value, &t);
      }
    }
  }
  if (runs == 0) GTEST_SKIP() << "none of the projects is installed";
  std::cout << "go1." << testutil::OracleRelease() << ": " << runs << " report runs, " << t.records
            << " record lines and " << t.unlisted << " lines of unlistable paths\n";
  for (const auto& [why, n] : t.explained) std::cout << "  explained: " << why << ": " << n << "\n";
  std::cout << t.residual.size() << " residual\n";
  for (size_t i = 0; i < t.residual.size() && i < 400; ++i) ADD_FAILURE() << t.residual[i];
}

}  // namespace
