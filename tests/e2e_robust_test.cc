// The built program on hostile trees and environments: very deep and very
// wide structures, odd names, special files, huge and broken sources, long
// import chains and extreme environment values. Every run must end with the
// rule's outcome or a clear error: no crash, no hang, no sanitizer report.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pkg/base/concat.h"
#include "tests/testutil/testutil.h"

namespace {

using testutil::RunResult;

// A hang guard only: a run still going after this long is killed, and the
// status then shows the signal.
constexpr char kHangGuardSeconds[] = "600";

// Checks what every run must satisfy: an ordinary exit status (2 only for a
// toolchain that cannot be used) and nothing from a sanitizer or the C++
// runtime on standard error.
void ExpectOrderlyEnd(const RunResult& r, const std::string& what) {
  EXPECT_TRUE(r.status >= 0 && r.status <= 2) << what << ": status " << r.status << "\n"
                                              << r.err.substr(0, 2000);
  for (const char* marker : {"Sanitizer", "runtime error", "terminate called", "Segmentation"}) {
    EXPECT_EQ(r.err.find(marker), std::string::npos) << what << ": " << r.err.substr(0, 2000);
  }
}

// A workspace with a fake GOROOT and one GOPATH tree.
class Robust : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.Mkdir("goroot/src");
    t_.Mkdir("gopath/src");
  }

  std::string Dir(const std::string& rel) const { return t_.Sub("gopath/src/" + rel); }
  void Src(const std::string& rel, const std::string& text) const {
    t_.Write("gopath/src/" + rel, text);
  }

  std::map<std::string, std::string> Env() const {
    return {{"GOROOT", t_.Sub("goroot")}, {"GOPATH", t_.Sub("gopath")}, {"HOME", t_.path()},
            {"CGO_ENABLED", "0"}};
  }

  RunResult Lumbra(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env) const {
    std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL", kHangGuardSeconds,
                                     testutil::LumbraBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::RunOptions o;
    o.env = env;
    o.cwd = t_.path();
    RunResult r = testutil::Run(argv, o);
    std::string shown;
    for (const auto& a : args) shown += lumbra::Concat(" ", std::string_view(a).substr(0, 60));
    ExpectOrderlyEnd(r, shown);
    return r;
  }
  RunResult Lumbra(const std::vector<std::string>& args) const { return Lumbra(args, Env()); }

  testutil::TempDir t_;
};

// Makes `levels` nested directories named "d" in `top`, with x.go holding
// `file` in the innermost; descends by descriptor, so that no path passes
// the system's limit.
void MakeChain(const std::string& top, int levels, const std::string& file) {
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0) << strerror(errno);
  for (int i = 0; i < levels; i++) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << strerror(errno);
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(next, 0) << strerror(errno);
    close(fd);
    fd = next;
  }
  int f = openat(fd, "x.go", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(f, 0);
  ASSERT_EQ(write(f, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  close(f);
  close(fd);
}

// Removes a chain made by MakeChain one level at a time (the temporary
// folder's own removal works by path and would stop at the limit).
void RemoveChain(const std::string& top) {
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  for (;;) {
    int d = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    if (d < 0) break;
    unlinkat(d, "x.go", 0);
    bool more = renameat(d, "d", fd, "next") == 0;
    close(d);
    unlinkat(fd, "d", AT_REMOVEDIR);
    if (!more || renameat(fd, "next", fd, "d") != 0) break;
  }
  close(fd);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * n);
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// A tree deeper than a path may be long ends the walk with the examination
// error; one that fits is listed down to its last level.
TEST_F(Robust, VeryDeepDirectoryTrees) {
  t_.Mkdir("gopath/src/ex/deep");
  t_.Mkdir("gopath/src/ex/fits");
  MakeChain(Dir("ex/deep"), 3000, "package x\n");
  MakeChain(Dir("ex/fits"), 1000, "package x\n");
  RunResult deep = Lumbra({"--package-path", "ex/deep", "--provided"});
  RunResult fits = Lumbra({"--package-path", "ex/fits", "--provided"});
  RemoveChain(Dir("ex/deep"));
  RemoveChain(Dir("ex/fits"));

  EXPECT_EQ(deep.status, 1);
  EXPECT_EQ(deep.out, "");
  EXPECT_TRUE(deep.err.starts_with("lstat " + Dir("ex/deep/d/d/d/"))) << deep.err.substr(0, 200);
  EXPECT_TRUE(deep.err.ends_with("/d: file name too long\n")) << deep.err.substr(0, 200);

  EXPECT_EQ(fits.status, 0) << fits.err.substr(0, 500);
  std::string path = "ex/fits" + Repeat("/d", 1000);
  EXPECT_EQ(fits.out, path + "\n");
}

// Bytes that are not UTF-8 and names of the longest allowed length pass
// through the walk, the loader and every report; so do line ends, up to the
// line reports, which refuse them (tested with the reports).
TEST_F(Robust, OddNames) {
  const std::string bad = "d\xff\xfe";
  const std::string longdir(255, 'n');
  Src("ex/n/n.go", "package n\n");
  Src("ex/n/" + bad + "/b\x80.go", "package b\n");
  Src("ex/n/" + longdir + "/" + std::string(252, 'm') + ".go", "package l\n");
  Src("ex/nl/a\nb.go", "package n\n");
  Src("ex/nl/x\ny/y.go", "package y\n");

  RunResult provided = Lumbra({"--package-path", "ex/n", "--provided"});
  EXPECT_EQ(provided.status, 0) << provided.err;
  EXPECT_EQ(provided.out, "ex/n\nex/n/" + bad + "\nex/n/" + longdir + "\n");

  RunResult json = Lumbra({"--package-path", "ex/n", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"packages\":[\"ex/n\",\"ex/n/d\\ufffd\\ufffd\",\"ex/n/" + longdir +
                "\"],\"dependencies\":{\"ex/n\":[],\"ex/n/d\\ufffd\\ufffd\":[],"
                "\"ex/n/" + longdir + "\":[]},\"tests\":{},\"main\":{}}\n");
  json = Lumbra({"--package-path", "ex/nl", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"packages\":[\"ex/nl\",\"ex/nl/x\\ny\"],\"dependencies\":{\"ex/nl\":[],"
            "\"ex/nl/x\\ny\":[]},\"tests\":{},\"main\":{}}\n");

  RunResult install = Lumbra({"--package-path", "ex/n", "--to-install"});
  EXPECT_EQ(install.status, 0) << install.err;
  EXPECT_NE(install.out.find(Dir("ex/n/" + bad + "/b\x80.go") + "\n"), std::string::npos);
  EXPECT_NE(install.out.find(Dir("ex/n/" + longdir) + "/" + std::string(252, 'm') + ".go\n"),
            std::string::npos);
}

// Links in loops, FIFOs, sockets and NUL bytes: each package fails with
// the loader's message for it, and nothing waits on a FIFO.
TEST_F(Robust, SpecialFilesAndBrokenSources) {
  t_.Mkdir("gopath/src/ex/loop");
  ASSERT_EQ(symlink("a", Dir("ex/loop/b").c_str()), 0);
  ASSERT_EQ(symlink("b", Dir("ex/loop/a").c_str()), 0);
  ASSERT_EQ(symlink("a", Dir("ex/loop/x.go").c_str()), 0);
  Src("ex/loop/l.go", "package loop\n");
  Src("ex/dirlink/l.go", "package dirlink\n");
  ASSERT_EQ(symlink(".", Dir("ex/dirlink/self").c_str()), 0);
  ASSERT_EQ(symlink("..", Dir("ex/dirlink/up.go").c_str()), 0);
  Src("ex/fifo/f.go", "package fifo\n");
  ASSERT_EQ(mkfifo(Dir("ex/fifo/x.go").c_str(), 0644), 0);
  Src("ex/fifomd/f.go", "package fifomd\n");
  ASSERT_EQ(mkfifo(Dir("ex/fifomd/x.md").c_str(), 0644), 0);
  Src("ex/sock/a.go", "package sock\n");
  {
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = Dir("ex/sock/s.go");
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << strerror(errno);
    close(s);
  }
  Src("ex/nul/n.go", std::string("package nul\n\0\n", 14));
  Src("ex/nulimport/n.go", std::string("package n\nimport \"a\0b\"\n", 24));
  Src("ex/self/s.go", "package self\n\nimport _ \"ex/self\"\n");

  struct Case {
    std::string project;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"ex/loop", 1, "",
       "package ex/loop: open " + Dir("ex/loop/x.go") + ": too many levels of symbolic links\n"},
      // A link to a directory is not walked; named like a Go file, it is
      // read as one and fails as the old loader's read did.
      {"ex/dirlink", 1, "",
       "package ex/dirlink: read " + Dir("ex/dirlink/up.go") + ": read " + Dir("ex/dirlink/up.go") +
           ": is a directory\n"},
      {"ex/fifo", 1, "", "package ex/fifo: read " + Dir("ex/fifo/x.go") + ": not a regular file\n"},
      {"ex/fifomd", 0, "ex/fifomd\n", ""},
      {"ex/sock", 1, "",
       "package ex/sock: open " + Dir("ex/sock/s.go") + ": no such device or address\n"},
      {"ex/nul", 1, "", "package ex/nul: read " + Dir("ex/nul/n.go") + ": unexpected NUL in input\n"},
      {"ex/nulimport", 1, "",
       "package ex/nulimport: read " + Dir("ex/nulimport/n.go") + ": unexpected NUL in input\n"},
      {"ex/self", 1, "", "import cycle not allowed\npackage ex/self\n\timports ex/self\n\n"},
  };
  for (const Case& c : cases) {
    RunResult r = Lumbra({"--package-path", c.project, "--provided", "-e", ".md"});
    EXPECT_EQ(r.status, c.status) << c.project << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.project;
    EXPECT_EQ(r.err, c.err) << c.project;
  }
  // The FIFO gathered by extension is named, never opened.
  RunResult r = Lumbra({"--package-path", "ex/fifomd", "--to-install", "-e", ".md"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(Dir("ex/fifomd/x.md") + "\n"), std::string::npos) << r.out;
}

// FIFOs where the loader reads files of its own: the GOROOT's version files
// and zversion.go, a package's archive and a command's executable. None is
// waited on; each reads as an empty file.
TEST_F(Robust, FifosAmongTheLoadersFiles) {
  t_.Mkdir("goroot/src/internal/goversion");
  t_.Mkdir("gopath/bin");
  t_.Mkdir("gopath/pkg/linux_amd64/ex");
  t_.Write("goroot/src/runtime/internal/sys/a.go", "package sys\n");
  for (const char* fifo : {"goroot/VERSION", "goroot/src/internal/goversion/goversion.go",
                           "goroot/src/runtime/internal/sys/zversion.go", "gopath/bin/c",
                           "gopath/pkg/linux_amd64/ex/l.a"}) {
    ASSERT_EQ(mkfifo(t_.Sub(fifo).c_str(), 0644), 0) << fifo;
  }
  Src("ex/c/c.go", "package main\n\nimport \"ex/l\"\n\nfunc main() {}\n");
  Src("ex/l/l.go", "package l\n\nimport \"runtime/internal/sys\"\n");

  RunResult r = Lumbra({"--package-path", "ex", "--imported", "--all-deps"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("ex/l\ninfo(ex/l): &load.PackagePublic{")) << r.out.substr(0, 200);
  EXPECT_TRUE(r.out.ends_with("\nruntime/internal/sys\n")) << r.out.substr(0, 200);
  r = Lumbra({"--package-path", "ex", "--to-install"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Dir("ex/c") + "\n" + Dir("ex/c/c.go") + "\n" + Dir("ex/l") + "\n" +
                       Dir("ex/l/l.go") + "\n");
}

// A 50 MB file of one long expression is parsed whole; an expression nested
// a million levels deep fails with the parser's limit, not the stack.
TEST_F(Robust, HugeAndDeeplyNestedSources) {
  if (testutil::kThreadSanitizer) GTEST_SKIP() << "too deep for ThreadSanitizer's call records";
  std::string huge = "package h\n\nvar X = ";
  huge.reserve(50u << 20);
  while (huge.size() < (50u << 20)) huge += "1 + ";
  huge += "1\n";
  Src("ex/huge/h.go", huge);
  huge.clear();
  huge.shrink_to_fit();
  Src("ex/nest/n.go", "package n\n\nvar X = " + std::string(1000000, '(') + "1" +
                          std::string(1000000, ')') + "\n");

  RunResult r = Lumbra({"--package-path", "ex/huge", "--provided"});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 500);
  EXPECT_EQ(r.out, "ex/huge\n");
  r = Lumbra({"--package-path", "ex/nest", "--provided"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with(Dir("ex/nest/n.go") + ":3:")) << r.err.substr(0, 500);
  EXPECT_TRUE(r.err.ends_with(": exceeded max nesting depth\n")) << r.err.substr(0, 500);
}

// An import chain 5000 packages long (the loader keeps its own stack): the
// first package's one dependency is listed with a record whose Deps hold
// the rest of the chain, and the whole tree's artifact has every link.
TEST_F(Robust, LongImportChain) {
  constexpr int kLength = 5000;
  for (int i = 0; i < kLength; i++) {
    std::string text = "package p\n";
    if (i + 1 < kLength) text += "\nimport _ \"ex/chain/p" + std::to_string(i + 1) + "\"\n";
    Src("ex/chain/p" + std::to_string(i) + "/p.go", text);
  }
  auto count = [](const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
    return n;
  };
  RunResult r = Lumbra({"--package-path", "ex/chain/p0", "--imported"});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 500);
  EXPECT_TRUE(r.out.starts_with("ex/chain/p1\ninfo(ex/chain/p1): &load.PackagePublic{"))
      << r.out.substr(0, 200);
  EXPECT_EQ(count(r.out, "\n"), 2u);
  size_t deps = r.out.find("Deps:[]string{");
  ASSERT_NE(deps, std::string::npos);
  EXPECT_EQ(count(r.out.substr(deps, r.out.find('}', deps) - deps), "\"ex/chain/p"),
            static_cast<size_t>(kLength - 2));

  r = Lumbra({"--package-path", "ex/chain", "--json"});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 500);
  // The packages list and the 4999 packages that import one.
  EXPECT_EQ(count(r.out, ":[\"ex/chain/p"), static_cast<size_t>(kLength));
  EXPECT_NE(r.out.find("\"ex/chain/p4998\":[\"ex/chain/p4999\"],\"ex/chain/p4999\":[]"),
            std::string::npos);
}

// Extreme environments: a GOPATH of 1000 entries, a GOROOT that is a file
// (refused), no HOME and no GOROOT, and 100 KB values in every variable the
// program reads.
TEST_F(Robust, ExtremeEnvironments) {
  Src("ex/p/p.go", "package p\n\nimport \"fmt\"\n");
  std::string many;
  for (int i = 0; i < 1000; i++) many += t_.Sub("missing" + std::to_string(i)) + ":";

  auto env = Env();
  env["GOPATH"] = many + t_.Sub("gopath");
  RunResult r = Lumbra({"--package-path", "ex/p", "--provided"}, env);
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 500);
  EXPECT_EQ(r.out, "ex/p\n");
  env["GOPATH"] = many;
  r = Lumbra({"--package-path", "ex/p", "--provided"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Path ex/p not found on " + many + "\n");

  env = Env();
  env["GOROOT"] = Dir("ex/p/p.go");
  r = Lumbra({"--package-path", "ex/p", "--imported"}, env);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "cannot find GOROOT directory: " + Dir("ex/p/p.go") + "\n");
  EXPECT_EQ(r.out, "");

  // The built-in default: the toolchain found when lumbra was configured.
  env = Env();
  env.erase("HOME");
  env.erase("GOROOT");
  r = Lumbra({"--package-path", "ex/p", "--provided"}, env);
  if (testutil::OracleGoroot().empty()) {
    EXPECT_EQ(r.status, 2) << r.err.substr(0, 500);
  } else {
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 500);
    EXPECT_EQ(r.out, "ex/p\n");
  }

  const std::string big(100000, 'x');
  for (const char* name : {"GOROOT", "GOOS", "GOARCH", "CGO_ENABLED", "GOBIN", "GO386", "GCCGO",
                           "HOME", "PWD", "PATH", "GOARM"}) {
    env = Env();
    env[name] = big;
    r = Lumbra({"--package-path", "ex/p", "--provided"}, env);
    if (std::string(name) == "GOARM") {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.err.ends_with(" Invalid GOARM value. Must be 5, 6, or 7.\n")) << r.err;
    } else if (std::string(name) == "GOROOT") {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "cannot find GOROOT directory: " + big + "\n");
    } else {
      EXPECT_EQ(r.status, 0) << name << ": " << r.err.substr(0, 500);
      EXPECT_EQ(r.out, "ex/p\n") << name;
    }
  }
  env = Env();
  env["GOPATH"] = big;
  r = Lumbra({"--package-path", "ex/p", "--provided"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Path ex/p not found on " + big + "\n");
  // A 100 KB argument, as the package path and as an ignore pattern.
  r = Lumbra({"--package-path", big, "--provided"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Path " + big + " not found on " + t_.Sub("gopath") + "\n");
  r = Lumbra({"--package-path", "ex/p", "--provided", "-r", big});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 500);
  EXPECT_EQ(r.out, "ex/p\n");
}

}  // namespace
