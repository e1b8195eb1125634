/*
 * Runs the GOPATH lookup and the project walk on real directory trees in temporary directories,
 * with a table-driven lister in place of the Go package listing. A walk test writes files below
 * "src", passes the temporary directory as GOPATH and then checks which paths were listed, which
 * were stored and which files were gathered. The lister goes in through std::ref so that its call
 * log can be read afterwards, and it must outlive the collector's use of the records, which are
 * held by pointer.
 */
#include "pkg/util/collect.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace util {
namespace {

// Runs in `dir` for one test.
class ScopedCwd {
 public:
  // The working directory belongs to the whole process, so the old one is saved before the change.
  explicit ScopedCwd(const std::string& dir) {
    char buf[4096];
    old_ = getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  // The tests declare this object after their TempDir, so it is destroyed first and the process
  // has left the directory by the time the TempDir's destructor runs.
  ~ScopedCwd() { EXPECT_EQ(chdir(old_.c_str()), 0); }

 private:
  std::string old_;
};

TEST(Exists, ThreeOutcomes) {
  testutil::TempDir t;
  t.Write("file", "");
  t.Mkdir("dir");
  ASSERT_EQ(symlink("dir", t.Sub("todir").c_str()), 0);
  ASSERT_EQ(symlink("missing", t.Sub("dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", t.Sub("loop").c_str()), 0);
  // Only ENOENT counts as a plain no. Links are followed, so "dangling" is missing like its
  // target, while "file/x" (a file used as a directory) and "loop" (a link to itself) fail in
  // other ways and give yes with an error.
  struct Case {
    const char* rel;
    bool yes;
    bool error;
  } cases[] = {
      {"file", true, false},     {"dir", true, false},         {"todir", true, false},
      {"missing", false, false}, {"dangling", false, false},   {"file/x", true, true},
      {"loop", true, true},      {"missing/x", false, false},
  };
  for (const Case& c : cases) {
    // A new cache for each case keeps an earlier lookup from affecting a later one.
    lumbra::FsCache fs;
    lumbra::Result<bool> r = exists(fs, t.Sub(c.rel));
    EXPECT_EQ(r.value, c.yes) << c.rel;
    EXPECT_EQ(r.error != nullptr, c.error) << c.rel;
  }
}

TEST(FindPackageLocation, GopathRules) {
  testutil::TempDir t;
  const std::string a = t.Sub("a"), b = t.Sub("b"), f = t.Sub("f");
  t.Mkdir("a/src/ex/app");
  t.Mkdir("b/src/ex/app");
  t.Mkdir("b/src/ex/only");
  t.Write("b/src/ex/file", "");
  t.Write("f", "");  // an entry that is a file: src/... below it is "not a directory"
  t.Mkdir("cwd/src/ex/app");
  // An empty GOPATH entry joins to the relative path src/ex/app, which is found only because the
  // test runs inside cwd.
  ScopedCwd cwd(t.Sub("cwd"));
  // Entries are tried from left to right, so a wins over b when both hold ex/app. Below f the
  // lookup ends in an error rather than a plain no; that entry is passed over and b is still
  // tried. A failure message repeats the GOPATH value unchanged, including its trailing colons.
  struct Case {
    std::string gopath;
    std::string path;
    std::string abspath;  // "" when it fails
    std::string prefix;
    std::string error;
  } cases[] = {
      {"", "ex/app", "", "", "GOPATH not set"},
      {a + ":" + b, "ex/app", a + "/src/ex/app", a + "/src", ""},
      {a + ":" + b, "ex/only", b + "/src/ex/only", b + "/src", ""},
      {f + ":" + b, "ex/app", b + "/src/ex/app", b + "/src", ""},
      {b + "/", "ex//app/", b + "/src/ex/app", b + "/src", ""},
      {b, "ex/file", b + "/src/ex/file", b + "/src", ""},
      {":" + b, "ex/app", "src/ex/app", "src", ""},
      {b + "::", "ex/none", "", "", "Path ex/none not found on " + b + "::"},
      {f + ":" + a, "ex/only", "", "", "Path ex/only not found on " + f + ":" + a},
  };
  for (const Case& c : cases) {
    std::string label = c.gopath + " " + c.path;
    lumbra::FsCache fs;
    lumbra::Result<PackageLocation> r = findPackageLocation(fs, c.gopath, c.path);
    EXPECT_EQ(r.error ? r.error->Message() : "", c.error) << label;
    EXPECT_EQ(r.value.abspath, c.abspath) << label;
    EXPECT_EQ(r.value.pathPrefix, c.prefix) << label;
  }
}

// A listing error of `kind`.
lumbra::ErrorPtr PackageError(const std::string& text, load::PackageError::Kind kind) {
  // Made as the concrete load::PackageError because the walk finds the kind through a
  // dynamic_cast.
  auto e = std::make_shared<load::PackageError>();
  e->Err = text;
  e->kind = kind;
  return e;
}

// A listing stand-in: answers from a table by import path and records the
// order of the calls.
// A path with neither record nor error has no Go files.
struct FakeLister {
  // The collector keeps the addresses of these values; a std::map leaves them in place when
  // further records are added.
  std::map<std::string, load::PackagePublic> records;
  std::map<std::string, lumbra::ErrorPtr> errors;
  std::vector<std::string> calls;

  lumbra::Result<load::PackagePublic*> operator()(const std::string& path) {
    // Logged before the lookup, so failed listings appear in the call order too.
    calls.push_back(path);
    // An error takes precedence over a record for the same path.
    if (auto e = errors.find(path); e != errors.end()) return {nullptr, e->second};
    if (auto r = records.find(path); r != records.end()) return {&r->second, nullptr};
    return {nullptr, PackageError("no Go files in /somewhere/" + path, load::PackageError::Kind::kNoGoFiles)};
  }
};

load::PackagePublic WithGoFiles() {
  load::PackagePublic p;
  // One entry in GoFiles is enough for the walk to store the package.
  p.GoFiles = std::vector<std::string>{"a.go"};
  return p;
}

std::vector<std::string> Keys(const PackageInfoCollector& c) {
  std::vector<std::string> out;
  for (const auto& [k, v] : c.packageInfos) out.push_back(k);
  return out;
}

class CollectTest : public ::testing::Test {
 protected:
  std::string Src(const std::string& rel) const { return t_.Sub("src/" + rel); }

  // GoogleTest builds a new fixture object for each test, so no files carry over between tests.
  testutil::TempDir t_;
};

TEST_F(CollectTest, WalkListsPrunesAndStores) {
  for (const char* f : {"ex/app/a.go", "ex/app/.git/x.go", "ex/app/repo.git/x.go",
                        "ex/app/vendor/v/x.go", "ex/app/vendors/x.go", "ex/app/myvendor/x.go",
                        "ex/app/vendor_test/x.go", "ex/app/nogo/sub/x.go", "ex/app/tagged/x.go",
                        "ex/app/empty/x.go", "ex/app/cgo/x.go", "ex/app/ign/x.go",
                        "ex/app/ign/deep/x.go", "ex/app/tree/x.go", "ex/app/tree/deep/x.go"}) {
    t_.Write("src/" + std::string(f), "");
  }
  FakeLister lister;
  for (const char* p : {"ex/app", "ex/app/vendors", "ex/app/myvendor", "ex/app/vendor_test",
                        "ex/app/nogo/sub", "ex/app/ign/deep", "ex/app/tree/deep"}) {
    lister.records[p] = WithGoFiles();
  }
  // Cgo files alone make a package worth storing, whereas the present but empty GoFiles list below
  // does not.
  lister.records["ex/app/cgo"].CgoFiles = std::vector<std::string>{"c.go"};
  lister.records["ex/app/empty"].GoFiles = std::vector<std::string>{};
  lister.errors["ex/app/tagged"] =
      PackageError("build constraints exclude all Go files in /x/tagged", load::PackageError::Kind::kNoGoFiles);
  Ignore ig;
  // Dirs leaves out just the named directory, so ign/deep is still listed. Trees covers what lies
  // below as well, so tree/deep is not listed even though it has a record.
  ig.Dirs = {"ex/app/ign"};
  ig.Trees = {"ex/app/tree"};
  PackageInfoCollector c;
  c.ignore = &ig;
  lumbra::FsCache fs;
  ASSERT_EQ(CollectPackageInfosWith(c, fs, t_.path(), "ex//app/", std::ref(lister)), nullptr);
  // The .git, repo.git and vendor directories are pruned with their contents. The vendor test
  // looks for a path ending in "/vendor", slash included, so myvendor, vendors and vendor_test are
  // walked as usual.
  EXPECT_EQ(lister.calls,
            (std::vector<std::string>{"ex/app", "ex/app/cgo", "ex/app/empty", "ex/app/ign/deep",
                                      "ex/app/myvendor", "ex/app/nogo", "ex/app/nogo/sub",
                                      "ex/app/tagged", "ex/app/vendor_test", "ex/app/vendors"}));
  EXPECT_EQ(Keys(c), (std::vector<std::string>{"ex/app", "ex/app/cgo", "ex/app/ign/deep",
                                               "ex/app/myvendor", "ex/app/nogo/sub",
                                               "ex/app/vendor_test", "ex/app/vendors"}));
  // The stored pointer is the one the lister returned, not a copy of the record.
  EXPECT_EQ(c.packageInfos["ex/app"], &lister.records["ex/app"]);
  // The package path is kept as the caller spelled it, while the map keys come from the cleaned
  // walk paths.
  EXPECT_EQ(c.packagePath, "ex//app/");
  ASSERT_NE(c.otherResources, nullptr);
}

// What passes a directory over is the error's kind, not its text: a text
// that reads like a missing Go file but is of another kind still ends it.
TEST_F(CollectTest, OtherListingErrorsEndTheWalk) {
  const std::string texts[] = {"found packages a (a.go) and b (b.go) in /x",
                               "import \"ex/y\": no Go files in /x/y"};
  for (const std::string& text : texts) {
    // Both a PackageError of kind kOther and an error of another type must stop the walk.
    for (bool package_error : {false, true}) {
      SCOPED_TRACE(text + (package_error ? " (package error)" : " (other)"));
      t_.Write("src/ex/app/a/x.go", "");
      t_.Write("src/ex/app/b/x.go", "");
      FakeLister lister;
      lister.records["ex/app"] = WithGoFiles();
      lister.errors["ex/app/a"] = package_error
                                      ? PackageError(text, load::PackageError::Kind::kOther)
                                      : lumbra::MakeError(text);
      PackageInfoCollector c;
      lumbra::FsCache fs;
      lumbra::ErrorPtr err = CollectPackageInfosWith(c, fs, t_.path(), "ex/app", std::ref(lister));
      ASSERT_NE(err, nullptr);
      EXPECT_EQ(err->Message(), text);
      // ex/app/b is absent because the walk ended at its sibling a.
      EXPECT_EQ(lister.calls, (std::vector<std::string>{"ex/app", "ex/app/a"}));
      EXPECT_EQ(Keys(c), (std::vector<std::string>{"ex/app"}));  // partial contents stay
      // packagePath is assigned only after the walk has succeeded.
      EXPECT_EQ(c.packagePath, "");
    }
  }
}

TEST_F(CollectTest, GathersByExtensionOverTheWholeWalkedPath) {
  for (const char* f : {"ex/app/README.md", "ex/app/B.md", "ex/app/a-b.md", "ex/app/a/z.md",
                        "ex/app/api.proto", "ex/app/t.tmpl", "ex/app/.git/skip.md",
                        "ex/app/vendor/skip.md", "ex/app/ign/kept.md"}) {
    t_.Write("src/" + std::string(f), "");
  }
  // The link is gathered under its own name, as a file separate from its target.
  ASSERT_EQ(symlink("README.md", Src("ex/app/link.md").c_str()), 0);
  FakeLister lister;
  Ignore ig;
  // An ignored tree is not listed, but the walk still enters it, so ign/kept.md is gathered. The
  // files below .git and vendor are not, since those directories are skipped outright.
  ig.Trees = {"ex/app/ign"};
  PackageInfoCollector c;
  c.ignore = &ig;
  // Each entry is a plain suffix test on the whole path, and each match adds the path again. The
  // repeated ".md" therefore puts B.md into MDFiles twice, "md" sends it to Other as well, and
  // "app/api.proto" matches across a slash.
  c.extensions = {".md", "md", ".proto", ".tmpl", ".md", "app/api.proto"};
  lumbra::FsCache fs;
  ASSERT_EQ(CollectPackageInfosWith(c, fs, t_.path(), "ex/app", std::ref(lister)), nullptr);
  // Names are ordered within each directory, so a/z.md comes before a-b.md, although "-" sorts
  // before "/" when whole paths are compared.
  const std::string r = Src("ex/app/");
  // Walk order: B.md, a/z.md, a-b.md, api.proto, ign/kept.md, link.md, README sorts first.
  EXPECT_EQ(c.otherResources->MDFiles,
            (std::vector<std::string>{r + "B.md", r + "B.md", r + "README.md", r + "README.md",
                                      r + "a/z.md", r + "a/z.md", r + "a-b.md", r + "a-b.md",
                                      r + "ign/kept.md", r + "ign/kept.md", r + "link.md",
                                      r + "link.md"}));
  EXPECT_EQ(c.otherResources->ProtoFiles, (std::vector<std::string>{r + "api.proto"}));
  EXPECT_EQ(c.otherResources->Other,
            (std::vector<std::string>{r + "B.md", r + "README.md", r + "a/z.md", r + "a-b.md",
                                      r + "api.proto", r + "ign/kept.md", r + "link.md",
                                      r + "t.tmpl"}));
}

TEST_F(CollectTest, EmptyExtensionTakesEveryNonDirectory) {
  t_.Write("src/ex/app/sub/f", "");
  t_.Write("src/ex/app/g", "");
  // A link to a directory is gathered like a file and not entered, so sub/f appears once and there
  // is no ln/f.
  ASSERT_EQ(symlink("sub", Src("ex/app/ln").c_str()), 0);
  FakeLister lister;
  PackageInfoCollector c;
  c.extensions = {""};
  lumbra::FsCache fs;
  ASSERT_EQ(CollectPackageInfosWith(c, fs, t_.path(), "ex/app", std::ref(lister)), nullptr);
  const std::string r = Src("ex/app/");
  EXPECT_EQ(c.otherResources->Other, (std::vector<std::string>{r + "g", r + "ln", r + "sub/f"}));
}

TEST_F(CollectTest, RootSpecialCases) {
  t_.Write("src/ex/repo.git/x.go", "");
  t_.Write("src/ex/a/vendor/x.go", "");
  t_.Write("src/ex/file", "");
  t_.Write("outside/y.go", "");
  // The pruning rules apply to the root of the walk too, so a project named repo.git or vendor
  // succeeds with nothing listed. The lookup runs before the check for leaving "src": "ex/../../x"
  // names nothing that exists and is reported as not found, while "/../outside" is found and then
  // refused. "ex/file" passes the lookup and fails in the walk, which appends a slash.
  struct Case {
    std::string path;
    std::string error;  // "" for success with nothing listed
  } cases[] = {
      {"ex/repo.git", ""},
      {"ex/a/vendor", ""},
      {"ex/file", "lstat " + Src("ex/file/") + ": not a directory"},
      {"ex/missing", "Path ex/missing not found on " + t_.path()},
      {"..", "invalid package path ..: not below the src directory of a workspace"},
      {"ex/../../x", "Path ex/../../x not found on " + t_.path()},
      {"/../outside", "invalid package path /../outside: not below the src directory of a workspace"},
  };
  for (const Case& c : cases) {
    FakeLister lister;
    PackageInfoCollector col;
    lumbra::FsCache fs;
    lumbra::ErrorPtr err = CollectPackageInfosWith(col, fs, t_.path(), c.path, std::ref(lister));
    EXPECT_EQ(err ? err->Message() : "", c.error) << c.path;
    EXPECT_TRUE(lister.calls.empty()) << c.path;
    EXPECT_TRUE(col.packageInfos.empty()) << c.path;
    EXPECT_EQ(col.packagePath, c.error.empty() ? c.path : "") << c.path;
  }
}

TEST_F(CollectTest, DotWalksTheWholeSrcDirectoryWithoutListingIt) {
  t_.Write("src/a/x.go", "");
  t_.Write("src/b/c/y.go", "");
  FakeLister lister;
  lister.records["a"] = WithGoFiles();
  lister.records["b/c"] = WithGoFiles();
  PackageInfoCollector col;
  lumbra::FsCache fs;
  EXPECT_EQ(CollectPackageInfosWith(col, fs, t_.path(), ".", std::ref(lister)), nullptr);
  // "b" is listed but not stored, as it has no record; the walk still goes on to b/c below it.
  EXPECT_EQ(lister.calls, (std::vector<std::string>{"a", "b", "b/c"}));
  EXPECT_EQ(Keys(col), (std::vector<std::string>{"a", "b/c"}));
  EXPECT_EQ(col.packagePath, ".");
}

TEST(CollectPackageInfos, RelativeGopathEntryGivesRelativePaths) {
  testutil::TempDir t;
  t.Write("src/ex/app/sub/x.md", "");
  ScopedCwd cwd(t.path());
  FakeLister lister;
  lister.records["ex/app/sub"] = WithGoFiles();
  PackageInfoCollector c;
  c.extensions = {".md"};
  lumbra::FsCache fs;
  // The first GOPATH entry is empty, so the prefix is the relative "src". Cutting its three
  // characters and the slash from src/ex/app/sub leaves the key ex/app/sub, while gathered files
  // keep their full relative path.
  ASSERT_EQ(CollectPackageInfosWith(c, fs, ":/nonexistent", "ex/app", std::ref(lister)), nullptr);
  EXPECT_EQ(Keys(c), (std::vector<std::string>{"ex/app/sub"}));
  EXPECT_EQ(c.otherResources->MDFiles, (std::vector<std::string>{"src/ex/app/sub/x.md"}));
}

}  // namespace
}  // namespace util
