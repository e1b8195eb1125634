// The built program against Go trees of the newer releases: the experiments
// each release turns on, the architecture feature tags, wasip1 file names,
// the #cgo lines and other-language files each release reads differently,
// and trees whose release rules are not known.
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pkg/golang/quote.h"
#include "tests/testutil/testutil.h"

namespace {

using testutil::RunResult;
using Env = std::map<std::string, std::string>;

// A temporary GOROOT whose VERSION file says `version` (built as Debian
// builds its toolchains: GO386 is softfloat) with just enough of a standard
// library to load, and an empty GOPATH.
class Tree {
 public:
  explicit Tree(int release) : Tree("go1." + std::to_string(release) + ".3\n") {}
  explicit Tree(const std::string& version) {
    testutil::WriteTinyGoroot(t_, "goroot");
    t_.Write("goroot/VERSION", version);
    t_.Write("goroot/src/internal/buildcfg/zbootstrap.go",
             "package buildcfg\n\nconst DefaultGO386 = `softfloat`\n"
             "const DefaultGOAMD64 = `v1`\nconst DefaultGOARM = `7`\n");
    t_.Mkdir("gopath/src");
  }

  void Src(const std::string& rel, const std::string& text) const {
    t_.Write("gopath/src/" + rel, text);
  }
  std::string Dir(const std::string& rel) const { return t_.Sub("gopath/src/" + rel); }
  std::string Goroot() const { return t_.Sub("goroot"); }
  void WriteGoroot(const std::string& rel, const std::string& text) const {
    t_.Write("goroot/" + rel, text);
  }

  RunResult Lumbra(std::vector<std::string> args, const Env& extra = {}) const {
    return testutil::RunLumbraIn(t_, std::move(args), extra);
  }

  // The base names of the files --to-install lists for package `pkg`, or
  // the run's standard error when it fails.
  std::string Files(const std::string& pkg, const Env& env = {}) const {
    RunResult r = Lumbra({"--package-path", pkg, "--to-install"}, env);
    if (r.status != 0) return "status " + std::to_string(r.status) + ": " + r.err;
    std::string out;
    const std::string prefix = Dir(pkg) + "/";
    size_t start = 0;
    while (start < r.out.size()) {
      size_t end = r.out.find('\n', start);
      std::string line = r.out.substr(start, end - start);
      if (line.starts_with(prefix)) out += (out.empty() ? "" : " ") + line.substr(prefix.size());
      start = end + 1;
    }
    return out;
  }

 private:
  testutil::TempDir t_;
};

std::string Shown(int release, const Env& env) {
  std::string s = "1." + std::to_string(release);
  for (const auto& [k, v] : env) s += " " + k + "=" + v;
  return s;
}

// One file per tag, named after it ("." and "/" as "_"), each built only
// when its tag holds, and e.go always.
void WriteTagFiles(const Tree& t, const std::string& pkg, const std::vector<std::string>& tags) {
  t.Src(pkg + "/e.go", "package e\n");
  for (const std::string& tag : tags) {
    std::string name = tag;
    for (char& c : name) {
      if (c == '.') c = '_';
    }
    t.Src(pkg + "/t_" + name + ".go", "//go:build " + tag + "\n\npackage e\n");
  }
}

// The experiments each release turns on by default, for the target, and
// what GOEXPERIMENT can and cannot change: as each release's toolchain
// builds the files.
TEST(ExperimentRows, DefaultsPerRelease) {
  const std::vector<std::string> tags = {
      "goexperiment.allocheaders",   "goexperiment.coverageredesign",
      "goexperiment.dwarf5",         "goexperiment.jsonv2",
      "goexperiment.regabiargs",     "goexperiment.spinbitmutex",
      "goexperiment.swissmap",       "goexperiment.greenteagc",
  };
  const struct {
    int release;
    Env env;
    std::string want;
  } cases[] = {
      {19, {}, "e.go t_goexperiment_regabiargs.go"},
      {20, {}, "e.go t_goexperiment_regabiargs.go"},  // 1.19's row
      {21, {}, "e.go t_goexperiment_coverageredesign.go t_goexperiment_regabiargs.go"},
      {21, {{"GOARCH", "loong64"}}, "e.go t_goexperiment_coverageredesign.go"},
      {21, {{"GOEXPERIMENT", "noregabi,nocoverageredesign"}}, "e.go t_goexperiment_regabiargs.go"},
      {22, {{"GOARCH", "loong64"}},
       "e.go t_goexperiment_allocheaders.go t_goexperiment_coverageredesign.go "
       "t_goexperiment_regabiargs.go"},
      {22, {{"GOARCH", "loong64"}, {"GOEXPERIMENT", "noregabi"}},
       "e.go t_goexperiment_allocheaders.go t_goexperiment_coverageredesign.go"},
      {23, {{"GOARCH", "loong64"}, {"GOEXPERIMENT", "noregabi"}},
       "e.go t_goexperiment_coverageredesign.go t_goexperiment_regabiargs.go"},
      {24, {},
       "e.go t_goexperiment_coverageredesign.go t_goexperiment_regabiargs.go "
       "t_goexperiment_spinbitmutex.go t_goexperiment_swissmap.go"},
      {24, {{"GOARCH", "mips"}}, "e.go t_goexperiment_coverageredesign.go t_goexperiment_swissmap.go"},
      {25, {{"GOARCH", "386"}},
       "e.go t_goexperiment_coverageredesign.go t_goexperiment_spinbitmutex.go "
       "t_goexperiment_swissmap.go"},
      {26, {}, "e.go t_goexperiment_dwarf5.go t_goexperiment_greenteagc.go t_goexperiment_regabiargs.go"},
      {26, {{"GOOS", "darwin"}}, "e.go t_goexperiment_greenteagc.go t_goexperiment_regabiargs.go"},
      {26, {{"GOARCH", "s390x"}},
       "e.go t_goexperiment_dwarf5.go t_goexperiment_greenteagc.go t_goexperiment_regabiargs.go"},
      {26, {{"GOARCH", "s390x"}, {"GOEXPERIMENT", "noregabi"}},
       "e.go t_goexperiment_dwarf5.go t_goexperiment_greenteagc.go"},
      {27, {{"GOARCH", "s390x"}, {"GOEXPERIMENT", "noregabi,nogreenteagc"}},
       "e.go t_goexperiment_dwarf5.go t_goexperiment_jsonv2.go t_goexperiment_regabiargs.go"},
      {27, {{"GOOS", "aix"}, {"GOARCH", "ppc64"}},
       "e.go t_goexperiment_greenteagc.go t_goexperiment_jsonv2.go t_goexperiment_regabiargs.go"},
  };
  for (const auto& c : cases) {
    Tree t(c.release);
    WriteTagFiles(t, "ex/e", tags);
    EXPECT_EQ(t.Files("ex/e", c.env), c.want) << Shown(c.release, c.env);
  }
}

// Each release knows its own experiment names only.
TEST(ExperimentRows, NamesPerRelease) {
  const struct {
    int release;
    std::string goexperiment;
    bool known;
  } cases[] = {
      {21, "unified", false},         {19, "unified", true},       {21, "loopvar", true},
      {22, "rangefunc", true},        {21, "rangefunc", false},    {24, "synctest", true},
      {26, "synctest", false},        {26, "nocoverageredesign", false},
      {27, "mapsplitgroup", true},    {26, "mapsplitgroup", false}, {27, "simd", true},
  };
  for (const auto& c : cases) {
    Tree t(c.release);
    WriteTagFiles(t, "ex/e", {});
    RunResult r = t.Lumbra({"--package-path", "ex/e", "--to-install"},
                           {{"GOEXPERIMENT", c.goexperiment}});
    std::string name = c.goexperiment.starts_with("no") ? c.goexperiment.substr(2) : c.goexperiment;
    EXPECT_EQ(r.status, c.known ? 0 : 2) << c.release << " " << c.goexperiment;
    EXPECT_EQ(r.err, c.known ? "" : "unknown GOEXPERIMENT " + name + "\n") << c.release;
  }
}

// The feature tags of each architecture from release 21, as the settings
// and the tree's build configuration give them.
TEST(ArchFeatures, TagsPerReleaseAndSetting) {
  const std::vector<std::string> tags = {
      "amd64.v1",     "amd64.v3",         "386.sse2",         "386.softfloat",
      "arm.7",        "arm64.v8.0",       "arm64.v8.5",       "mips64.softfloat",
      "ppc64le.power9", "riscv64.rva22u64", "wasm.satconv",   "wasm.signext",
  };
  const struct {
    int release;
    Env env;
    std::string want;
  } cases[] = {
      {19, {{"GOAMD64", "v3"}}, "e.go"},
      {21, {}, "e.go t_amd64_v1.go"},
      {21, {{"GOAMD64", "v3"}}, "e.go t_amd64_v1.go t_amd64_v3.go"},
      {21, {{"GOARCH", "386"}}, "e.go t_386_softfloat.go"},  // the tree's default
      {21, {{"GOARCH", "386"}, {"GO386", "sse2"}}, "e.go t_386_sse2.go"},
      {21, {{"GOARCH", "arm"}}, "e.go t_arm_7.go"},
      {21, {{"GOARCH", "arm"}, {"GOARM", "6"}}, "e.go"},
      {22, {{"GOARCH", "arm64"}, {"GOARM64", "v9.0"}}, "e.go"},
      {23, {{"GOARCH", "arm64"}}, "e.go t_arm64_v8_0.go"},
      {23, {{"GOARCH", "arm64"}, {"GOARM64", "v9.0,lse"}}, "e.go t_arm64_v8_0.go t_arm64_v8_5.go"},
      {21, {{"GOARCH", "mips64"}, {"GOMIPS64", "softfloat"}}, "e.go t_mips64_softfloat.go"},
      {21, {{"GOARCH", "ppc64le"}, {"GOPPC64", "power10"}}, "e.go t_ppc64le_power9.go"},
      {22, {{"GOARCH", "riscv64"}, {"GORISCV64", "rva22u64"}}, "e.go"},
      {24, {{"GOARCH", "riscv64"}, {"GORISCV64", "rva22u64"}}, "e.go t_riscv64_rva22u64.go"},
      {24, {{"GOOS", "js"}, {"GOARCH", "wasm"}, {"GOWASM", "satconv"}}, "e.go t_wasm_satconv.go"},
      {26, {{"GOOS", "js"}, {"GOARCH", "wasm"}}, "e.go t_wasm_satconv.go t_wasm_signext.go"},
      {23, {{"GOAMD64", "v9"}}, "e.go t_amd64_v1.go"},  // passes for the default from 23
  };
  for (const auto& c : cases) {
    Tree t(c.release);
    WriteTagFiles(t, "ex/e", tags);
    EXPECT_EQ(t.Files("ex/e", c.env), c.want) << Shown(c.release, c.env);
  }
}

// A bad setting ends the run at start with the toolchain's message and
// status 2, whatever the architecture; from release 21 only.
TEST(ArchFeatures, BadSettingsEndTheRun) {
  const struct {
    int release;
    Env env;
    std::string err;
  } cases[] = {
      {21, {{"GOAMD64", "v5"}}, "invalid GOAMD64: must be v1, v2, v3, v4\n"},
      {21, {{"GOARCH", "arm64"}, {"GOPPC64", "power7"}},
       "invalid GOPPC64: must be power8, power9, power10\n"},
      {21, {{"GOMIPS64", "x"}, {"GOWASM", "y"}}, "invalid GOWASM: no such feature \"y\"\n"},
      {23, {{"GOARM64", "v9.6"}},
       "invalid GOARM64: must start with v8.{0-9} or v9.{0-5} and may optionally end in "
       "\",lse\" and/or \",crypto\"\n"},
      {24, {{"GORISCV64", "rva23u64"}}, "invalid GORISCV64: must be rva20u64, rva22u64\n"},
      {27, {{"GOMIPS", "x"}, {"GOEXPERIMENT", "bogus"}}, "unknown GOEXPERIMENT bogus\n"},
  };
  for (const auto& c : cases) {
    Tree t(c.release);
    WriteTagFiles(t, "ex/e", {});
    for (const char* arg : {"--to-install", "--version"}) {
      RunResult r = t.Lumbra({"--package-path", "ex/e", arg}, c.env);
      EXPECT_EQ(r.status, 2) << Shown(c.release, c.env);
      EXPECT_EQ(r.err, c.err) << Shown(c.release, c.env);
      EXPECT_EQ(r.out, "");
    }
  }
  for (int release : {19, 20}) {
    Tree t(release);
    WriteTagFiles(t, "ex/e", {});
    EXPECT_EQ(t.Files("ex/e", {{"GOAMD64", "v5"}, {"GOPPC64", "x"}}), "e.go") << release;
  }
}

// wasip1 is a system in file names from release 21.
TEST(Wasip1, KnownSystemFromRelease21) {
  for (int release : {19, 21}) {
    Tree t(release);
    t.Src("ex/w/w.go", "package w\n");
    t.Src("ex/w/w_wasip1.go", "package w\n");
    t.Src("ex/w/w_js.go", "package w\n");
    t.Src("ex/w/w_wasip1_wasm.go", "package w\n");
    EXPECT_EQ(t.Files("ex/w"), release >= 21 ? "w.go" : "w.go w_wasip1.go") << release;
    EXPECT_EQ(t.Files("ex/w", {{"GOOS", "wasip1"}, {"GOARCH", "wasm"}}),
              "w.go w_wasip1.go w_wasip1_wasm.go")
        << release;
    EXPECT_EQ(t.Files("ex/w", {{"GOOS", "js"}, {"GOARCH", "wasm"}}),
              release >= 21 ? "w.go w_js.go" : "w.go w_js.go w_wasip1.go w_wasip1_wasm.go")
        << release;
  }
}

// The flags a cgo package gets: its record as the --imported report shows
// it, from its CgoCFLAGS to the list's end.
std::string CgoCFlags(const Tree& t) {
  t.Src("ex/user/user.go", "package user\n\nimport _ \"ex/c\"\n");
  RunResult r = t.Lumbra({"--package-path", "ex/user", "--imported"}, {{"CGO_ENABLED", "1"}});
  if (r.status != 0) return "status " + std::to_string(r.status) + ": " + r.err;
  size_t at = r.out.find("CgoCFLAGS:");
  if (at == std::string::npos) return "no record: " + r.out;
  return r.out.substr(at, r.out.find(", CgoCPPFLAGS", at) - at);
}

// A condition holding "&", "|", "(" or ")" is a build expression from
// release 17 (runtime/cgo of 1.27 has "#cgo (!windows||!386) CFLAGS: ...").
TEST(CgoLines, ExpressionConditionsFromRelease17) {
  for (int release : {16, 17, 27}) {
    Tree t(release);
    t.Src("ex/c/c.go",
          "package c\n\n/*\n"
          "#cgo (!windows||!386) CFLAGS: -std=gnu90\n"
          "#cgo !linux&&amd64 CFLAGS: -DOLD\n"  // before: "!" of a spoilt term
          "#cgo linux&&!amd64 CFLAGS: -DARM\n"
          "#cgo !(windows) CFLAGS: -DNOTWIN\n"
          "*/\nimport \"C\"\n");
    EXPECT_EQ(CgoCFlags(t), release >= 17 ? "CgoCFLAGS:[]string{\"-std=gnu90\", \"-DNOTWIN\"}"
                                          : "CgoCFLAGS:[]string{\"-DOLD\", \"-DNOTWIN\"}")
        << release;
  }
}

// "#cgo noescape NAME" and "#cgo nocallback NAME" are passed over from
// release 22; before, they fail the package.
TEST(CgoLines, CallbackLinesFromRelease22) {
  for (int release : {21, 22}) {
    Tree t(release);
    t.Src("ex/c/c.go",
          "package c\n\n/*\n#cgo noescape f\n#cgo nocallback f\n#cgo CFLAGS: -DX\n"
          "void f(void) {}\n*/\nimport \"C\"\n");
    RunResult r =
        t.Lumbra({"--package-path", "ex/c", "--to-install"}, {{"CGO_ENABLED", "1"}});
    if (release >= 22) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(CgoCFlags(t), "CgoCFLAGS:[]string{\"-DX\"}");
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "package ex/c: " + t.Dir("ex/c/c.go") +
                           ": invalid #cgo line: #cgo noescape f\n");
    }
  }
}

// From release 21, a file of another language with a malformed or doubled
// //go:build line, or that cannot be read, is left out of the package, and
// one whose leading comments are malformed (an unclosed comment, a NUL) is
// taken whatever its build lines say; a Go file still fails the package.
TEST(OtherLanguageFiles, NoLongerFailThePackage) {
  for (int release : {19, 21}) {
    Tree t(release);
    t.Src("ex/s/s.go", "package s\n");
    t.Src("ex/s/a.s", "//go:build linux &&\n\nTEXT x\n");
    t.Src("ex/s/b.s", "//go:build linux\n//go:build amd64\n\nTEXT y\n");
    t.Src("ex/s/c.h", "//go:build (linux\n");
    t.Src("ex/s/d.s", "//go:build linux\n\nTEXT z\n");
    t.Src("ex/s/e.s", "//go:build windows\n/x\n");
    t.Src("ex/s/f.h", "/* unclosed\n");
    const char with_nul[] = "// a\0b\n//go:build windows\n\nTEXT\n";
    t.Src("ex/s/g.s", std::string(with_nul, sizeof with_nul - 1));
    t.Src("ex/s/h.s", "//go:build windows\n\nTEXT w\n");
    ASSERT_EQ(::symlink("/nonexistent", t.Dir("ex/s/l.s").c_str()), 0);
    if (release >= 21) {
      EXPECT_EQ(t.Files("ex/s"), "d.s e.s f.h g.s s.go");
    } else {
      EXPECT_EQ(t.Files("ex/s"),
                "status 1: package ex/s: a.s: parsing //go:build line: unexpected end of "
                "expression\n");
    }
    // A Go file read after them still fails the package.
    t.Src("ex/s/bad.go", "//go:build linux &&\n\npackage s\n");
    const std::string failing = release >= 21 ? "bad.go" : "a.s";
    EXPECT_EQ(t.Files("ex/s"), "status 1: package ex/s: " + failing +
                                   ": parsing //go:build line: unexpected end of expression\n")
        << release;
  }
}

// From release 21 an import without a path is "missing import path", and
// the parse goes on where the expression ends.
TEST(ParseErrors, MissingImportPathFromRelease21) {
  for (int release : {19, 21}) {
    Tree t(release);
    t.Src("ex/m/m.go", "package m\nimport x\nimport ( a; \"b\" )\n");
    const std::string file = "gopath/src/ex/m/m.go";
    EXPECT_EQ(t.Files("ex/m"),
              release >= 21 ? "status 1: package ex/m: \n" + file + ":2:9: missing import path\n" +
                                  file + ":3:11: missing import path\n"
                            : "status 1: package ex/m: \n" + file +
                                  ":2:9: expected 'STRING', found newline\n" + file +
                                  ":3:1: expected ';', found 'import'\n")
        << release;
  }
}

// From release 26 a NUL byte is an error only where the head is read: past
// a head that ends in something else than an import (a declaration, a
// misspelt keyword, a stray "/") the rest of the file is no longer checked.
// A NUL met while reading the head itself stays an error at every release.
TEST(ReadErrors, NulPastTheHeadFromRelease26) {
  const std::string nul(1, '\0');
  struct Case { std::string text; bool fails_before; bool fails_from_26; } cases[] = {
      {"package m\nimport \"fmt\"\nint x\n" + nul, true, false},
      {"package m\nimport \"fmt\"\nimpo\n" + nul, true, false},
      {"package m\n/x y" + nul, true, false},
      {"package m\nimport \"fmt\"\n" + nul, true, true},
      {"// m" + nul + "\npackage m\n", true, true},
  };
  for (int release : {24, 26}) {
    for (const Case& c : cases) {
      Tree t(release);
      t.Src("ex/m/m.go", c.text);
      const bool fails = release >= 26 ? c.fails_from_26 : c.fails_before;
      EXPECT_EQ(t.Files("ex/m"),
                fails ? "status 1: package ex/m: read " + t.Dir("ex/m") +
                            "/m.go: unexpected NUL in input\n"
                      : "m.go")
          << release << " " << golang::Quote(c.text);
    }
  }
}

// A tree newer than the rules known, or one whose VERSION file gives no
// release, is listed by the newest rules with a warning on standard error;
// the run's output and status stay as they are.
TEST(UnknownRelease, WarnsAndUsesTheNewestRules) {
  const struct {
    std::string version;   // the VERSION file
    int goversion;         // the Version constant of goversion.go; 0 = none
    std::string shown;     // the release the warning names; "" = no warning
  } cases[] = {
      {"go1.30.1\n", 0, "go1.30"},
      {"devel go1.28-abcdef Tue Jan 2 00:00:00 2027 +0000\n", 0, "go1.28"},
      {"go1.19\n", 31, "go1.31"},
      {"go2.0\n", 0, "go2.0"},
      {"devel +abcdef Tue Jan 2\n", 0, "devel +abcdef Tue Jan 2"},
      {"devel go1.27-abcdef\n", 0, ""},
      {"go1.27.3\n", 0, ""},
  };
  for (const auto& c : cases) {
    Tree t(c.version);
    if (c.goversion != 0) {
      t.WriteGoroot("src/internal/goversion/goversion.go",
                    "package goversion\n\nconst Version = " + std::to_string(c.goversion) + "\n");
    }
    WriteTagFiles(t, "ex/e", {"goexperiment.jsonv2", "goexperiment.swissmap", "amd64.v1"});
    const std::string warning =
        c.shown.empty() ? ""
                        : "lumbra: GOROOT " + t.Goroot() + " is " + c.shown +
                              "; rules are known up to go1.27\n";
    RunResult r = t.Lumbra({"--package-path", "ex/e", "--provided"});
    EXPECT_EQ(r.status, 0) << c.version;
    EXPECT_EQ(r.err, warning) << c.version;
    EXPECT_EQ(r.out, "ex/e\n");
    // The newest rows hold: 1.27's experiments and feature tags.
    r = t.Lumbra({"--package-path", "ex/e", "--to-install"});
    EXPECT_EQ(r.out, t.Dir("ex/e") + "\n" + t.Dir("ex/e/e.go") + "\n" + t.Dir("ex/e/t_amd64_v1.go") +
                         "\n" + t.Dir("ex/e/t_goexperiment_jsonv2.go") + "\n")
        << c.version;
    // A failing run keeps its status and message, after the warning.
    r = t.Lumbra({"--package-path", "ex/none", "--provided"});
    EXPECT_EQ(r.status, 1) << c.version;
    EXPECT_TRUE(r.err.starts_with(warning)) << r.err;
    EXPECT_NE(r.err.find("Path ex/none not found on "), std::string::npos) << r.err;
  }
}

}  // namespace
