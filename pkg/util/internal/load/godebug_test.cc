#include "pkg/util/internal/load/godebug.h"

#include <gtest/gtest.h>

namespace load {
namespace {

TEST(GodebugValue, LastItemForTheKeyWins) {
  struct Case {
    const char* godebug;
    const char* want;
  } cases[] = {
      {"", ""},
      {"installgoroot=all", "all"},
      {"foo=1,installgoroot=all", "all"},
      {"installgoroot=all,installgoroot=x", "x"},
      {"installgoroot=x,installgoroot=all", "all"},
      {" installgoroot=all", ""},       // blanks are part of the key
      {"installgoroot=all ", "all "},   // ...and of the value
      {"installgoroot", ""},            // no "=": no setting
      {"xinstallgoroot=all", ""},
      {",,installgoroot=a=b,", "a=b"},  // the value runs to the next comma
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GodebugValue(c.godebug, "installgoroot"), c.want) << c.godebug;
  }
}

}  // namespace
}  // namespace load
