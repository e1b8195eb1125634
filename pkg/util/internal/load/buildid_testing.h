// Test support: compares a reader of recorded build identifiers with the
// toolchain's own "go tool buildid" on installed files.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDID_TESTING_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDID_TESTING_H_

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/testutil/testutil.h"

namespace load {

// For the first `limit` regular files (by name) of GOROOT's directory `rel`,
// expects `read` to give what "go tool buildid" prints. Skips without go.
template <typename Reader>
void ExpectToolchainBuildIDs(const std::string& rel, size_t limit, Reader read) {
  const std::string goroot = testutil::OracleGoroot();
  const std::string go = testutil::GoBinary();
  if (goroot.empty() || go.empty()) GTEST_SKIP() << "go is not installed";
  const std::string dir = goroot + "/" + rel;
  std::vector<std::string> files;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name[0] != '.') files.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(files.begin(), files.end());
  if (files.size() > limit) files.resize(limit);
  if (files.empty()) GTEST_SKIP() << "no files in " << dir;
  testutil::RunOptions o;
  o.clear_env = false;
  int compared = 0;
  for (const std::string& name : files) {
    const std::string path = dir + "/" + name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    testutil::RunResult r = testutil::Run({go, "tool", "buildid", path}, o);
    if (r.status != 0) continue;
    while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    EXPECT_EQ(read(path), std::optional<std::string>(r.out)) << path;
    compared++;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDID_TESTING_H_
