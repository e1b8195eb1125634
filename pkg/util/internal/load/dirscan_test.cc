/*
 * Checks the directory scan against small package folders written to disk, and the two later
 * checks against records filled by hand. A scanning test usually gives file names and contents to
 * PackageDir, runs Scan with a new file-system cache, and compares the lists through Show and the
 * error through ErrorOf. The test of unreadable entries calls ScanDir itself, because it needs
 * links, FIFOs and a socket. Tables hold the variants of a rule, with DIR standing for the
 * temporary path that is known only at run time. The expectations take linux as the target
 * platform.
 */
#include "pkg/util/internal/load/dirscan.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "gtest/gtest.h"
#include "tests/testutil/testutil.h"

namespace load {
namespace {

using namespace std::string_literals;
using Files = std::map<std::string, std::string>;
using List = std::vector<std::string>;

// No target platform is set, so the defaults of Settings apply. Release 9 lies below 17, where
// go:build lines start to count, so a test sees only +build lines at work unless it passes a
// higher release.
Settings TestSettings(bool cgo = true, int release = 9) {
  Settings s;
  s.goroot = "/nonexistent/goroot";
  s.cgo_enabled = cgo;
  s.release = release;
  s.cwd = "/";
  return s;
}

// A package directory written from `files` in a fresh temporary folder.
class PackageDir {
 public:
  // The folder is made before any file is written, so an empty `files` still leaves a directory to
  // scan. Without that, the "no Go files" case would fail on opening the directory instead.
  explicit PackageDir(const Files& files) {
    tmp_.Mkdir("p");
    for (const auto& [name, text] : files) tmp_.Write("p/" + name, text);
  }
  std::string dir() const { return tmp_.Sub("p"); }
  std::string Sub(const std::string& rel) const { return tmp_.Sub("p/" + rel); }

 private:
  testutil::TempDir tmp_;
};

// The cache lives for one call only, so a second scan of the same folder reads the disk again.
// NamedFilesDisregardConstraints relies on this when it adds a FIFO between two scans.
DirScan Scan(const PackageDir& d, const Settings& s = TestSettings(),
             const ScanOptions& opt = {}) {
  lumbra::FsCache fs;
  return ScanDir(s, fs, d.dir(), opt);
}

// A null error becomes "", so comparing with "" is how the tests state that a scan succeeded.
std::string ErrorOf(const DirScan& r) { return r.error ? r.error->Message() : ""; }

// Keeps an absent list apart from an empty one: no value gives "absent", an empty list gives "{}",
// and one name gives `{ "a.go" }`. Comparing these strings therefore also checks whether the field
// was set at all.
std::string Show(const StringList& l) { return l ? testing::PrintToString(*l) : "absent"; }

// Shared by the tests with and without cgo, so the two sets of expectations differ only by that
// switch. The ELF literal is split after \x7f because the E would otherwise be read as another hex
// digit. The file under sub/ must show up nowhere, since a scan covers one directory only.
const Files kMixed = {
    {"a.go", "// Package p does things. More text.\npackage p\n\nimport (\n\t\"os\"\n\tf \"fmt\"\n)\n"},
    {"b_test.go", "package p\n\nimport \"strings\"\nimport \"os\"\n"},
    {"c_test.go", "// The tests.\npackage p_test\n\nimport (\n\t\"p\"\n\t\"testing\"\n)\n"},
    {"_d.go", "package other\n"},
    {".e.go", "package other\n"},
    {"f_windows.go", "package p\nimport \"syscall\"\n"},
    {"g.go", "// +build ignore\n\npackage main\nimport \"x\"\n"},
    {"doc.go", "// Not the doc.\npackage documentation\n"},
    {"h.go",
     "package p\n\n// #cgo CFLAGS: -I${SRCDIR}/inc -DX\n// #cgo windows LDFLAGS: -lw\n"
     "// #cgo pkg-config: png\nimport \"C\"\nimport \"unsafe\"\n"},
    {"x.c", "int x;\n"},
    {"xx.c", "// +build ignore\n\nint y;\n"},
    {"y.cc", ""},
    {"y.cpp", ""},
    {"z.h", ""},
    {"z.hpp", ""},
    {"w.s", ""},
    {"v.S", ""},
    {"u.syso", "\x7f""ELF"},
    {"t.swig", ""},
    {"t.swigcxx", ""},
    {"q.f", ""},
    {"q.f90", ""},
    {"m.m", ""},
    {"README", ""},
    {"sub/k.go", "package sub\n"},
};

TEST(ScanTest, ClassifiesFilesWithCgo) {
  PackageDir d(kMixed);
  DirScan r = Scan(d);
  const PackagePublic& p = r.pkg;
  EXPECT_EQ(ErrorOf(r), "");
  EXPECT_EQ(p.Dir, d.dir());
  EXPECT_EQ(p.Name, "p");
  // The doc is cut after its first sentence. It comes from a.go; the comment in c_test.go is later
  // in name order, and doc.go is excluded because its package is named documentation.
  EXPECT_EQ(p.Doc, "Package p does things.");
  EXPECT_EQ(Show(p.GoFiles), Show(List{"a.go"}));
  EXPECT_EQ(Show(p.CgoFiles), Show(List{"h.go"}));
  // Four different reasons end in this one list: a leading dot or underscore, the package name
  // documentation, the _windows suffix and the +build line. The order is by byte value, so '.'
  // comes before '_' and both come before the letters.
  EXPECT_EQ(Show(p.IgnoredGoFiles), Show(List{".e.go", "_d.go", "doc.go", "f_windows.go", "g.go"}));
  // The +build line works in C files too: xx.c is dropped here, while the Go files excluded by a
  // constraint are recorded as ignored.
  EXPECT_EQ(Show(p.CFiles), Show(List{"x.c"}));
  EXPECT_EQ(Show(p.CXXFiles), Show(List{"y.cc", "y.cpp"}));
  EXPECT_EQ(Show(p.MFiles), Show(List{"m.m"}));
  EXPECT_EQ(Show(p.HFiles), Show(List{"z.h", "z.hpp"}));
  EXPECT_EQ(Show(p.FFiles), Show(List{"q.f", "q.f90"}));
  EXPECT_EQ(Show(p.SFiles), Show(List{"v.S", "w.s"}));
  EXPECT_EQ(Show(p.SwigFiles), Show(List{"t.swig"}));
  EXPECT_EQ(Show(p.SwigCXXFiles), Show(List{"t.swigcxx"}));
  EXPECT_EQ(Show(p.SysoFiles), Show(List{"u.syso"}));
  EXPECT_EQ(Show(p.TestGoFiles), Show(List{"b_test.go"}));
  EXPECT_EQ(Show(p.XTestGoFiles), Show(List{"c_test.go"}));
  // Neither "syscall" from f_windows.go nor "x" from g.go appears, because those excluded files
  // add no imports. The renamed import of fmt is listed by its path.
  EXPECT_EQ(Show(p.Imports), Show(List{"C", "fmt", "os", "unsafe"}));
  EXPECT_EQ(Show(p.TestImports), Show(List{"os", "strings"}));
  EXPECT_EQ(Show(p.XTestImports), Show(List{"p", "testing"}));
  // ${SRCDIR} is replaced by the scanned directory, so the expected flag has to be built from the
  // temporary path.
  EXPECT_EQ(Show(p.CgoCFLAGS), Show(List{"-I" + d.dir() + "/inc", "-DX"}));
  // The only LDFLAGS line is limited to windows. A line whose condition fails leaves the list
  // absent, not present and empty.
  EXPECT_EQ(Show(p.CgoLDFLAGS), "absent");
  EXPECT_EQ(Show(p.CgoPkgConfig), Show(List{"png"}));
  EXPECT_EQ(Show(p.CgoCPPFLAGS), "absent");
  EXPECT_FALSE(p.BinaryOnly);

  // Positions of the imports as written: file, line and column of the path.
  ASSERT_EQ(r.import_pos.count("os"), 1u);
  ASSERT_EQ(r.import_pos.at("os").size(), 1u);
  EXPECT_EQ(r.import_pos.at("os")[0].String(), d.Sub("a.go") + ":5:2");
  ASSERT_EQ(r.test_import_pos.at("os").size(), 1u);
  EXPECT_EQ(r.test_import_pos.at("os")[0].String(), d.Sub("b_test.go") + ":4:8");
  EXPECT_EQ(r.xtest_import_pos.at("testing")[0].String(), d.Sub("c_test.go") + ":6:2");
  EXPECT_EQ(r.import_pos.count("x"), 0u);
}

// Turning cgo off moves h.go to the ignored files and drops the C, C++, Objective-C and SWIG
// lists, while headers and .s files stay.
TEST(ScanTest, ClassifiesFilesWithoutCgo) {
  PackageDir d(kMixed);
  DirScan r = Scan(d, TestSettings(/*cgo=*/false));
  const PackagePublic& p = r.pkg;
  EXPECT_EQ(ErrorOf(r), "");
  EXPECT_EQ(Show(p.GoFiles), Show(List{"a.go"}));
  EXPECT_EQ(Show(p.CgoFiles), "absent");
  EXPECT_EQ(Show(p.IgnoredGoFiles),
            Show(List{".e.go", "_d.go", "doc.go", "f_windows.go", "g.go", "h.go"}));
  for (const StringList* l : {&p.CFiles, &p.CXXFiles, &p.MFiles, &p.SwigFiles, &p.SwigCXXFiles}) {
    EXPECT_EQ(Show(*l), "absent");
  }
  EXPECT_EQ(Show(p.HFiles), Show(List{"z.h", "z.hpp"}));
  EXPECT_EQ(Show(p.SFiles), Show(List{"w.s"}));  // .S only with cgo files
  // The ignored cgo file still contributes its imports and #cgo flags.
  EXPECT_EQ(Show(p.Imports), Show(List{"C", "fmt", "os", "unsafe"}));
  EXPECT_EQ(Show(p.CgoCFLAGS), Show(List{"-I" + d.dir() + "/inc", "-DX"}));

  // When the cgo files are all there is, the constraints exclude them all.
  PackageDir only_cgo(Files{{"a.go", "package p\nimport \"C\"\nimport \"os\"\n"}, {"b.c", ""}});
  // A scan can fail and still carry data: the imports of the excluded cgo file are recorded
  // although no file is left to build.
  DirScan c = Scan(only_cgo, TestSettings(/*cgo=*/false));
  EXPECT_EQ(ErrorOf(c), "build constraints exclude all Go files in " + only_cgo.dir());
  EXPECT_TRUE(c.no_go_files);
  EXPECT_EQ(Show(c.pkg.Imports), Show(List{"C", "os"}));
  EXPECT_EQ(Show(c.pkg.CFiles), "absent");
}

// The preamble is the comment that ends on the line just above the import. A comment above `import
// (` serves "C" only when that is the sole spec in the group; a comment directly above the spec
// inside the group also counts. A blank line, a comment trailing the package clause, or one on the
// same line as `import` breaks the link.
TEST(ScanTest, CgoPreambleIsTheCommentBeforeImportC) {
  struct Case {
    std::string src;
    std::string cflags;
  };
  const Case cases[] = {
      {"package p\n\n// #cgo CFLAGS: -DA\nimport \"C\"\n", "{ \"-DA\" }"},
      {"package p\n\n/*\n#cgo CFLAGS: -DA -DB\n#include <x.h>\n*/\nimport \"C\"\n",
       "{ \"-DA\", \"-DB\" }"},
      {"package p\n\n// #cgo CFLAGS: -DA\nimport (\n\t\"C\"\n)\n", "{ \"-DA\" }"},
      {"package p\n\nimport (\n\t// #cgo CFLAGS: -DA\n\t\"C\"\n)\n", "{ \"-DA\" }"},
      {"package p\n\n// #cgo CFLAGS: -DA\nimport (\n\t\"C\"\n\t\"os\"\n)\n", "absent"},
      {"package p\n\n// #cgo CFLAGS: -DA\n\nimport \"C\"\n", "absent"},
      {"package p // #cgo CFLAGS: -DA\nimport (\n\"C\"\n)\n", "absent"},
      {"package p\n\n/* #cgo CFLAGS: -DA */ import (\n\"C\"\n)\n", "absent"},
      {"package p\n\n// #cgo CFLAGS: -DA\nimport ( /* x */ _ \"C\" ; )\n", "{ \"-DA\" }"},
      {"package p\n\n// #cgo linux CFLAGS: -DA\n// #cgo windows CFLAGS: -DW\nimport \"C\"\n",
       "{ \"-DA\" }"},
  };
  for (const Case& c : cases) {
    PackageDir d(Files{{"a.go", c.src}});
    DirScan r = Scan(d);
    EXPECT_EQ(ErrorOf(r), "") << c.src;
    // Losing the preamble loses only the flags; a file that imports "C" is a cgo file in each
    // case.
    EXPECT_EQ(Show(r.pkg.CgoFiles), Show(List{"a.go"})) << c.src;
    EXPECT_EQ(Show(r.pkg.CgoCFLAGS), c.cflags) << c.src;
  }
}

TEST(ScanTest, TestFilesByPackageClause) {
  PackageDir d(Files{{"a.go", "package x_test\n"},
                     {"b_test.go", "package x_test\n"},
                     {"c_test.go", "package x_test_test\nimport \"x_test\"\n"}});
  DirScan r = Scan(d);
  EXPECT_EQ(ErrorOf(r), "");
  EXPECT_EQ(r.pkg.Name, "x_test");
  EXPECT_EQ(Show(r.pkg.TestGoFiles), Show(List{"b_test.go"}));
  EXPECT_EQ(Show(r.pkg.XTestGoFiles), Show(List{"c_test.go"}));
  EXPECT_EQ(Show(r.pkg.XTestImports), Show(List{"x_test"}));
}

// A directory holding nothing but tests is a valid package, so there is no "no Go files" error and
// the name comes from the test file.
TEST(ScanTest, ListsAbsentOrPresent) {
  PackageDir only_tests(Files{{"a_test.go", "package p\n"}});
  DirScan r = Scan(only_tests);
  EXPECT_EQ(ErrorOf(r), "");
  EXPECT_EQ(Show(r.pkg.GoFiles), "absent");
  EXPECT_EQ(Show(r.pkg.Imports), "{}");  // present though empty
  EXPECT_EQ(Show(r.pkg.TestImports), "absent");
  EXPECT_EQ(Show(r.pkg.TestGoFiles), Show(List{"a_test.go"}));
  EXPECT_EQ(r.pkg.Name, "p");
}

// Covers three values that are picked from different sets of files. A blank line between comment
// and clause detaches the doc, and an excluded file gives neither doc nor binary-only mark.
TEST(ScanTest, NameDocAndBinaryOnly) {
  struct Case {
    Files files;
    std::string name, doc;
    bool binary_only;
  };
  const Case cases[] = {
      // The name of the first file, an external test's without "_test"; the
      // doc of the first file that has one, test files included.
      {{{"a_test.go", "package q_test\n"}, {"b.go", "package q\n"}}, "q", "", false},
      {{{"a.go", "package q\n"}, {"b_test.go", "// Package q: tested.\npackage q\n"},
        {"c.go", "// Package q is second.\npackage q\n"}},
       "q", "Package q: tested.", false},
      {{{"a.go", "// +build ignore\n\n// Package q is excluded.\npackage q\n"},
        {"b.go", "/* Package q is here. */\npackage q\n"}},
       "q", "Package q is here.", false},
      {{{"a.go", "// Detached.\n\npackage q\n"}}, "q", "", false},
      // The binary-only mark counts in built non-test Go files only.
      {{{"a.go", "//go:binary-only-package\n\npackage q\n"}}, "q", "", true},
      {{{"a.go", "package q\n"}, {"a_test.go", "//go:binary-only-package\n\npackage q\n"}},
       "q", "", false},
      {{{"a.go", "package q\n"}, {"b.go", "//go:binary-only-package\n// +build ignore\n\npackage q\n"}},
       "q", "", false},
  };
  for (const Case& c : cases) {
    PackageDir d(c.files);
    DirScan r = Scan(d);
    EXPECT_EQ(ErrorOf(r), "") << c.files.begin()->second;
    EXPECT_EQ(r.pkg.Name, c.name) << c.files.begin()->second;
    EXPECT_EQ(r.pkg.Doc, c.doc) << c.files.begin()->second;
    EXPECT_EQ(r.pkg.BinaryOnly, c.binary_only) << c.files.begin()->second;
  }
}

// An import comment must follow the package name on the same line, as a line comment or a one-line
// block comment, with the path in double quotes or backquotes. A next-line comment, a semicolon in
// between or a longer word such as importx makes it an ordinary comment. When two files disagree,
// the path of the first is kept beside the error.
TEST(ScanTest, ImportComments) {
  struct Case {
    Files files;
    std::string import_path;  // checked against the comment
    std::string comment, error;
  };
  const Case cases[] = {
      {{{"a.go", "package p // import \"ex/p\"\n"}}, "ex/p", "ex/p", ""},
      {{{"a.go", "package p /* import \"ex/p\" */\n"}, {"b.go", "package p\n"}}, "ex/p", "ex/p", ""},
      {{{"a.go", "package p\n"}, {"b.go", "package p // import `ex/p`\n"}}, "ex/p", "ex/p", ""},
      {{{"a.go", "package p // import \"ex/p\"\n"}, {"b.go", "package p // import \"ex/p\"\n"}},
       "ex/p", "ex/p", ""},
      // Not import comments.
      {{{"a.go", "package p\n// import \"ex/p\"\n"}}, "x", "", ""},
      {{{"a.go", "package p; // import \"ex/p\"\n"}}, "x", "", ""},
      {{{"a.go", "package p // importx \"ex/p\"\n"}}, "x", "", ""},
      {{{"a.go", "package p /* import \"ex/p\"\n*/\n"}}, "x", "", ""},
      // Errors.
      {{{"a.go", "package p // import \"a\"\n"}, {"b.go", "package p /* import \"b\" */\n"}},
       "a", "a", "found import comments \"a\" (a.go) and \"b\" (b.go) in DIR"},
      {{{"a.go", "\npackage p // import a\n"}}, "a", "", "DIR/a.go:1: cannot parse import comment"},
      {{{"a.go", "package p //\v import\xc2\xa0\"a\"\f\n"}}, "a", "a", ""},
      {{{"a.go", "package p // import\n"}}, "a", "", "DIR/a.go:1: cannot parse import comment"},
      {{{"a.go", "package p // import \"ex/q\"\n"}}, "ex/p", "ex/q",
       "code in directory DIR expects import \"ex/q\""},
      {{{"a.go", "package p // import \"ex/q\"\n"}}, "ex/vendor/p", "ex/q", ""},
      {{{"a.go", "package p // import \"ex/q\"\n"}}, "vendor/p", "ex/q", ""},
  };
  for (const Case& c : cases) {
    PackageDir d(c.files);
    ScanOptions opt;
    opt.import_path = c.import_path;
    // Set for each row, so the rows with a vendor element in the path show that such a path is
    // exempt from the check, not that the check was off.
    opt.check_import_comment = true;
    DirScan r = Scan(d, TestSettings(), opt);
    std::string want = c.error;
    // Each search starts again at the front of the string, so the temporary path must not itself
    // contain "DIR", or the loop would not end.
    for (size_t at; (at = want.find("DIR")) != std::string::npos;) want.replace(at, 3, d.dir());
    EXPECT_EQ(ErrorOf(r), want) << c.files.begin()->second;
    EXPECT_EQ(r.pkg.ImportComment, c.comment) << c.files.begin()->second;
  }
  // Without the check an import comment naming another path is no error.
  PackageDir d(Files{{"a.go", "package p // import \"ex/q\"\n"}});
  ScanOptions opt;
  // The path differs from the comment on purpose while the check flag keeps its default of false,
  // so the flag alone decides.
  opt.import_path = "ex/p";
  EXPECT_EQ(ErrorOf(Scan(d, TestSettings(), opt)), "");
}

// The two "no buildable file" messages differ by what was seen. Files with a leading dot or
// underscore do not count as Go files, so they alone give "no Go files"; one more file excluded by
// its suffix or by the package name documentation changes the message to "build constraints
// exclude".
TEST(ScanTest, DirectoryErrors) {
  struct Case {
    Files files;
    std::string error;  // "DIR" stands for the directory
    bool no_go_files = false;
  };
  // The row with the NUL byte needs the `s` suffix, since a plain literal would be cut at the NUL
  // when turned into a string. The C file "/x" fails because a slash that opens no comment is a
  // syntax error in its head.
  const Case cases[] = {
      {{}, "no Go files in DIR", true},
      {{{"_a.go", "package p\n"}, {".b.go", "package p\n"}, {"c.c", ""}}, "no Go files in DIR", true},
      {{{"_a.go", "package p\n"}, {"b_windows.go", "package p\n"}},
       "build constraints exclude all Go files in DIR", true},
      {{{"doc.go", "package documentation\n"}}, "build constraints exclude all Go files in DIR",
       true},
      {{{"a.go", "package p\n"}, {"b.go", "package q\n"}},
       "found packages p (a.go) and q (b.go) in DIR"},
      {{{"a.go", "package p\n"}, {"b.go", "package p_test\n"}},
       "found packages p (a.go) and p_test (b.go) in DIR"},
      {{{"a_test.go", "package p_test\n"}, {"b.go", "package q\n"}},
       "found packages p (a_test.go) and q (b.go) in DIR"},
      // A package whose own name ends in "_test" has in-package tests of
      // that name; its external tests would be "_test_test".
      {{{"a.go", "package p_test\n"}, {"b_test.go", "package p_test\n"},
        {"c_test.go", "package p\n"}},
       "found packages p_test (a.go) and p (c_test.go) in DIR"},
      {{{"a.go", "package p\n"}, {"a_test.go", "package p\nimport \"C\"\n"}},
       "use of cgo in test DIR/a_test.go not supported"},
      {{{"a.go", "package p\n// #cgo CFLAGS: -I${SRCDIR}\n// #cgo CFLAGS -x\nimport \"C\"\n"}},
       "DIR/a.go: invalid #cgo line: #cgo CFLAGS -x"},
      {{{"a.go", "package p\n// #cgo FOO: x\nimport \"C\"\n"}}, "DIR/a.go: invalid #cgo verb: #cgo FOO: x"},
      {{{"a.go", "// hi\0\npackage p\n"s}}, "read DIR/a.go: unexpected NUL in input"},
      {{{"a.go", "package p\n"}, {"b.c", "/x\n"}}, "read DIR/b.c: syntax error"},
      // The first error in file-name order wins.
      {{{"a.go", "package p\n"}, {"b.go", "package q\n"}, {"c.go", "package p // import x\n"}},
       "found packages p (a.go) and q (b.go) in DIR"},
      // A malformed go:build line is judged only from release 17 on.
      {{{"a.go", "package p\n"}, {"b.go", "//go:build (linux\n\npackage p\n"}}, ""},
  };
  for (const Case& c : cases) {
    PackageDir d(c.files);
    DirScan r = Scan(d);
    std::string want = c.error;
    for (size_t at; (at = want.find("DIR")) != std::string::npos;) want.replace(at, 3, d.dir());
    // The first row has no files, and begin() of an empty map must not be dereferenced, so it gets
    // a fixed label.
    std::string label = c.files.empty() ? "(empty)" : c.files.begin()->first;
    EXPECT_EQ(ErrorOf(r), want) << label;
    EXPECT_EQ(r.no_go_files, c.no_go_files) << label;
    // Even a failed scan leaves Imports present, so a caller can tell a directory whose files were
    // read from one that was not.
    EXPECT_TRUE(r.pkg.Imports.has_value()) << label;
  }
}

TEST(ScanTest, SyntaxErrorsEachOnALineWithShortNames) {
  PackageDir d(Files{{"a.go", "package p\n"}, {"b.go", "package p\nimport (\n\"a\"\n\"b\" \"c\"\n)\n"}});
  Settings s = TestSettings();
  // With the working directory equal to the package folder, names are printed bare; from the
  // far-off folder set below they stay absolute.
  s.cwd = d.dir();
  EXPECT_EQ(ErrorOf(Scan(d, s)),
            "\nb.go:4:5: expected ';', found \"c\"\nb.go:5:3: expected ')', found 'EOF'");
  s.cwd = "/nowhere/near/this/place";
  std::string long_form = ErrorOf(Scan(d, s));
  EXPECT_EQ(long_form, "\n" + d.Sub("b.go") + ":4:5: expected ';', found \"c\"\n" + d.Sub("b.go") +
                           ":5:3: expected ')', found 'EOF'");

  // Only the head is parsed: what follows the imports is never seen.
  PackageDir body(Files{{"a.go", "package p\nimport \"fmt\" \"os\"\nfunc {{{\n"}});
  // The missing separator before "os" goes unreported, as do the broken braces after it, because
  // reading stops once "fmt" completes the import.
  DirScan r = Scan(body, s);
  EXPECT_EQ(ErrorOf(r), "");
  EXPECT_EQ(Show(r.pkg.Imports), Show(List{"fmt"}));

  // An empty .go file is not skipped: it is parsed and fails at its very first position.
  PackageDir empty(Files{{"a.go", ""}});
  s.cwd = empty.dir();
  EXPECT_EQ(ErrorOf(Scan(empty, s)), "\na.go:1:1: expected 'package', found 'EOF'");
}

// All scans here share one cache, so each case gets a folder of its own that is complete before it
// is scanned. A listing kept for a reused folder could miss entries added later.
TEST(ScanTest, FilesThatCannotBeRead) {
  testutil::TempDir tmp;
  tmp.Write("p/a.go", "package p\n");
  tmp.Mkdir("p/sub.go");  // a directory is never a file
  tmp.Mkdir("target");
  lumbra::FsCache fs;
  std::string dir = tmp.Sub("p");
  EXPECT_EQ(ErrorOf(ScanDir(TestSettings(), fs, dir, {})), "");

  // Makes a sibling folder with one valid Go file, so that the odd entry added next is the only
  // possible cause of an error.
  auto fresh = [&](const std::string& name) {
    std::string sub = tmp.Sub(name);
    testutil::MakeDirs(sub);
    testutil::WriteFile(sub + "/a.go", "package p\n");
    return sub;
  };
  std::string broken = fresh("broken");
  // The link points to a name that does not exist, so the listing shows x.go but opening it fails.
  ASSERT_EQ(::symlink("nowhere", (broken + "/x.go").c_str()), 0);
  EXPECT_EQ(ErrorOf(ScanDir(TestSettings(), fs, broken, {})),
            "open " + broken + "/x.go: no such file or directory");

  std::string todir = fresh("todir");
  // Unlike the real directory sub.go above, which is passed over, a link to a directory is taken
  // for a Go file by its name and fails when read.
  ASSERT_EQ(::symlink(tmp.Sub("target").c_str(), (todir + "/x.go").c_str()), 0);
  EXPECT_EQ(ErrorOf(ScanDir(TestSettings(), fs, todir, {})),
            "read " + todir + "/x.go: read " + todir + "/x.go: is a directory");

  // Neither a FIFO nor a device nor a socket may block the scan.
  std::string fifo = fresh("fifo");
  // Opening a FIFO for reading normally waits for a writer, so its type has to be known before the
  // open.
  ASSERT_EQ(::mkfifo((fifo + "/x.go").c_str(), 0644), 0);
  EXPECT_EQ(ErrorOf(ScanDir(TestSettings(), fs, fifo, {})),
            "read " + fifo + "/x.go: not a regular file");

  std::string dev = fresh("dev");
  // Reading /dev/zero would never reach an end. The .h name shows that headers are opened for
  // their constraints too, so they need the same type check as Go files.
  ASSERT_EQ(::symlink("/dev/zero", (dev + "/z.h").c_str()), 0);
  EXPECT_EQ(ErrorOf(ScanDir(TestSettings(), fs, dev, {})), "read " + dev + "/z.h: not a regular file");

  std::string sock = fresh("sock");
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock_path = sock + "/x.c";
  // A socket address has a small fixed buffer and needs room for the final NUL, so this case is
  // skipped when the temporary path is too long. The bind is what creates the x.c entry on disk.
  if (sock_path.size() < sizeof addr.sun_path) {
    memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(ErrorOf(ScanDir(TestSettings(), fs, sock, {})),
              "open " + sock_path + ": no such device or address");
  }
  ::close(fd);

  // Entries whose names say they need no reading are listed unopened.
  std::string other = fresh("other");
  // Looking into any of these FIFOs would give "not a regular file", so an empty error shows that
  // the name decided first: .syso is listed, .txt is dropped and _windows.go is ignored.
  ASSERT_EQ(::mkfifo((other + "/y.syso").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((other + "/z.txt").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((other + "/w_windows.go").c_str(), 0644), 0);
  DirScan r = ScanDir(TestSettings(), fs, other, {});
  EXPECT_EQ(ErrorOf(r), "");
  EXPECT_EQ(Show(r.pkg.SysoFiles), Show(List{"y.syso"}));
  EXPECT_EQ(Show(r.pkg.IgnoredGoFiles), Show(List{"w_windows.go"}));

  EXPECT_EQ(ErrorOf(ScanDir(TestSettings(), fs, tmp.Sub("missing"), {})),
            "open " + tmp.Sub("missing") + ": no such file or directory");
}

TEST(ScanTest, NamedFilesDisregardConstraints) {
  PackageDir d(Files{{"b_windows.go", "package main\nimport \"os\"\n"},
                {"a.go", "// +build ignore\n\npackage main\nimport \"fmt\"\n"},
                {"c.go", "package main\nimport \"C\"\n"},
                {"_d.go", "package main\n"}});
  ScanOptions opt;
  opt.named_files = true;
  // Deliberately out of name order: GoFiles keeps the order of the request, while Imports is still
  // sorted. The unnamed c.go adds no "C" to the imports.
  opt.files = {"b_windows.go", "a.go"};
  DirScan r = Scan(d, TestSettings(), opt);
  EXPECT_EQ(ErrorOf(r), "");
  EXPECT_EQ(Show(r.pkg.GoFiles), Show(List{"b_windows.go", "a.go"}));  // in the order given
  EXPECT_EQ(Show(r.pkg.Imports), Show(List{"fmt", "os"}));

  opt.files = {"c.go"};
  // Named mode lifts build constraints but not the cgo switch, so a file that imports "C" is still
  // ignored when cgo is off.
  r = Scan(d, TestSettings(/*cgo=*/false), opt);
  EXPECT_EQ(ErrorOf(r), "build constraints exclude all Go files in " + d.dir());
  EXPECT_EQ(Show(r.pkg.IgnoredGoFiles), Show(List{"c.go"}));

  // A leading underscore also excludes a file that is asked for by name, and the message is the
  // one for a folder without Go files.
  opt.files = {"_d.go"};
  r = Scan(d, TestSettings(), opt);
  EXPECT_EQ(ErrorOf(r), "no Go files in " + d.dir());

  ASSERT_EQ(::mkfifo(d.Sub("f.go").c_str(), 0644), 0);
  opt.files = {"f.go"};
  EXPECT_EQ(ErrorOf(Scan(d, TestSettings(), opt)), "read " + d.Sub("f.go") + ": not a regular file");
}

// Scans the same files at release 9 and 19. At 9 go:build lines are not read, so b.go and d.go are
// built and c.go falls to its +build line. At 19 the go:build line overrides +build, so c.go is
// built, b.go is excluded, and d.go passes because 18 is not above 19.
TEST(ScanTest, ReleaseLevelDecidesGoBuildLines) {
  const Files files = {
      {"a.go", "package p\n"},
      {"b.go", "//go:build ignore\n\npackage p\n"},
      {"c.go", "//go:build linux\n// +build ignore\n\npackage p\n"},
      {"d.go", "//go:build go1.18\n\npackage p\n"},
      // Constraint lines after the package clause are plain comments.
      {"e.go", "package p\n\n//go:build ignore\n// +build ignore\n\nimport \"os\"\n"},
  };
  PackageDir d(files);
  DirScan old = Scan(d, TestSettings(true, 9));
  EXPECT_EQ(ErrorOf(old), "");
  EXPECT_EQ(Show(old.pkg.GoFiles), Show(List{"a.go", "b.go", "d.go", "e.go"}));
  EXPECT_EQ(Show(old.pkg.IgnoredGoFiles), Show(List{"c.go"}));
  DirScan now = Scan(d, TestSettings(true, 19));
  EXPECT_EQ(ErrorOf(now), "");
  EXPECT_EQ(Show(now.pkg.GoFiles), Show(List{"a.go", "c.go", "d.go", "e.go"}));
  EXPECT_EQ(Show(now.pkg.IgnoredGoFiles), Show(List{"b.go"}));

  PackageDir bad(Files{{"a.go", "package p\n"}, {"b.go", "//go:build (linux\n\npackage p\n"}});
  // The same two files scan without error at release 9, as a row of DirectoryErrors shows. This
  // message names the file without its directory.
  EXPECT_EQ(ErrorOf(Scan(bad, TestSettings(true, 19))),
            "b.go: parsing //go:build line: missing close paren");
}

// The text of an error that may be null ("" then).
std::string Text(const lumbra::ErrorPtr& err) { return err ? err->Message() : ""; }

TEST(ScanTest, CaseCollision) {
  struct Case {
    // A pointer to member picks the field of the record to fill, which lets a row set any file
    // list without a separate test for each.
    std::vector<std::pair<StringList PackagePublic::*, List>> lists;
    std::string want;
  };
  const Case cases[] = {
      {{{&PackagePublic::GoFiles, {"a.go", "b.go"}}}, ""},
      {{{&PackagePublic::GoFiles, {"a.go", "b.go"}}, {&PackagePublic::TestGoFiles, {"A.go"}}},
       "case-insensitive file name collision: \"A.go\" and \"a.go\""},
      {{{&PackagePublic::HFiles, {"x.h"}}, {&PackagePublic::IgnoredGoFiles, {"X.H"}}},
       "case-insensitive file name collision: \"X.H\" and \"x.h\""},
      {{{&PackagePublic::GoFiles, {"\xc3\xa9.go"}}, {&PackagePublic::CFiles, {"\xc3\x89.go"}}},
       "case-insensitive file name collision: \"É.go\" and \"é.go\""},
      {{{&PackagePublic::GoFiles, {"k.go"}}, {&PackagePublic::SFiles, {"\xe2\x84\xaa.go"}}},
       "case-insensitive file name collision: \"k.go\" and \"\xe2\x84\xaa.go\""},
      {{{&PackagePublic::GoFiles, {"a\xff.go", "a\xfe.go"}}},
       "case-insensitive file name collision: \"a\\xfe.go\" and \"a\\xff.go\""},
      {{{&PackagePublic::GoFiles, {"i.go"}}, {&PackagePublic::XTestGoFiles, {"\xc4\xb0.go"}}}, ""},
  };
  for (const Case& c : cases) {
    PackagePublic p;
    // Assigning makes just this list present; the others stay absent, so the check must accept
    // records with missing lists.
    for (const auto& [field, names] : c.lists) p.*field = names;
    EXPECT_EQ(Text(CaseCollision(p)), c.want);
  }
}

// The steps change one record in turn, so their order matters. C files alone are an error; a SWIG
// list or a cgo list beside them lifts it.
TEST(ScanTest, CFilesWithoutCgo) {
  PackagePublic p;
  EXPECT_EQ(Text(CFilesWithoutCgo(p)), "");
  p.CFiles = List{"a.c", "b.c"};
  EXPECT_EQ(Text(CFilesWithoutCgo(p)), "C source files not allowed when not using cgo or SWIG: a.c b.c");
  p.SwigCXXFiles = List{"x.swigcxx"};
  EXPECT_EQ(Text(CFilesWithoutCgo(p)), "");
  // The SWIG list has to go before the cgo list is set, or the last expectation would pass without
  // testing the cgo files.
  p.SwigCXXFiles.reset();
  p.CgoFiles = List{"c.go"};
  EXPECT_EQ(Text(CFilesWithoutCgo(p)), "");
}

}  // namespace
}  // namespace load
