/*
 * Compares error texts with literal strings, covering the C library's messages, the overrides and
 * numbers given without text.
 */
#include "pkg/base/errno.h"

#include <errno.h>

#include <gtest/gtest.h>

namespace lumbra {
namespace {

TEST(ErrnoText, GoStyle) {
  EXPECT_EQ(ErrnoText(EACCES), "permission denied");
  EXPECT_EQ(ErrnoText(ENOENT), "no such file or directory");
  EXPECT_EQ(ErrnoText(ENOTDIR), "not a directory");
  EXPECT_EQ(ErrnoText(ENAMETOOLONG), "file name too long");
  EXPECT_EQ(ErrnoText(ELOOP), "too many levels of symbolic links");
  EXPECT_EQ(ErrnoText(ENXIO), "no such device or address");
  EXPECT_EQ(ErrnoText(ESTALE), "stale NFS file handle");
  EXPECT_EQ(ErrnoText(41), "errno 41");
  EXPECT_EQ(ErrnoText(EHWPOISON), "errno 133");
  // Above EHWPOISON, so the range check answers before strerror_r is asked.
  EXPECT_EQ(ErrnoText(4000), "errno 4000");
}

}  // namespace
}  // namespace lumbra
