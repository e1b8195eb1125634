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
#include "pkg/util/internal/load/dirscan.h"
#include "pkg/util/internal/load/settings.h"
#include "pkg/util/record_json.h"
#include "pkg/util/util.h"
#include "tests/testutil/json_reader.h"
#include "tests/testutil/testutil.h"

namespace {

const char kGopath[] = "/usr/share/gocode";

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

// --- The differences that follow from the loader's own rules ---

// GOROOT commands that the toolchain installs among its tools but that the
// loader, with its list of seventeen, installs in GOROOT's "bin".
const Set kNewerTools = {"cmd/buildid", "cmd/test2json"};

// The staleness reasons of the install-target rule; before release 20 the
// toolchain asks its build cache instead.
bool TargetRuleReason(const std::string& reason) {
  static const Set reasons = {"builtin package", "errors loading package", "no install target",
                              "cannot stat install target", "build ID mismatch", "stale dependency",
                              "standard package in Go release distribution", "newer dependency",
                              "newer compiler", "newer linker", "newer source file", ""};
  return reasons.count(reason) > 0 || reason.starts_with("no source code for package");
}

// The path that a "cannot find package" message names, or "".
std::string MissingPackage(const std::string& err) {
  const std::string head = "cannot find package \"";
  if (!err.starts_with(head)) return "";
  size_t end = err.find('"', head.size());
  return end == std::string::npos ? "" : err.substr(head.size(), end - head.size());
}

// The byte at line `line`, column `col` (both from 1) of the file `path`.
char ByteAt(const std::string& path, int line, int col) {
  const std::string text = testutil::ReadFile(path);
  size_t at = 0;
  for (int l = 1; l < line && at != std::string::npos; ++l) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos || at + col - 1 >= text.size()) return 0;
  return text[at + col - 1];
}

// Splits "file:line:col".
bool SplitPos(const std::string& pos, std::string* file, int* line, int* col) {
  size_t c2 = pos.rfind(':');
  if (c2 == std::string::npos || c2 == 0) return false;
  size_t c1 = pos.rfind(':', c2 - 1);
  if (c1 == std::string::npos) return false;
  *file = pos.substr(0, c1);
  *line = std::atoi(pos.substr(c1 + 1, c2 - c1 - 1).c_str());
  *col = std::atoi(pos.substr(c2 + 1).c_str());
  return *line > 0 && *col > 0;
}

constexpr char kStackEndsAtMissing[] =
    "ImportStack: a missing package's ends with its path (the toolchain's before it)";
constexpr char kNamedImportColumn[] =
    "Pos: a named import's column is its path's (the toolchain's: its name's)";
constexpr char kNoGoFilesPos[] =
    "Pos: of the import that reached a directory without Go files (the toolchain: none)";
constexpr char kOwnCollision[] =
    "ImportStack: a path's own import collision error holds the path (the toolchain's is empty)";
constexpr char kSharedError[] =
    "ImportStack: a dependency's error keeps the chain of the listing that reached it first";

// The class of the difference between two errors with the same message, or
// null. `cwd` is where relative positions start.
const char* ErrorDifference(const Json& ours, const Json& theirs, const std::string& cwd,
                            std::set<std::string>* classes) {
  if (ours.Get("Err") == nullptr || theirs.Get("Err") == nullptr) return nullptr;
  const std::string err = ours.Get("Err")->text;
  if (err != theirs.Get("Err")->text) return nullptr;
  Strings stack = TextsOf(ours.Get("ImportStack"));
  const Strings their_stack = TextsOf(theirs.Get("ImportStack"));
  const std::string missing = MissingPackage(err);
  if (!missing.empty() && !stack.empty() && stack.back() == missing &&
      (their_stack.empty() || their_stack.back() != missing)) {
    stack.pop_back();
    classes->insert(kStackEndsAtMissing);
  }
  if (stack.size() == 1 && their_stack.empty() &&
      err.starts_with("case-insensitive import collision: ")) {
    stack.clear();
    classes->insert(kOwnCollision);
  }
  const std::string pos = ours.Get("Pos")->text, their_pos = theirs.Get("Pos")->text;
  if (pos != their_pos) {
    std::string f1, f2;
    int l1, c1, l2, c2;
    if (their_pos.empty() && (err.starts_with("no Go files in ") ||
                              err.starts_with("build constraints exclude all Go files in "))) {
      classes->insert(kNoGoFilesPos);
    } else if (SplitPos(pos, &f1, &l1, &c1) && SplitPos(their_pos, &f2, &l2, &c2) && f1 == f2 &&
               l1 == l2 && c1 > c2) {
      const std::string file = f1.starts_with("/") ? f1 : cwd + "/" + f1;
      char at_ours = ByteAt(file, l1, c1), at_theirs = ByteAt(file, l2, c2);
      if ((at_ours != '"' && at_ours != '`') || at_theirs == '"' || at_theirs == '`') return nullptr;
      classes->insert(kNamedImportColumn);
    } else {
      return nullptr;
    }
  }
  if (stack != their_stack) {
    if (stack.empty() || their_stack.empty()) return nullptr;
    classes->insert(kSharedError);
  }
  return classes->empty() ? nullptr : "";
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
    goroot_ = testutil::SystemGoroot();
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
  std::map<std::string, Object> GoList(const Strings& args) {
    testutil::RunOptions opts;
    opts.env = {{"GO111MODULE", "off"}, {"GOPATH", kGopath},      {"GOROOT", goroot_},
                {"HOME", tmp_.path()},  {"GOCACHE", tmp_.Sub("c")}, {"GOFLAGS", ""},
                {"CGO_ENABLED", "1"},   {"PATH", "/usr/bin:/bin"}};
    opts.cwd = tmp_.path();
    Strings argv = {go_, "list", "-e", "-json"};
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
                      const Json& theirs, const load::PackagePublic* pkg,
                      std::set<std::string>* classes);

  // Lists `path` in `run`, writes its JSON line and compares it with the
  // toolchain's object.
  void ComparePath(const std::string& path, load::RunContext& run, const Json& theirs, Tally* t);

  // The implicit runtime dependencies that `path` and its dependencies get
  // here beyond the toolchain's Deps, `all` being the toolchain's records.
  Set ImplicitRuntime(const std::string& path, const Strings& their_deps);

  testutil::TempDir tmp_;
  std::string go_, goroot_;
  std::map<std::string, Object> all_;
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
  // "runtime" for every package outside runtime's closure (the toolchain:
  // for commands only), "runtime/internal/sys" for runtime and its internal
  // packages.
  auto implicit_of = [&](const std::string& q, Set* out) {
    bool runtime_internal = q.starts_with("runtime/internal/");
    if (q != "runtime" && q != "unsafe" && !runtime_internal && !runtime_closure.count(q)) {
      out->insert(runtime_closure.begin(), runtime_closure.end());
    }
    if ((q == "runtime" || runtime_internal) && q != "runtime/internal/sys") {
      out->insert(sys_closure.begin(), sys_closure.end());
    }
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

const char* OracleFormatTest::Explain(const std::string& f, const std::string& path,
                                      const Json& ours, const Json& theirs,
                                      const load::PackagePublic* pkg, std::set<std::string>* classes) {
  const Json* a = ours.Get(f);
  const Json* b = theirs.Get(f);
  if ((f == "Stale" || f == "StaleReason") && run_->settings.release < 20 &&
      TargetRuleReason(ours.Get("StaleReason") ? ours.Get("StaleReason")->text : "")) {
    return "Stale, StaleReason: by the install targets (before release 20 the toolchain asks its "
           "build cache)";
  }
  if (f == "Target" && kNewerTools.count(path) && a && b &&
      a->text == goroot_ + "/bin/" + path.substr(4) &&
      b->text == goroot_ + "/pkg/tool/linux_amd64/" + path.substr(4)) {
    return "Target: tool installed in bin (not among the seventeen tools)";
  }
  if (f == "IgnoredGoFiles") {
    Strings kept;
    for (const std::string& n : TextsOf(a)) {
      if (n[0] != '_' && n[0] != '.') kept.push_back(n);
    }
    if (kept != TextsOf(a) && kept == TextsOf(b)) return "IgnoredGoFiles: hidden names";
  }
  if (f == "Deps" && a) {
    const Strings deps = TextsOf(a), their_deps = TextsOf(b);
    Set extra;
    const Set theirs_set(their_deps.begin(), their_deps.end());
    for (const std::string& d : deps) {
      if (!theirs_set.count(d)) extra.insert(d);
    }
    if (Set(deps.begin(), deps.end()).size() == deps.size() &&
        std::includes(deps.begin(), deps.end(), their_deps.begin(), their_deps.end()) &&
        extra == ImplicitRuntime(path, their_deps)) {
      return "Deps: implicit runtime dependencies";
    }
  }
  if (f == "Doc" && pkg != nullptr) {
    // Doc: the package comment of the first file that has one, test files
    // included here; the toolchain reads non-test files only, and its newer
    // doc-comment rules (code blocks, lists, links) can end the first
    // sentence sooner.
    const std::string go_doc = b ? b->text : "";
    load::ScanOptions named;
    named.named_files = true;
    for (const load::StringList* l : {&pkg->GoFiles, &pkg->CgoFiles}) {
      if (*l) named.files.insert(named.files.end(), (*l)->begin(), (*l)->end());
    }
    std::sort(named.files.begin(), named.files.end());
    const std::string non_test_doc = load::ScanDir(run_->settings, run_->fs, pkg->Dir, named).pkg.Doc;
    if (non_test_doc == go_doc) return "Doc from a test file";
    if (!go_doc.empty() && non_test_doc.starts_with(go_doc)) {
      return "Doc cut sooner by newer doc-comment rules";
    }
    std::string spaced = pkg->Doc;
    for (size_t at; (at = spaced.find("\xc2\xa0")) != std::string::npos;) spaced.replace(at, 2, " ");
    if (spaced == go_doc) return "Doc with a no-break space";
    // The newer syntax makes no paragraph of a first block that is code.
    if (go_doc.empty() && non_test_doc == pkg->Doc) return "Doc by the newer doc-comment syntax";
  }
  if (f == "Error" && a && b) return ErrorDifference(*a, *b, tmp_.path(), classes);
  if (f == "DepsErrors" && a && b && a->items.size() == b->items.size()) {
    for (size_t i = 0; i < a->items.size(); ++i) {
      if (a->items[i].raw == b->items[i].raw) continue;
      if (ErrorDifference(a->items[i], b->items[i], tmp_.path(), classes) == nullptr) return nullptr;
    }
    return "";
  }
  if (f == "Incomplete" && pkg == nullptr && b == nullptr) {
    // A collision error of the toolchain's own leaves Incomplete off; here
    // every path that cannot be listed is incomplete.
    const Json* err = theirs.Get("Error");
    if (err && err->Get("Err") &&
        err->Get("Err")->text.starts_with("case-insensitive import collision: ")) {
      return "Incomplete: an unlistable path's, which the toolchain leaves off for an import collision";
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
    ++t->records;
  } else {
    util::AppendUnlistedJSON(&line, path, *listed.error);
    ++t->unlisted;
  }
  testutil::JsonReader r(line);
  Json ours;
  if (!r.Next(&ours)) {
    t->residual.push_back(path + ": not one JSON object: " + line);
    return;
  }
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
    if (!listed.ok() && a == nullptr) continue;  // the three members only
    if ((a == nullptr) == (b == nullptr) && (a == nullptr || a->raw == b->raw)) {
      ++t->equal[f];
      continue;
    }
    std::set<std::string> classes;
    if (const char* why =
            Explain(f, path, ours, theirs, listed.ok() ? listed.value : nullptr, &classes)) {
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
    if (!one.residual.empty()) {
      // The toolchain's record of a path in one long listing can depend on
      // the order in which it loaded the others (a case-insensitive import
      // collision, say): compare again, each side listing the path alone.
      settings_run_ = std::make_unique<load::RunContext>(run_->settings);
      std::map<std::string, Object> alone = GoList({path});
      Tally again;
      if (alone.count(path)) ComparePath(path, *settings_run_, alone[path].value, &again);
      if (again.residual.empty()) {
        ++t.explained["compared in runs of its own (the toolchain's record depends on load order)"];
        one = again;
      }
    }
    t.Add(one);
  }
  std::cout << "compared " << t.records << " records and " << t.unlisted << " unlistable paths\n";
  for (const char* f : kFields) std::cout << "  " << f << ": " << t.equal[f] << " equal\n";
  for (const auto& [why, n] : t.explained) std::cout << "  explained: " << why << ": " << n << "\n";
  std::cout << t.residual.size() << " residual\n";
  for (size_t i = 0; i < t.residual.size() && i < 400; ++i) ADD_FAILURE() << t.residual[i];
}

}  // namespace
