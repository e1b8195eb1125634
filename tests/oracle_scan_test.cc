// The directory scan against the Go toolchain: for every package of GOROOT
// (standard library and commands) and of Debian's Go libraries, the fields
// that come from the package directory itself must be those that `go list`
// reports, with cgo enabled and disabled. Where the toolchain at hand follows
// newer rules than the loader we build, the difference is named, counted and
// checked to be exactly that difference.
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pkg/golang/quote.h"
#include "pkg/base/fscache.h"
#include "pkg/util/internal/load/dirscan.h"
#include "pkg/util/internal/load/modpath.h"
#include "pkg/util/internal/load/settings.h"
#include "tests/testutil/json_reader.h"
#include "tests/testutil/residuals.h"
#include "tests/testutil/testutil.h"

namespace {

// Set once during static initialization and used for both sides of the comparison, as GOPATH for
// go list and as the tree list in Settings, so the two look at the same libraries.
const char* const kGopath = testutil::OracleGopath();

using testutil::Json;
using testutil::JsonReader;

// The comparisons below are only as good as this reader, so it is tested on its own: several
// values in one stream, escapes, nesting, the end of input and malformed input.
TEST(JsonReaderTest, ReadsGoListOutput) {
  JsonReader r("{\"A\": \"x\\\"\\u00e9\\ud83d\\ude00\\n\", \"B\": [\"1\", \"2\"], \"C\": true,"
               " \"D\": {\"E\": 3}, \"F\": null}\n{}\n");
  Json v;
  ASSERT_TRUE(r.Next(&v)) << r.error();
  EXPECT_EQ(v.Get("A")->text, "x\"\xc3\xa9\xf0\x9f\x98\x80\n");
  EXPECT_EQ(v.Get("B")->items.size(), 2u);
  EXPECT_TRUE(v.Get("C")->boolean);
  EXPECT_EQ(v.Get("D")->Get("E")->text, "3");
  ASSERT_TRUE(r.Next(&v));
  // Next returns false both at the end of the input and on malformed input. Only error() tells
  // them apart, which is why the loops below check it once they are done.
  EXPECT_FALSE(r.Next(&v));
  EXPECT_TRUE(r.error().empty());
  JsonReader bad("{\"A\": [1, }");
  EXPECT_FALSE(bad.Next(&v));
  EXPECT_FALSE(bad.error().empty());
  // Each value keeps its text; the compact form drops blanks outside strings.
  const std::string compact = testutil::CompactJson("{\n\t\"A\": [\n\t\t\"x y\\\" \\\\\"\n\t],\t\"B\": {} }");
  // The blank inside the string stays while the ones around it go. The escaped quote must not end
  // the string, and the escaped backslash before the last quote must not keep it open.
  EXPECT_EQ(compact, R"({"A":["x y\" \\"],"B":{}})");
  JsonReader raw(compact);
  ASSERT_TRUE(raw.Next(&v));
  // raw keeps the escapes as they stand in the input, while text holds the decoded string.
  EXPECT_EQ(v.Get("A")->raw, R"(["x y\" \\"])");
  EXPECT_EQ(v.Get("A")->items[0].text, "x y\" \\");
  EXPECT_EQ(v.Get("B")->raw, "{}");
}

// --- The comparison ---

using load::StringList;

// A list as go list gives it: absent when the key is missing.
StringList ListOf(const Json& pkg, const char* key) {
  const Json* v = pkg.Get(key);
  // Absent and empty stay distinct, since Show prints "absent" for one and "[]" for the other and
  // the comparison works on those texts.
  if (v == nullptr) return std::nullopt;
  std::vector<std::string> out;
  for (const Json& item : v->items) out.push_back(item.text);
  return out;
}

std::string TextOf(const Json& pkg, const char* key) {
  // A key that is not there reads as an empty string. Nothing is lost by this, because go list
  // leaves such keys out when the text is empty.
  const Json* v = pkg.Get(key);
  return v ? v->text : "";
}

std::string Show(const StringList& l) {
  if (!l) return "absent";
  std::string s = "[";
  for (size_t i = 0; i < l->size(); ++i) s += (i ? " " : "") + (*l)[i];
  return s + "]";
}

// Import lists as written: go list gives them vendor-resolved (sorted by the
// resolved path); its ImportMap maps them back.
StringList AsWritten(const Json& pkg, const char* key) {
  // Turns ImportMap around, from resolved path to written path, and replaces each entry of the
  // list through it. A path the map does not know goes through the vendor rule below, and one in
  // neither form stays as it is.
  StringList l = ListOf(pkg, key);
  if (!l) return l;
  std::map<std::string, std::string> back;
  if (const Json* m = pkg.Get("ImportMap")) {
    for (const auto& [written, resolved] : m->members) back[resolved.text] = written;
  }
  for (std::string& p : *l) {
    auto it = back.find(p);
    if (it != back.end()) {
      p = it->second;
      continue;
    }
    // Test imports are resolved but not always in ImportMap.
    size_t v = p.rfind("/vendor/");
    // The last "/vendor/" counts, since it is the innermost vendor directory:
    // "a/vendor/b/vendor/c" becomes "c". The branch after it handles "vendor/x/y", the form
    // GOROOT's own vendored packages have, which has no slash in front. 8 and 7 are the lengths of
    // the two markers.
    if (v != std::string::npos) p = p.substr(v + 8);
    else if (p.starts_with("vendor/")) p = p.substr(7);
  }
  // The list came in the order of the resolved paths, which mapping back can upset: "a/vendor/z"
  // sorts before "b", but "z" after it.
  std::sort(l->begin(), l->end());
  l->erase(std::unique(l->begin(), l->end()), l->end());
  return l;
}

StringList SortedUnique(StringList l) {
  // An absent list stays absent rather than turning into an empty one, because Show tells the two
  // apart.
  if (!l) return l;
  std::sort(l->begin(), l->end());
  l->erase(std::unique(l->begin(), l->end()), l->end());
  return l;
}

// A package's test import lists as written, resolved as a listing resolves
// them (vendor directories, then major-version paths), sorted without
// repeats: go list gives them so, and its ImportMap leaves them out.
StringList Resolved(load::ModuleImports* modules, const load::VendorParent& parent, StringList l) {
  if (!l) return l;
  // Resolution has to come before the sort, as a vendored path sorts by its new prefix, and two
  // written paths that resolve to the same package must fall together into one.
  for (std::string& p : *l) p = load::ResolveImportPath(modules, parent, p);
  return SortedUnique(std::move(l));
}

// Filters a copy, so callers can compare the result with the list they passed in to learn whether
// something was dropped.
StringList Without(StringList l, bool (*drop)(const std::string&)) {
  if (!l) return l;
  l->erase(std::remove_if(l->begin(), l->end(), drop), l->end());
  // go list omits an empty list, so one whose last name was dropped must become absent to compare
  // equal.
  if (l->empty()) return std::nullopt;
  return l;
}

// Tallies of one comparison run.
struct Tally {
  // Counts the packages whose fields were compared; those for which go list reports an error are
  // tallied under explained instead.
  int packages = 0;
  // fields is always equal plus the size of diffs: Compare adds to one of the two, and an
  // explained Doc difference counts as equal.
  int fields = 0;
  int equal = 0;
  std::map<std::string, int> explained;  // class -> packages it touched
  std::vector<std::string> diffs;
  std::vector<std::string> notes;  // explained differences worth showing
};

// Records a difference instead of failing at once, so that one run over hundreds of packages
// gathers them all and the test can report a total and a sample.
void Compare(Tally* t, const std::string& pkg, const std::string& field, const std::string& ours,
             const std::string& theirs) {
  ++t->fields;
  if (ours == theirs) {
    ++t->equal;
  } else {
    // Only the printed text is cut; the comparison above used the full strings. Two values that
    // differ after byte 300 therefore look alike in the report.
    auto cut = [](const std::string& v) { return v.size() > 300 ? v.substr(0, 300) + "..." : v; };
    t->diffs.push_back(pkg + " " + field + ": ours " + golang::Quote(cut(ours)) + ", go list " +
                       golang::Quote(cut(theirs)));
  }
}

// The platform a comparison runs for.
struct Platform {
  // Names as GOOS and GOARCH take them; they go unchanged both into the environment of go list and
  // into Settings.
  std::string goos, goarch;
  bool cgo;
};

// Runs go list over every package of GOROOT and of kGopath and compares.
Tally RunComparison(const std::string& go, const std::string& goroot, const Platform& pf) {
  lumbra::FsCache fs;
  const bool cgo = pf.cgo;
  Tally t;
  testutil::TempDir home;
  testutil::RunOptions opt;
  // The variables below steer the go command; the rest of the environment, such as PATH, is passed
  // on.
  opt.clear_env = false;
  opt.env = {{"GO111MODULE", "off"}, {"GOPATH", kGopath},     {"GOROOT", goroot},
             {"GOFLAGS", testutil::OracleGoflags()},        {"GOOS", pf.goos},       {"GOARCH", pf.goarch},
             {"CGO_ENABLED", cgo ? "1" : "0"}, {"HOME", home.path()},
             {"GOCACHE", home.Sub("cache")}};
  // In GOPATH mode "all" covers the standard library, the commands and the packages of the GOPATH
  // trees. With -e, broken packages come as records with an Error instead of ending the run.
  testutil::RunResult r = testutil::Run({go, "list", "-e", "-json", "all"}, opt);
  EXPECT_EQ(r.status, 0) << r.err;
  // ASSERT macros need a function returning void, hence the check by hand. The empty tally then
  // also fails the caller's minimum of packages.
  if (r.status != 0) return t;

  load::Settings s;
  s.goroot = goroot;
  s.gopath = {kGopath};
  s.goos = pf.goos;
  s.goarch = pf.goarch;
  s.cgo_enabled = cgo;
  s.cwd = "/";
  // The release, and the toolchain's default experiments and feature tags
  // for the platform.
  lumbra::ErrorPtr err = load::ReadTreeSettings(load::SettingsSource{}, &s);
  EXPECT_FALSE(err) << err->Message();

  // Built once the settings are complete, and shared by all packages of this run to resolve their
  // test imports.
  load::ModuleImports modules(s, fs);
  JsonReader reader(r.out);
  Json pkg;
  while (reader.Next(&pkg)) {
    const std::string path = TextOf(pkg, "ImportPath");
    const std::string dir = TextOf(pkg, "Dir");
    // Taken from pkg before the swap below empties it. The root and directory tell the resolver
    // which vendor directories and go.mod files lie above this package.
    const load::VendorParent parent{TextOf(pkg, "Root"), dir, path, false};
    Json next;
    // Despite its name, next holds the current package from here on. The swap leaves pkg empty, so
    // the reader fills a fresh value and no key of this package can show up in the following one.
    std::swap(next, pkg);
    if (next.Get("Error") != nullptr) {
      ++t.explained["go list reports an error (not compared)"];
      continue;
    }
    ++t.packages;
    load::ScanOptions so;
    so.import_path = path;
    so.check_import_comment = true;
    // The directory comes from go list's own record, so this compares the scan alone and not the
    // search for packages.
    load::DirScan scan = load::ScanDir(s, fs, dir, so);
    const load::PackagePublic& p = scan.pkg;
    // Packages with an error were passed over above, so the scan must succeed here, and a message
    // of ours is a difference.
    Compare(&t, path, "error", scan.error ? scan.error->Message() : "", "");

    StringList ignored = p.IgnoredGoFiles;
    // The package is tallied only if the filter really dropped a name. Here our list is the one
    // filtered, since the toolchain at hand leaves these names out of its own.
    if (Without(ignored, residuals::HiddenName) != ignored) ++t.explained[residuals::kHiddenIgnored];
    ignored = Without(ignored, residuals::HiddenName);
    StringList ffiles = ListOf(next, "FFiles");
    // The other way round from IgnoredGoFiles: the names to drop are in go list's FFiles, and ours
    // is compared as it is.
    if (Without(ffiles, residuals::ForFile) != ffiles) ++t.explained[residuals::kForFiles];

    const std::pair<const char*, const StringList*> lists[] = {
        {"GoFiles", &p.GoFiles},         {"CgoFiles", &p.CgoFiles},
        {"CFiles", &p.CFiles},           {"CXXFiles", &p.CXXFiles},
        {"MFiles", &p.MFiles},           {"HFiles", &p.HFiles},
        {"SFiles", &p.SFiles},           {"SwigFiles", &p.SwigFiles},
        {"SwigCXXFiles", &p.SwigCXXFiles}, {"SysoFiles", &p.SysoFiles},
        {"TestGoFiles", &p.TestGoFiles}, {"XTestGoFiles", &p.XTestGoFiles},
    };
    for (const auto& [key, ours] : lists) {
      Compare(&t, path, key, Show(*ours), Show(ListOf(next, key)));
    }
    Compare(&t, path, "IgnoredGoFiles", Show(ignored),
            Show(ListOf(next, "IgnoredGoFiles")));
    Compare(&t, path, "FFiles", Show(p.FFiles), Show(Without(ffiles, residuals::ForFile)));
    const std::pair<const char*, const StringList*> flags[] = {
        {"CgoCFLAGS", &p.CgoCFLAGS},     {"CgoCPPFLAGS", &p.CgoCPPFLAGS},
        {"CgoCXXFLAGS", &p.CgoCXXFLAGS}, {"CgoFFLAGS", &p.CgoFFLAGS},
        {"CgoLDFLAGS", &p.CgoLDFLAGS},   {"CgoPkgConfig", &p.CgoPkgConfig},
    };
    // The flag lists are not sorted on either side, as the order of compiler and linker flags has
    // meaning.
    for (const auto& [key, ours] : flags) Compare(&t, path, key, Show(*ours), Show(ListOf(next, key)));
    Compare(&t, path, "Name", p.Name, TextOf(next, "Name"));
    Compare(&t, path, "ImportComment", p.ImportComment, TextOf(next, "ImportComment"));
    Compare(&t, path, "BinaryOnly", p.BinaryOnly ? "true" : "false",
            next.Get("BinaryOnly") && next.Get("BinaryOnly")->boolean ? "true" : "false");

    // Doc: the package comment of the first file that has one, test files
    // included here; go list reads non-test files only, and its newer
    // doc-comment rules can end the first sentence sooner.
    const std::string go_doc = TextOf(next, "Doc");
    // Holds only non-test files, because go list takes its Doc from those. The residual check
    // needs their comment text to tell an expected difference from a real one.
    std::vector<std::string> named;
    for (const StringList* l : {&p.GoFiles, &p.CgoFiles}) {
      if (*l) named.insert(named.end(), (*l)->begin(), (*l)->end());
    }
    // why stays null in two cases: the texts are equal, or they differ for no known reason. Both
    // go to Compare, which counts the first as equal and records the second.
    const char* why = p.Doc == go_doc ? nullptr
        : residuals::DocDifference(p.Doc, go_doc, residuals::PackageCommentText(dir, named));
    if (why != nullptr) {
      ++t.explained[why];
      // The std::string makes this a comparison of the texts; two char pointers would compare as
      // addresses.
      if (why == std::string(residuals::kDocNewerSyntax)) t.notes.push_back(path + ": " + go_doc);
      // Counted as an equal field so that the totals still add up; the tally under explained keeps
      // the difference visible.
      ++t.fields, ++t.equal;
    } else {
      Compare(&t, path, "Doc", p.Doc, go_doc);
    }

    StringList go_imports = AsWritten(next, "Imports");
    // The scan gives an empty Imports list where go list omits the key, so the absent one is made
    // empty before both are shown.
    if (!go_imports) go_imports = std::vector<std::string>{};
    Compare(&t, path, "Imports", Show(p.Imports), Show(go_imports));
    // Imports are compared as written, by mapping go list's side back. Test imports are not
    // reliably in ImportMap, so ours are resolved forward instead and compared with go list's
    // resolved paths.
    Compare(&t, path, "TestImports", Show(Resolved(&modules, parent, p.TestImports)),
            Show(SortedUnique(ListOf(next, "TestImports"))));
    Compare(&t, path, "XTestImports", Show(Resolved(&modules, parent, p.XTestImports)),
            Show(SortedUnique(ListOf(next, "XTestImports"))));
  }
  // Output cut off in the middle ends the loop just as its proper end does; without this check the
  // remaining packages would go uncompared unnoticed.
  EXPECT_TRUE(reader.error().empty()) << reader.error();
  return t;
}

TEST(OracleScanTest, DirectoryFieldsAgreeWithGoList) {
  const std::string go = testutil::GoBinary();
  if (go.empty()) GTEST_SKIP() << "go is not installed";
  const std::string goroot = testutil::OracleGoroot();
  if (goroot.empty()) GTEST_SKIP() << "no GOROOT from go env";

  // go list only reads files, so foreign platforms need no cross compiler. They bring in the file
  // name suffixes and build constraints that linux/amd64 leaves out.
  const Platform platforms[] = {
      {"linux", "amd64", true}, {"linux", "amd64", false}, {"windows", "386", false},
      {"darwin", "arm64", false}, {"freebsd", "arm", false}};
  for (const Platform& pf : platforms) {
    Tally t = RunComparison(go, goroot, pf);
    std::cout << pf.goos << "/" << pf.goarch << ", cgo " << (pf.cgo ? "enabled" : "disabled")
              << ": " << t.packages
              << " packages compared, " << t.equal << " of " << t.fields << " fields equal\n";
    for (const auto& [what, n] : t.explained) std::cout << "  explained: " << what << ": " << n << "\n";
    for (const std::string& note : t.notes) std::cout << "    " << note << "\n";
    // A run that listed next to nothing would have no differences either, so a minimum of packages
    // is required.
    EXPECT_GT(t.packages, 300);
    EXPECT_TRUE(t.diffs.empty()) << t.diffs.size() << " differences";
    // Prints a sample only; one wrong rule can make hundreds of packages differ in the same way.
    for (size_t i = 0; i < t.diffs.size() && i < 40; ++i) std::cout << "  DIFF " << t.diffs[i] << "\n";
  }
}

using Fixture = std::map<std::string, std::string>;

// Writes each fixture as package fN of a fresh GOPATH, lists them all with
// go list, and compares each with the scan of its directory: the imports,
// cgo flags and Go files when go list finds no error, else the error.
void CompareFixtures(const std::string& go, const std::string& goroot,
                     const std::vector<Fixture>& fixtures) {
  // The cache is first used after all fixtures are written, so it cannot hold a stale view of
  // them.
  lumbra::FsCache fs;
  testutil::TempDir gopath;
  for (size_t i = 0; i < fixtures.size(); ++i) {
    for (const auto& [name, text] : fixtures[i]) {
      // The index in the directory name is also the way back: the label below reads 17 out of
      // "f17" to print that fixture's sources with a failure.
      gopath.Write("src/f" + std::to_string(i) + "/" + name, text);
    }
  }
  testutil::RunOptions opt;
  opt.clear_env = false;
  opt.cwd = gopath.path();
  opt.env = {{"GO111MODULE", "off"}, {"GOPATH", gopath.path()}, {"GOROOT", goroot},
             {"GOFLAGS", testutil::OracleGoflags()},        {"CGO_ENABLED", "1"},      {"HOME", gopath.path()},
             {"GOCACHE", gopath.Sub("cache")}};
  // By import path: a pattern would pass over the packages without Go files.
  std::vector<std::string> argv = {go, "list", "-e", "-json"};
  for (size_t i = 0; i < fixtures.size(); ++i) argv.push_back("f" + std::to_string(i));
  testutil::RunResult r = testutil::Run(argv, opt);
  ASSERT_EQ(r.status, 0) << r.err;

  load::Settings s;
  // Platform and cgo keep their defaults here, while go list runs for the host with CGO_ENABLED=1.
  // The defaults of Settings have to agree with that for the comparison to hold.
  s.goroot = goroot;
  s.gopath = {gopath.path()};
  s.cwd = gopath.path();
  s.release = load::GorootRelease(goroot);
  JsonReader reader(r.out);
  Json pkg;
  size_t seen = 0;
  while (reader.Next(&pkg)) {
    ++seen;
    const std::string path = TextOf(pkg, "ImportPath");
    load::ScanOptions so;
    so.import_path = path;
    so.check_import_comment = true;
    load::DirScan scan = load::ScanDir(s, fs, TextOf(pkg, "Dir"), so);
    // The checks the loader makes after a scan that succeeded.
    lumbra::ErrorPtr check = scan.error;
    // The first error wins and later checks are not made, because go list reports a single error
    // for a package. For a directory with both a case collision and stray C files, the collision
    // is the one compared.
    if (!check) check = load::CaseCollision(scan.pkg);
    if (!check) check = load::CFilesWithoutCgo(scan.pkg);
    std::string ours = check ? check->Message() : "";
    const std::string label = path + " " + testing::PrintToString(fixtures[std::stoul(path.substr(1))]);
    const Json* err = pkg.Get("Error");
    if (err == nullptr) {
      EXPECT_EQ(ours, "") << label;
      StringList imports = AsWritten(pkg, "Imports");
      // As above, the scan gives an empty Imports list where go list has none. AsWritten is enough
      // for the test imports here, since the fixtures have neither vendor directories nor go.mod
      // files.
      EXPECT_EQ(Show(scan.pkg.Imports), Show(imports ? imports : std::vector<std::string>{}))
          << label;
      EXPECT_EQ(Show(scan.pkg.TestImports), Show(AsWritten(pkg, "TestImports"))) << label;
      EXPECT_EQ(Show(scan.pkg.XTestImports), Show(AsWritten(pkg, "XTestImports"))) << label;
      const std::pair<const char*, const StringList*> lists[] = {
          {"GoFiles", &scan.pkg.GoFiles},         {"CgoFiles", &scan.pkg.CgoFiles},
          {"TestGoFiles", &scan.pkg.TestGoFiles}, {"XTestGoFiles", &scan.pkg.XTestGoFiles},
          {"CFiles", &scan.pkg.CFiles},           {"HFiles", &scan.pkg.HFiles},
          {"SFiles", &scan.pkg.SFiles},           {"SysoFiles", &scan.pkg.SysoFiles},
          {"CgoCFLAGS", &scan.pkg.CgoCFLAGS},
      };
      for (const auto& [key, ours_list] : lists) {
        EXPECT_EQ(Show(*ours_list), Show(ListOf(pkg, key))) << key << " " << label;
      }
      EXPECT_EQ(Show(Without(scan.pkg.IgnoredGoFiles, residuals::HiddenName)),
                Show(ListOf(pkg, "IgnoredGoFiles")))
          << label;
      EXPECT_EQ(scan.pkg.Name, TextOf(pkg, "Name")) << label;
      EXPECT_EQ(scan.pkg.ImportComment, TextOf(pkg, "ImportComment")) << label;
      // go list writes this key only when it is true, so its presence is the value.
      EXPECT_EQ(scan.pkg.BinaryOnly, pkg.Get("BinaryOnly") != nullptr) << label;
      continue;
    }
    const std::string go_pos = TextOf(*err, "Pos"), go_err = TextOf(*err, "Err");
    if (go_pos.empty()) {
      // Without a position the whole message must match.
      EXPECT_EQ(ours, go_err) << label;
    } else {
      // With a position P and a text E our message must begin with "\nP: E". Only the beginning is
      // compared, as further errors may follow on lines of their own.
      EXPECT_TRUE(ours.starts_with("\n" + go_pos + ": " + go_err))
          << label << ": ours " << testing::PrintToString(ours) << ", go list " << go_pos << ": "
          << go_err;
    }
  }
  EXPECT_TRUE(reader.error().empty()) << reader.error();
  // Each fixture was named on the command line and must come back as one record, broken or not; a
  // lost record would otherwise leave its fixture unchecked.
  EXPECT_EQ(seen, fixtures.size());
}

// Small packages whose heads are cut short, malformed, or in error: the
// imports and errors the scan finds must be those go list finds. go list
// gives a syntax error's position apart from its first message; here the
// message carries every error, each on a line of its own after the position.
TEST(OracleScanTest, HeadsAndErrorsAgreeWithGoList) {
  const std::string go = testutil::GoBinary();
  if (go.empty()) GTEST_SKIP() << "go is not installed";
  const std::string goroot = testutil::OracleGoroot();
  if (goroot.empty()) GTEST_SKIP() << "no GOROOT from go env";

  using namespace std::string_literals;
  // The s suffix on literals with \x00 keeps the NUL byte and what follows, where a plain literal
  // would end at it. Pairs such as a.go and A.go need a temporary directory on a case-sensitive
  // file system to be two files.
  const std::vector<Fixture> fixtures = {
      {{"a.go", "package p\nimport \"fmt\" \"os\"\n"}},
      {{"a.go", "package p\nimport \"fmt\" x\nfunc f() {}\n"}},
      {{"a.go", "package p; import \"fmt\"; import \"os\"\nfunc f(\n"}},
      {{"a.go", "package p\n/x\nimport \"a\"\n"}},
      {{"a.go", "package p\n\f import \"a\" \"b\"\n"}},
      {{"a.go", "package p\n\v import \"a\" \"b\"\n"}},
      {{"a.go", "package p\n/* x */ import \"a\" \"b\"\n"}},
      {{"a.go", "package p\nimport `a\nb`\nfunc f() {}\n"}},
      {{"a.go", "package p\nimport (\n\t. \"a\"\n\t_ \"b\"\n\tc \"c\"\n)\nvar x = 1\n"}},
      {{"a.go", "package\n"}},
      {{"a.go", ""}},
      {{"a.go", "package p\nimport (\n\"a\"\n\"b\" \"c\"\n)\n"}},
      {{"a.go", "package p\nimport \"a\\x\"\n"}},
      {{"a.go", "package p\nimport \"\"\n"}},
      {{"a.go", "package p\nimport \"a\"\n\x00"s}},
      {{"a.go", "package p\nimport \"a\"\nvar x = 1\n\x00"s}},
      {{"a.go", "package p\nimport \"a\"\nimport \"b\"\nint x\n\x00"s}},
      {{"a.go", "// hi\x00\npackage p\n"s}},
      {{"a.go", "package p // import \"x/y\"\n"}, {"b.go", "package p /* import \"x/z\" */\n"}},
      {{"a.go", "package p // import x\n"}},
      {{"a.go", "package p // import\n"}},
      {{"a.go", "// Doc.\n\npackage p // import x\n"}},
      {{"a.go", "package p //\v import\xc2\xa0\"q\"\f\n"}},
      {{"a.go", "package p\n/\\\x00x\n"s}},
      {{"a.c", "\xef\xbb\xbf// +build ignore\n\nint x;\n"}, {"b.go", "package p\n"}},
      {{"a.go", "package p\n"}, {"A.go", "package p\n"}},
      {{"a.go", "package p\n"}, {"x.h", ""}, {"X.H", ""}},
      {{"\xc3\xa9.go", "package p\n"}, {"\xc3\x89_test.go", "package p\n"}},
      {{"k.go", "package p\n"}, {"\xe2\x84\xaa.s", ""}},
      {{"a.go", "package p\n"}, {"b_windows.go", "package p\n"}, {"B_windows.go", "package p\n"}},
      {{"a.go", "\xef\xbb\xbfpackage p // import \"bom\"\n"}},
      {{"a.go", "package p\n"}, {"b.go", "package q\n"}},
      {{"a.go", "package p\n"}, {"b_test.go", "package p_test\nimport \"p\"\n"}},
      {{"a.go", "package p\n"}, {"a_test.go", "package p\nimport \"C\"\n"}},
      {{"a.go", "package documentation\n"}},
      {{"a.go", "package p\n"}, {"b.go", "//go:build (linux\n\npackage p\n"}},
      {{"a.go", "//go:build linux\n// +build ignore\n\npackage p\nimport \"os\"\n"}},
      {{"a.go", "package p\n"}, {"c.c", "/x\n"}},
      {{"a.go", "package p\n\n// #cgo CFLAGS: -DA\nimport ( /* x */ _ \"C\" ; )\n"}},
      {{"a.go", "package p\n// #cgo CFLAGS -x\nimport \"C\"\n"}},
  };
  CompareFixtures(go, goroot, fixtures);
}

// Random heads from the pieces that matter to where a head ends: keywords,
// names, literals, blanks, comments, stray bytes. With a fixed seed, so that
// a failure can be replayed.
TEST(OracleScanTest, RandomHeadsAgreeWithGoList) {
  const std::string go = testutil::GoBinary();
  if (go.empty()) GTEST_SKIP() << "go is not installed";
  const std::string goroot = testutil::OracleGoroot();
  if (goroot.empty()) GTEST_SKIP() << "no GOROOT from go env";
  using namespace std::string_literals;
  // "import" stands twice to be drawn more often. Unclosed quotes, lone slashes and NUL bytes are
  // there to end a head in unexpected places.
  const std::vector<std::string> pieces = {
      "import", "import", "import ", "(", ")", "\"a\"", "\"b/c\"", "`d`", "\"e\\\"\"", ";", "\n",
      " ", "\t", "\f", "\v", "//c\n", "/*c*/", "/*\n*/", "/", "x", "_ ", ". ", "f ", "var x int\n",
      "func f() {}\n", "\"", "`", "\\", "\x00"s, "i", "\xef\xbb\xbf", "\xc3\xa9", "\r", "package ",
      " // import \"q\"", " /* import `q` */", "// +build ignore\n\n", "//go:build !linux\n\n",
      "import \"C\"", "\n// #cgo CFLAGS: -DX\n", "//\x00\n"s, "\"\n\"", "\n\n"};
  // The standard fixes the numbers mt19937 gives for a seed. Taking them with % rather than
  // through a distribution, whose results differ between libraries, yields the same fixtures
  // everywhere. A changed list or an added draw changes the fixtures that follow.
  std::mt19937 rng(20261222);
  std::vector<Fixture> fixtures;
  for (int i = 0; i < 400; ++i) {
    // One source in 8 has no package clause up front, 7 in 32 have a random piece before it, and
    // the other 21 in 32 start with it. No newline follows "package p", so the next piece can run
    // into the name: "x" makes it "package px".
    std::string src = rng() % 8 == 0 ? "" : rng() % 4 == 0 ? pieces[rng() % pieces.size()] + "package p" : "package p";
    int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) src += pieces[rng() % pieces.size()];
    fixtures.push_back({{"a.go", src}});
  }
  CompareFixtures(go, goroot, fixtures);
}

// A listing of one named Go file: its record comes from that file alone,
// whatever its build constraints say.
TEST(OracleScanTest, NamedFilesAgreeWithGoList) {
  lumbra::FsCache fs;
  const std::string go = testutil::GoBinary();
  if (go.empty()) GTEST_SKIP() << "go is not installed";
  const std::string goroot = testutil::OracleGoroot();
  if (goroot.empty()) GTEST_SKIP() << "no GOROOT from go env";
  testutil::TempDir tmp;
  // Names and constraints that a directory scan would pass over or sort apart: a hidden file,
  // package documentation, a cgo file, an ignored one and an external test.
  tmp.Write("w/_x.go", "package p\n");
  tmp.Write("w/doc.go", "package documentation\n");
  tmp.Write("w/cg.go", "package p\n\n// #cgo CFLAGS: -DX\nimport \"C\"\nimport \"os\"\n");
  tmp.Write("w/ign.go", "// +build ignore\n\npackage main\n\nimport \"fmt\"\n");
  tmp.Write("w/x_test.go", "package p_test\n\nimport \"testing\"\n");
  const std::string src = goroot + "/src/";
  const std::vector<std::string> files = {
      src + "os/exec_posix.go",   src + "os/dir_windows.go", src + "os/os_test.go",
      src + "os/export_test.go",  src + "net/cgo_unix.go",   src + "runtime/cgo/callbacks.go",
      src + "go/build/gc.go",     tmp.Sub("w/_x.go"),        tmp.Sub("w/doc.go"),
      tmp.Sub("w/cg.go"),         tmp.Sub("w/ign.go"),       tmp.Sub("w/x_test.go"),
  };
  // Both settings matter because of the files that import "C": whether they land in CgoFiles or
  // are ignored depends on cgo.
  for (bool cgo : {true, false}) {
    load::Settings s;
    s.goroot = goroot;
    s.cgo_enabled = cgo;
    s.cwd = tmp.path();
    s.release = load::GorootRelease(goroot);
    for (const std::string& file : files) {
      testutil::RunOptions opt;
      opt.clear_env = false;
      opt.cwd = tmp.path();
      opt.env = {{"GO111MODULE", "off"}, {"GOPATH", tmp.Sub("gopath")}, {"GOROOT", goroot},
                 {"GOFLAGS", testutil::OracleGoflags()}, {"CGO_ENABLED", cgo ? "1" : "0"}, {"HOME", tmp.path()},
                 {"GOCACHE", tmp.Sub("cache")}};
      // A file argument makes go list build one package from that file, so there is a single
      // record and one Next is enough.
      testutil::RunResult r = testutil::Run({go, "list", "-e", "-json", file}, opt);
      ASSERT_EQ(r.status, 0) << r.err;
      JsonReader reader(r.out);
      Json pkg;
      ASSERT_TRUE(reader.Next(&pkg)) << reader.error();
      load::ScanOptions named;
      // The scan gets the directory and the bare file name separately. The paths are absolute, so
      // rfind finds a slash: ".../os/os_test.go" gives ".../os" and "os_test.go".
      named.named_files = true;
      named.files = {file.substr(file.rfind('/') + 1)};
      load::DirScan scan = load::ScanDir(s, fs, file.substr(0, file.rfind('/')), named);
      const std::string label = file + (cgo ? " (cgo)" : " (no cgo)");
      std::string ours = scan.error ? scan.error->Message() : "";
      const Json* err = pkg.Get("Error");
      // Only the text of go list's error is compared, not its position. Without an error on that
      // side ours must be empty too.
      EXPECT_EQ(ours, err ? TextOf(*err, "Err") : "") << label;
      // After an error that both sides report, the file lists are not compared.
      if (err != nullptr) continue;
      const std::pair<const char*, const StringList*> lists[] = {
          {"GoFiles", &scan.pkg.GoFiles},         {"CgoFiles", &scan.pkg.CgoFiles},
          {"TestGoFiles", &scan.pkg.TestGoFiles}, {"XTestGoFiles", &scan.pkg.XTestGoFiles},
          {"CgoCFLAGS", &scan.pkg.CgoCFLAGS},
      };
      for (const auto& [key, l] : lists) {
        EXPECT_EQ(Show(*l), Show(ListOf(pkg, key))) << key << " " << label;
      }
      EXPECT_EQ(Show(Without(scan.pkg.IgnoredGoFiles, residuals::HiddenName)), Show(ListOf(pkg, "IgnoredGoFiles")))
          << label;
      EXPECT_EQ(scan.pkg.Name, TextOf(pkg, "Name")) << label;
      // Without cgo go 1.19 leaves the ignored cgo file's imports out.
      if (cgo || scan.import_pos.count("C") == 0) {
        StringList imports = AsWritten(pkg, "Imports");
        EXPECT_EQ(Show(scan.pkg.Imports), Show(imports ? imports : std::vector<std::string>{}))
            << label;
      }
      EXPECT_EQ(Show(scan.pkg.TestImports), Show(AsWritten(pkg, "TestImports"))) << label;
      EXPECT_EQ(Show(scan.pkg.XTestImports), Show(AsWritten(pkg, "XTestImports"))) << label;
    }
  }
}

// Random directories of a few files each: names that are hidden, tagged
// by platform or test files, sources of several kinds, and heads that
// disagree in package name, import comment, constraints and cgo use.
TEST(OracleScanTest, RandomDirectoriesAgreeWithGoList) {
  const std::string go = testutil::GoBinary();
  if (go.empty()) GTEST_SKIP() << "go is not installed";
  const std::string goroot = testutil::OracleGoroot();
  if (goroot.empty()) GTEST_SKIP() << "no GOROOT from go env";
  const std::vector<std::string> names = {
      "a.go", "b.go", "c_test.go", "d_test.go", "_e.go", ".f.go", "g_windows.go", "h_linux.go",
      "i_amd64_test.go", "j.c", "k.h", "l.s", "m.S", "n.syso", "o.txt", "doc.go", "p_arm.s"};
  // Heads are drawn independently of names, so a C file can get Go text and a test file a non-test
  // package. The import comment "f0" is right only for the first fixture; in the others it names a
  // wrong path, as "other" does.
  const std::vector<std::string> heads = {
      "package p\n", "package p_test\n", "package q\n", "package documentation\n",
      "// Package p is a doc.\npackage p\n", "// +build ignore\n\npackage p\n",
      "//go:build linux\n\npackage p\n", "//go:build !cgo\n\npackage p\n",
      "package p // import \"f0\"\n", "package p // import \"other\"\n",
      "package p // import bad\n", "package p\n\nimport \"os\"\n",
      "package p_test\n\nimport (\n\t\"fmt\"\n\t\"os\"\n)\n",
      "package p\n\n// #cgo CFLAGS: -DX -I${SRCDIR}\nimport \"C\"\n",
      "//go:binary-only-package\n\npackage p\n", "package p\nimport \"C\"\nimport \"strings\"\n",
      "// +build !linux\n\nint x;\n", "int x;\n", "/x\n"};
  std::mt19937 rng(1222);
  std::vector<Fixture> fixtures;
  for (int i = 0; i < 400; ++i) {
    Fixture f;
    int n = 1 + static_cast<int>(rng() % 4);
    // The right side of an assignment is evaluated first since C++17, so the head is drawn before
    // the name and the sequence is the same with each compiler. A name drawn twice keeps its last
    // head, so a directory can have fewer than n files, but at least one.
    for (int k = 0; k < n; ++k) f[names[rng() % names.size()]] = heads[rng() % heads.size()];
    fixtures.push_back(f);
  }
  CompareFixtures(go, goroot, fixtures);
}

}  // namespace
