/*
 * Runs Walk over real temporary trees and compares the exact sequence of callback calls, which
 * Recorder writes down as lines of text, with the expected one. A test steers the walk by giving
 * Recorder an answer function, and WalkLines hands back the lines and the walk's own error. The
 * permission test goes through RunUnprivileged, which may do the work in a forked child. Very deep
 * trees are built and removed through directory descriptors, and their walks use small callbacks
 * in place of Recorder.
 */
#include "pkg/util/walk.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace util {
namespace {

// Records every call as one line: "D path", "F path" (not a directory),
// "E path: error" (no status), "R path: error" (read error of a directory).
struct Recorder {
  std::vector<std::string> lines;
  // Consulted after the line for the call has been stored, so an answer function may look at
  // lines.back() to see what kind of call it is answering.
  std::function<WalkStep(const std::string&)> answer = [](const std::string&) {
    return WalkStep::Continue();
  };

  WalkStep operator()(const std::string& path, const struct stat* info,
                      const lumbra::ErrorPtr& err) {
    // The null status has to be ruled out first, because the last branch reads it. An error that
    // comes with a status means a directory that was examined but whose entries could not be read.
    if (info == nullptr) {
      lines.push_back("E " + path + ": " + (err ? err->Message() : "<no error>"));
    } else if (err) {
      lines.push_back("R " + path + ": " + err->Message());
    } else {
      lines.push_back((S_ISDIR(info->st_mode) ? "D " : "F ") + path);
    }
    return answer(path);
  }
};

std::vector<std::string> WalkLines(const std::string& root, Recorder& rec,
                                   lumbra::ErrorPtr* out_err = nullptr) {
  // A new cache for each call, so no answer from an earlier walk is reused.
  lumbra::FsCache fs;
  // Passed by reference because a WalkFunc stores a copy of what it is given: the lines would then
  // collect in the copy and rec.lines would stay empty.
  lumbra::ErrorPtr err = Walk(fs, root, std::ref(rec));
  if (out_err) *out_err = err;
  return rec.lines;
}

TEST(Walk, SortedPreOrderWithoutFollowingLinks) {
  testutil::TempDir t;
  const std::string r = t.path();
  t.Write("p/B.md", "");
  t.Write("p/a.md", "");
  t.Write("p/a-b.md", "");
  t.Write("p/a/z.md", "");
  t.Mkdir("p/a/empty");
  t.Write("p/\xc3\xa9", "");  // sorts after every ASCII name
  ASSERT_EQ(symlink("a", t.Sub("p/link").c_str()), 0);
  // A link that names itself cannot be followed, but it can be examined as a link, so it is
  // expected as an ordinary "F" entry.
  ASSERT_EQ(symlink("loop", t.Sub("p/loop").c_str()), 0);
  ASSERT_EQ(mkfifo(t.Sub("p/fifo").c_str(), 0644), 0);
  Recorder rec;
  // "B.md" comes before "a" because B is 0x42 and a is 0x61. Sorting is by name within one
  // directory, so "a" and all it holds come before "a-b.md" and "a.md"; sorting whole paths would
  // put "a/z.md" last of these, since "/" (0x2f) is above "-" (0x2d) and "." (0x2e).
  EXPECT_EQ(WalkLines(r + "/p/", rec), (std::vector<std::string>{
                                           "D " + r + "/p/",
                                           "F " + r + "/p/B.md",
                                           "D " + r + "/p/a",
                                           "D " + r + "/p/a/empty",
                                           "F " + r + "/p/a/z.md",
                                           "F " + r + "/p/a-b.md",
                                           "F " + r + "/p/a.md",
                                           "F " + r + "/p/fifo",
                                           "F " + r + "/p/link",
                                           "F " + r + "/p/loop",
                                           "F " + r + "/p/\xc3\xa9",
                                       }));
}

// The root is reported just as it was given, while the paths below it are cleaned: "//d//" stays
// in the root's own line and its entry becomes "/d/x".
TEST(Walk, RootForms) {
  testutil::TempDir t;
  const std::string r = t.path();
  t.Write("d/x", "");
  t.Write("file", "");
  ASSERT_EQ(symlink("d", t.Sub("ln").c_str()), 0);
  ASSERT_EQ(symlink("selfloop", t.Sub("selfloop").c_str()), 0);
  struct Case {
    std::string root;
    std::vector<std::string> want;
    bool fails;
  } cases[] = {
      // A link to a directory is walked when named with a trailing "/" ...
      {r + "/ln/", {"D " + r + "/ln/", "F " + r + "/ln/x"}, false},
      // ... and is a plain entry without it.
      {r + "/ln", {"F " + r + "/ln"}, false},
      {r + "//d//", {"D " + r + "//d//", "F " + r + "/d/x"}, false},
      {r + "/file/", {"E " + r + "/file/: lstat " + r + "/file/: not a directory"}, true},
      {r + "/none/", {"E " + r + "/none/: lstat " + r + "/none/: no such file or directory"},
       true},
      {r + "/selfloop/",
       {"E " + r + "/selfloop/: lstat " + r + "/selfloop/: too many levels of symbolic links"},
       true},
  };
  for (const Case& c : cases) {
    Recorder rec;
    // The recorder's answer to an unexaminable entry is to fail with the error.
    rec.answer = [&rec](const std::string&) {
      // Walk returns the answer's error and not the one it passed in, so err holds "stop" while
      // the lstat text is found in the recorded line.
      return rec.lines.back()[0] == 'E' ? WalkStep::Fail(lumbra::MakeError("stop"))
                                        : WalkStep::Continue();
    };
    lumbra::ErrorPtr err;
    EXPECT_EQ(WalkLines(c.root, rec, &err), c.want) << c.root;
    EXPECT_EQ(err != nullptr, c.fails) << c.root;
  }
}

// One tree is walked several times, with a special answer at a single path. A skip at the file a/1
// drops a/2 and goes on with b, because it ends the directory that holds the file. A failure at
// b/1 leaves b/2 and c unvisited.
TEST(Walk, SkipAndStop) {
  testutil::TempDir t;
  const std::string r = t.path() + "/p";
  for (const char* f : {"p/a/1", "p/a/2", "p/b/1", "p/b/2", "p/c"}) t.Write(f, "");
  struct Case {
    const char* name;
    std::string at;
    WalkStep step;
    std::vector<std::string> want;
    std::string error;
  } cases[] = {
      {"skip a directory", r + "/a", WalkStep::SkipDir(),
       {"D " + r, "D " + r + "/a", "D " + r + "/b", "F " + r + "/b/1", "F " + r + "/b/2",
        "F " + r + "/c"},
       ""},
      {"skip the root", r, WalkStep::SkipDir(), {"D " + r}, ""},
      {"skip at a file skips its siblings", r + "/a/1", WalkStep::SkipDir(),
       {"D " + r, "D " + r + "/a", "F " + r + "/a/1", "D " + r + "/b", "F " + r + "/b/1",
        "F " + r + "/b/2", "F " + r + "/c"},
       ""},
      {"stop", r + "/b/1", WalkStep::Fail(lumbra::MakeError("boom")),
       {"D " + r, "D " + r + "/a", "F " + r + "/a/1", "F " + r + "/a/2", "D " + r + "/b",
        "F " + r + "/b/1"},
       "boom"},
  };
  for (const Case& c : cases) {
    Recorder rec;
    rec.answer = [&c](const std::string& path) {
      return path == c.at ? c.step : WalkStep::Continue();
    };
    lumbra::ErrorPtr err;
    EXPECT_EQ(WalkLines(r, rec, &err), c.want) << c.name;
    EXPECT_EQ(err ? err->Message() : "", c.error) << c.name;
  }
}

// Runs `fn` in a child process as the unprivileged user "nobody" when the
// test runs as root (permissions do not bind root), else in this process,
// and returns what it produced.
std::string RunUnprivileged(const std::function<std::string()>& fn) {
  // Without root the permissions already apply, so no child is needed.
  if (geteuid() != 0) return fn();
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Groups are given up before the user, because a process that is no longer root may not change
    // them.
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
        setresuid(65534, 65534, 65534) != 0) {
      _exit(2);
    }
    std::string out = fn();
    ssize_t put = write(fds[1], out.data(), out.size());
    // _exit keeps the child from carrying on with the test as a second copy, and from flushing
    // stdio buffers inherited from the parent. Status 3 marks output that was not written in full.
    _exit(put == static_cast<ssize_t>(out.size()) ? 0 : 3);
  }
  // The parent has to drop its own write end, or read would never report the end of the data and
  // the loop below would hang.
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t got;
  while ((got = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, got);
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained: a child with more output than the pipe holds would
  // block in write, and a parent already waiting would never empty it.
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return out;
}

TEST(Walk, UnreadableAndUnsearchableDirectories) {
  testutil::TempDir t;
  const std::string r = t.path() + "/p";
  t.Write("p/closed/hidden", "");
  t.Write("p/noexec/seen", "");
  t.Write("p/z", "");
  // Lets the other user through: without search permission on the temporary directory and on p,
  // the child could not reach the entries below.
  ASSERT_EQ(chmod(t.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(t.Sub("p").c_str(), 0755), 0);
  // Examining a directory needs search permission on its parent only, so this one still gives a
  // "D" line, and then an "R" line when its entries are read.
  ASSERT_EQ(chmod(t.Sub("p/closed").c_str(), 0), 0);
  // Readable but not searchable: the name "seen" can be listed, but the entry cannot be examined,
  // which gives an "E" line.
  ASSERT_EQ(chmod(t.Sub("p/noexec").c_str(), 0644), 0);
  // The recorder lives inside the function because a forked child has its own memory; only the
  // returned text gets back to the parent.
  std::string got = RunUnprivileged([&] {
    Recorder rec;
    // Walk on after the entry that cannot be examined.
    lumbra::FsCache fs;
    lumbra::ErrorPtr err = Walk(fs, r, std::ref(rec));
    std::string out;
    for (const std::string& l : rec.lines) out += l + "\n";
    return out + (err ? "error: " + err->Message() : "ok");
  });
  EXPECT_EQ(got, "D " + r + "\n" +
                     "D " + r + "/closed\n" +
                     "R " + r + "/closed: open " + r + "/closed: permission denied\n" +
                     "D " + r + "/noexec\n" +
                     "E " + r + "/noexec/seen: lstat " + r + "/noexec/seen: permission denied\n" +
                     "F " + r + "/z\n" + "ok");
}

// Builds a chain of `depth` directories named "d" below `root` with
// directory descriptors, so no path length limit applies, and removes it the
// same way.
void MakeChain(const std::string& root, int depth) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // Each level is opened from its parent before the parent is closed, so no more than two of these
  // descriptors are open at once, however long the chain.
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << i;
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  close(fd);
}

void RemoveChain(const std::string& root, int depth) {
  std::vector<int> fds = {open(root.c_str(), O_RDONLY | O_DIRECTORY)};
  for (int i = 0; i < depth && fds.back() >= 0; ++i) {
    fds.push_back(openat(fds.back(), "d", O_RDONLY | O_DIRECTORY));
  }
  // Deepest first, since a directory must be empty to be removed. With depth 2 the list holds
  // root, d and d/d; i takes 2 and then 1, which removes "d" from fds[1] and then from fds[0]. The
  // root itself stays.
  for (size_t i = fds.size(); i-- > 1;) {
    close(fds[i]);
    unlinkat(fds[i - 1], "d", AT_REMOVEDIR);
  }
  close(fds[0]);
}

TEST(Walk, DeepTreesUseNoStack) {
  testutil::TempDir t;
  // Within the system's path length limit every level is visited, in order.
  const int shallow = 1500;
  t.Mkdir("ok");
  // Each level adds the two bytes "/d", so 1500 levels add 3000, which leaves room below Linux's
  // limit of 4096 for a path.
  MakeChain(t.Sub("ok"), shallow);
  int dirs = 0;
  size_t last_len = 0;
  bool growing = true;
  lumbra::FsCache fs;
  lumbra::ErrorPtr err = Walk(fs, t.Sub("ok"), [&](const std::string& p, const struct stat* info,
                                                   const lumbra::ErrorPtr& e) {
    if (info && S_ISDIR(info->st_mode) && !e) ++dirs;
    // In a single chain each directory is followed by its one child, so every call must bring a
    // longer path than the call before.
    growing = growing && p.size() > last_len;
    last_len = p.size();
    return WalkStep::Continue();
  });
  EXPECT_EQ(err, nullptr);
  // One more than the chain, for the root "ok" itself.
  EXPECT_EQ(dirs, shallow + 1);
  EXPECT_TRUE(growing);
  RemoveChain(t.Sub("ok"), shallow);

  // Beyond it the walker reports the long path as its error; nothing crashes.
  const int deep = 5000;
  t.Mkdir("deep");
  // 5000 levels add 10000 bytes, far past the limit, so the walk cannot reach the bottom.
  MakeChain(t.Sub("deep"), deep);
  std::string last_error;
  err = Walk(fs, t.Sub("deep"), [&](const std::string& p, const struct stat* info,
                                    const lumbra::ErrorPtr& e) {
    // Handing back the walker's own error stops the walk here and makes Walk return that same
    // message for the checks below.
    if (info == nullptr) return WalkStep::Fail(e);
    if (e) last_error = e->Message();
    return WalkStep::Continue();
  });
  ASSERT_NE(err, nullptr);
  const std::string msg = err->Message();
  // Only the two ends of the message are checked, as the path between them is thousands of bytes
  // long. The last 20 characters are exactly ": file name too long".
  EXPECT_EQ(msg.rfind("lstat " + t.Sub("deep/d/d"), 0), 0u) << msg.substr(0, 80);
  EXPECT_EQ(msg.substr(msg.size() - 20), ": file name too long");
  RemoveChain(t.Sub("deep"), deep);
}

}  // namespace
}  // namespace util
