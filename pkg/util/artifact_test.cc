/*
 * Checks the project record from both ends: ProjectDataJSON turns hand-made records into exact
 * text, and BuildArtifact builds a record from a collector whose state is filled in directly. Both
 * use the same worked example, so the second test must arrive at the text that the first expects
 * from literal data. No listing or GOPATH lookup is set up; the collector gets its package records
 * and standard-library answers beforehand.
 */
#include "pkg/util/artifact.h"

#include <map>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace util {
namespace {

TEST(ProjectDataJSON, Text) {
  struct Case {
    const char* name;
    ProjectData data;
    std::string want;
  };
  // Covers a filled and an empty import list, and a "main" entry keyed by a file path instead of a
  // package path.
  ProjectData worked;
  worked.Packages = {"ex/app", "ex/app/internal/util"};
  worked.Dependencies = {{"ex/app", {"dep/x"}},
                         {"ex/app/cmd/tool", {"ex/app"}},
                         {"ex/app/internal/util", {}}};
  worked.Tests = {{"ex/app", {"dep/y"}}};
  worked.MainFiles = {{"ex/app/cmd/tool/main.go", {"ex/app"}}};

  ProjectData escapes;
  escapes.Packages = {"a<b&c>d"};
  escapes.Dependencies = {{"k<&>", {"q\"b\\s\n\r\t\x01\x7f", "\xe2\x80\xa8\xe2\x80\xa9\xff\xc3\xa9"}}};

  // Keys in byte order: upper case first, "/" after "-".
  ProjectData order;
  // Inserted out of order on purpose; the text must give B, a, a-b, a/b, with the prefix "a" ahead
  // of the longer keys.
  order.Tests = {{"a/b", {}}, {"a-b", {}}, {"B", {}}, {"a", {}}};

  const Case cases[] = {
      {"empty", {}, R"({"packages":null,"dependencies":{},"tests":{},"main":{}})"},
      {"worked example", worked,
       R"({"packages":["ex/app","ex/app/internal/util"],"dependencies":{"ex/app":["dep/x"],)"
       R"("ex/app/cmd/tool":["ex/app"],"ex/app/internal/util":[]},"tests":{"ex/app":["dep/y"]},)"
       R"("main":{"ex/app/cmd/tool/main.go":["ex/app"]}})"},
      {"escapes", escapes,
       R"({"packages":["a\u003cb\u0026c\u003ed"],"dependencies":{"k\u003c\u0026\u003e":)"
       R"(["q\"b\\s\n\r\t\u0001)"
       "\x7f"
       R"(","\u2028\u2029\ufffd)"
       "\xc3\xa9"
       R"("]},"tests":{},"main":{}})"},
      {"key order", order,
       R"({"packages":null,"dependencies":{},"tests":{"B":[],"a":[],"a-b":[],"a/b":[]},"main":{}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProjectDataJSON(c.data), c.want) << c.name;
}

// The worked example, built from collector state by hand: records and
// source files on disk, and the standard-library answers already cached.
TEST(BuildArtifact, WorkedExampleFromCollectorState) {
  testutil::TempDir t;
  t.Write("src/ex/app/app.go", "package app\n\nimport (\n\t\"fmt\"\n\t\"dep/x\"\n)\n");
  t.Write("src/ex/app/cmd/tool/main.go",
          "package main\n\nimport (\n\t\"flag\"\n\t\"ex/app\"\n)\n\nfunc main() {}\n");
  t.Write("src/ex/app/internal/util/util.go", "package util\n");

  std::map<std::string, load::PackagePublic> recs;
  auto add = [&](const std::string& rel, std::vector<std::string> go,
                 std::vector<std::string> imports) -> load::PackagePublic& {
    // A std::map keeps its elements in place as it grows, so the returned reference and the
    // pointers taken later stay valid after further calls.
    load::PackagePublic& p = recs[rel];
    p.Dir = t.Sub("src/" + rel);
    p.ImportPath = rel;
    p.GoFiles = std::move(go);
    p.Imports = std::move(imports);
    return p;
  };
  load::PackagePublic& app = add("ex/app", {"app.go"}, {"dep/x", "fmt"});
  // This file is named in the record but not written to disk; the expected "tests" part comes from
  // TestImports below.
  app.TestGoFiles = std::vector<std::string>{"app_test.go"};
  app.TestImports = std::vector<std::string>{"dep/y", "testing"};
  add("ex/app/cmd/tool", {"main.go"}, {"ex/app", "flag"});
  add("ex/app/internal/util", {"util.go"}, std::vector<std::string>{});

  PackageInfoCollector c;
  // The collector holds pointers into recs, which is declared first and so outlives it.
  for (auto& [rel, p] : recs) c.packageInfos[rel] = &p;
  // "ex/app" must be answered as non-standard too, since the tool imports it and it is expected in
  // the output. The three standard names are the ones that drop out.
  c.isStdPackages = {{"fmt", true},    {"flag", true},  {"testing", true},
                     {"dep/x", false}, {"dep/y", false}, {"ex/app", false}};

  auto r = c.BuildArtifact();
  // The message is evaluated just when the check fails, so the null error of a success is not
  // dereferenced.
  ASSERT_TRUE(r.ok()) << r.error->Message();
  EXPECT_EQ(ProjectDataJSON(r.value),
            R"({"packages":["ex/app","ex/app/internal/util"],"dependencies":{"ex/app":["dep/x"],)"
            R"("ex/app/cmd/tool":["ex/app"],"ex/app/internal/util":[]},"tests":{"ex/app":["dep/y"]},)"
            R"("main":{"ex/app/cmd/tool/main.go":["ex/app"]}})");
}

}  // namespace
}  // namespace util
