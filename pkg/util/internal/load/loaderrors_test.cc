/*
 * Checks the whole text of CannotFindMessage, first with nothing configured and then with every
 * kind of candidate present.
 */
#include "pkg/util/internal/load/loaderrors.h"

#include <errno.h>

#include <gtest/gtest.h>

namespace load {
namespace {

TEST(LoadErrorsTest, CannotFindListsEveryCandidate) {
  Settings none;
  EXPECT_EQ(CannotFindMessage(none, "x/y", {}),
            "cannot find package \"x/y\" in any of:\n\t($GOROOT not set)\n\t($GOPATH not set. For "
            "more details see: 'go help gopath')");
  // Two vendor directories and two GOPATH trees show that only the first of each group is marked.
  Settings s;
  s.goroot = "/r";
  s.gopath = {"/a", "/b"};
  EXPECT_EQ(CannotFindMessage(s, "x\ty", {"/a/src/p/vendor/x\ty", "/a/src/vendor/x\ty"}),
            "cannot find package \"x\\ty\" in any of:\n"
            "\t/a/src/p/vendor/x\ty (vendor tree)\n"
            "\t/a/src/vendor/x\ty\n"
            "\t/r/src/x\ty (from $GOROOT)\n"
            "\t/a/src/x\ty (from $GOPATH)\n"
            "\t/b/src/x\ty");
}

}  // namespace
}  // namespace load
