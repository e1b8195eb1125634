/*
 * Runs ComputeTarget over a table of made-up packages and checks the path it computes for each. A
 * row holds the few settings and package fields that decide a target, plus the wanted path. The
 * loop at the end copies a row into a fresh Settings and Package, makes the call and compares both
 * result fields. The paths are plain strings and the rows create no directories. To cover a new
 * rule, add a row; the loop changes only when ComputeTarget starts to read another field.
 */
#include "pkg/util/internal/load/target.h"

#include <gtest/gtest.h>

#include <string>

namespace load {
namespace {

// The settings and package fields that decide a target.
struct TargetCase {
  // Shown in the trace of a failed check, so it should tell the row apart from the others.
  const char* name;
  // The defaults are the one platform ComputeTarget does not treat as cross-compiling, so a row
  // that changes either goos or goarch takes the cross-compiled branch. An empty gobin means GOBIN
  // is not set.
  std::string goos = "linux", goarch = "amd64", gobin = "";
  // ComputeTarget picks the command or the archive rules by whether pkg_name is "main". An empty
  // root stands for a package in no tree.
  std::string pkg_name, dir, import_path, root = "";
  bool goroot = false, local = false, cmdline = false;
  // The last release before GOROOT's archives lose their target at 20, so rows that leave it alone
  // test the older rule.
  int release = 19;
  bool install_goroot = false;  // GODEBUG installgoroot=all
  // An empty string means that no target is expected, which is also what a row that leaves this
  // out would check.
  std::string want;
};

// Several rows differ from another in one input, to pin down the order of the checks. The "fmt"
// rows for releases 19 and 20 differ only in release, and the target goes from a path to none. The
// "cmd/vet" row outside GOROOT lands in the tree's bin, since a tool needs both the listed import
// path and the Goroot flag.
TEST(TargetTest, InstallTargets) {
  const std::string R = "/goroot", G = "/gp";
  // Designated initializers must follow the order in which TargetCase declares its fields. Two
  // rows traced: gofmt for linux/arm with GOBIN "/bin2" is no tool, so its name becomes
  // "linux_arm/gofmt" and is joined to GOBIN, giving "/bin2/linux_arm/gofmt". The windows command
  // "ex/c" with the same GOBIN is cross-compiled and outside GOROOT, so its target is empty, and
  // ".exe" is not added to an empty target.
  const TargetCase cases[] = {
      // Archives.
      {.name = "archive in a workspace", .pkg_name = "a", .dir = G + "/src/ex/a", .import_path = "ex/a",
       .root = G, .want = G + "/pkg/linux_amd64/ex/a.a"},
      {.name = "standard archive", .pkg_name = "fmt", .dir = R + "/src/fmt", .import_path = "fmt",
       .root = R, .goroot = true, .want = R + "/pkg/linux_amd64/fmt.a"},
      {.name = "cross-compiled archive", .goos = "windows", .goarch = "386", .pkg_name = "a",
       .dir = G + "/src/ex/a", .import_path = "ex/a", .root = G, .want = G + "/pkg/windows_386/ex/a.a"},
      {.name = "vendored archive", .pkg_name = "v", .dir = G + "/src/ex/vendor/v",
       .import_path = "ex/vendor/v", .root = G, .want = G + "/pkg/linux_amd64/ex/vendor/v.a"},
      {.name = "archive ignores GOBIN", .gobin = "/bin2", .pkg_name = "a", .dir = G + "/src/ex/a",
       .import_path = "ex/a", .root = G, .want = G + "/pkg/linux_amd64/ex/a.a"},
      {.name = "unsafe", .pkg_name = "unsafe", .dir = R + "/src/unsafe", .import_path = "unsafe",
       .root = R, .goroot = true, .want = ""},
      {.name = "local package", .pkg_name = "a", .dir = "/tmp/a", .import_path = "_/tmp/a", .local = true,
       .want = ""},
      {.name = "package in no tree", .pkg_name = "a", .dir = "/x/a", .import_path = "x/a", .want = ""},
      // Commands.
      {.name = "command in a workspace", .pkg_name = "main", .dir = G + "/src/ex/cmd/tool",
       .import_path = "ex/cmd/tool", .root = G, .want = G + "/bin/tool"},
      {.name = "command to GOBIN", .gobin = "/bin2", .pkg_name = "main", .dir = G + "/src/ex/c",
       .import_path = "ex/c", .root = G, .want = "/bin2/c"},
      {.name = "cross-compiled command", .goos = "darwin", .pkg_name = "main", .dir = G + "/src/ex/c",
       .import_path = "ex/c", .root = G, .want = G + "/bin/darwin_amd64/c"},
      {.name = "cross-compiled command with GOBIN", .goarch = "arm", .gobin = "/bin2", .pkg_name = "main",
       .dir = G + "/src/ex/c", .import_path = "ex/c", .root = G, .want = ""},
      {.name = "cross-compiled GOROOT command with GOBIN", .goarch = "arm", .gobin = "/bin2",
       .pkg_name = "main", .dir = R + "/src/cmd/gofmt", .import_path = "cmd/gofmt", .root = R,
       .goroot = true, .want = "/bin2/linux_arm/gofmt"},
      {.name = "windows command", .goos = "windows", .pkg_name = "main", .dir = G + "/src/ex/c",
       .import_path = "ex/c", .root = G, .want = G + "/bin/windows_amd64/c.exe"},
      {.name = "windows command with GOBIN", .goos = "windows", .gobin = "/bin2", .pkg_name = "main",
       .dir = G + "/src/ex/c", .import_path = "ex/c", .root = G, .want = ""},
      {.name = "GOROOT command", .pkg_name = "main", .dir = R + "/src/cmd/gofmt", .import_path = "cmd/gofmt",
       .root = R, .goroot = true, .want = R + "/bin/gofmt"},
      {.name = "GOROOT tool", .gobin = "/bin2", .pkg_name = "main", .dir = R + "/src/cmd/vet",
       .import_path = "cmd/vet", .root = R, .goroot = true, .want = R + "/pkg/tool/linux_amd64/vet"},
      {.name = "cross-compiled GOROOT tool", .goos = "windows", .pkg_name = "main",
       .dir = R + "/src/cmd/compile", .import_path = "cmd/compile", .root = R, .goroot = true,
       .want = R + "/pkg/tool/windows_amd64/compile.exe"},
      {.name = "tool name outside GOROOT", .pkg_name = "main", .dir = G + "/src/cmd/vet",
       .import_path = "cmd/vet", .root = G, .want = G + "/bin/vet"},
      {.name = "local command", .pkg_name = "main", .dir = "/tmp/m", .import_path = "_/tmp/m", .local = true,
       .want = ""},
      {.name = "local command with GOBIN", .gobin = "/bin2", .pkg_name = "main", .dir = "/tmp/m",
       .import_path = "_/tmp/m", .local = true, .want = "/bin2/m"},
      {.name = "named files", .pkg_name = "main", .dir = "/tmp/m", .import_path = "command-line-arguments",
       .cmdline = true, .want = ""},
      {.name = "named files with GOBIN", .goos = "windows", .gobin = "/bin2", .pkg_name = "main",
       .dir = "/tmp/m", .import_path = "command-line-arguments", .cmdline = true, .want = "/bin2/prog.exe"},
      {.name = "named non-command files", .gobin = "/bin2", .pkg_name = "lib", .dir = "/tmp/m",
       .import_path = "command-line-arguments", .cmdline = true, .want = ""},
      // From release 20 GOROOT installs no archives, unless GODEBUG asks.
      {.name = "standard archive, release 20", .pkg_name = "fmt", .dir = R + "/src/fmt",
       .import_path = "fmt", .root = R, .goroot = true, .release = 20, .want = ""},
      {.name = "standard archive, installgoroot=all", .goarch = "arm64", .pkg_name = "fmt",
       .dir = R + "/src/fmt", .import_path = "fmt", .root = R, .goroot = true, .release = 21,
       .install_goroot = true, .want = R + "/pkg/linux_arm64/fmt.a"},
      {.name = "unsafe, installgoroot=all", .pkg_name = "unsafe", .dir = R + "/src/unsafe",
       .import_path = "unsafe", .root = R, .goroot = true, .release = 21, .install_goroot = true,
       .want = ""},
      {.name = "workspace archive, release 21", .pkg_name = "a", .dir = G + "/src/ex/a",
       .import_path = "ex/a", .root = G, .release = 21, .want = G + "/pkg/linux_amd64/ex/a.a"},
      {.name = "GOROOT command, release 21", .goos = "windows", .pkg_name = "main",
       .dir = R + "/src/cmd/gofmt", .import_path = "cmd/gofmt", .root = R, .goroot = true,
       .release = 21, .want = R + "/bin/windows_amd64/gofmt.exe"},
      {.name = "GOROOT tool, release 27", .pkg_name = "main", .dir = R + "/src/cmd/vet",
       .import_path = "cmd/vet", .root = R, .goroot = true, .release = 27,
       .want = R + "/pkg/tool/linux_amd64/vet"},
  };
  // Settings and Package are made anew for each row, so no field carries over from the row before.
  for (const TargetCase& c : cases) {
    // A failed EXPECT does not stop the loop, so the trace is needed to tell which row failed.
    SCOPED_TRACE(c.name);
    Settings s;
    // Only the tool rows depend on this value; other targets are built from the package's Root or
    // from GOBIN.
    s.goroot = R;
    s.gopath = {G};
    s.goos = c.goos;
    s.goarch = c.goarch;
    s.gobin = c.gobin;
    s.release = c.release;
    s.install_goroot = c.install_goroot;
    Package p;
    p.Name = c.pkg_name;
    p.Dir = c.dir;
    p.ImportPath = c.import_path;
    p.Root = c.root;
    // One flag sets both fields, so no row tests a package for which they differ.
    p.Goroot = p.Standard = c.goroot;
    p.local = c.local;
    p.cmdline = c.cmdline;
    p.is_cmd = c.pkg_name == "main";
    // The target of named files comes from the first file, not from Dir: "prog.go" loses its ".go"
    // and gains ".exe" on windows, which gives "/bin2/prog.exe" although Dir ends in "m".
    if (c.cmdline) p.GoFiles = std::vector<std::string>{"prog.go", "util.go"};
    ComputeTarget(s, &p);
    // The public and the internal field are set separately, so both are compared with the same
    // wanted path.
    EXPECT_EQ(p.Target, c.want);
    EXPECT_EQ(p.target, c.want);
  }
}

}  // namespace
}  // namespace load
