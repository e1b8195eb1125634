#include "pkg/util/internal/load/stale.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "pkg/base/concat.h"
#include "pkg/base/errno.h"
#include "pkg/base/fatal.h"
#include "pkg/base/file.h"
#include "pkg/base/path.h"
#include "pkg/util/internal/load/buildid.h"
#include "pkg/util/internal/load/context.h"

namespace load {

namespace {

using lumbra::ErrnoText;

// The start of a reason that names the stale dependency it comes from.
constexpr std::string_view kStaleDependency = "stale dependency: ";

bool Newer(const struct stat& a, const struct stat& b) {
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

using State = StaleState;

using Memo = StaleMemo;

// What the rules read besides the record: the settings and the file system.
struct Inputs {
  const Settings& s;
  lumbra::FsCache& fs;
  RecordedIdCache& recorded;
  BuildIdInputs& ids;
};

void MarkStale(Memo& m, Package* p, State& st, const char* reason) {
  if (!p->Stale && (st.settled || st.seen_early)) m.flips++;
  p->Stale = true;
  p->StaleReason = reason;
}

// The record's own state; a record copied from another starts afresh.
State& StateOf(Package* p) {
  if (p->stale.owner != p) {
    p->stale = State{};
    p->stale.owner = p;
  }
  return p->stale;
}

// The status of one of the toolchain's tools; null when it does not exist.
const lumbra::FileStatus* Tool(const Inputs& in, const char* name) {
  const lumbra::FileStatus& st = in.fs.Stat(lumbra::JoinPath({in.s.goroot, "pkg/tool/linux_amd64", name}));
  if (st.err == ENOENT || st.err == ENOTDIR) return nullptr;
  return &st;
}

// What rules 11 to 16 found: whether the package is stale and why, or the
// tool a rule needed that does not exist (which ends the run).
struct Newness {
  bool stale = false;
  const char* reason = "";
  const char* missing_tool = nullptr;
};

bool AnyDepStale(const Package* p) {
  for (size_t i = 0; i < p->Deps.size(); ++i) {
    const Package* d = DepAt(*p, i);
    if (d != nullptr && d->Stale) return true;
  }
  return false;
}

// Rules 11 to 16 (see stale.h), for a package whose target `t` exists and
// whose dependencies are not stale.
Newness CheckNewer(const Inputs& in, const Package* p, const struct stat& t) {
  lumbra::FsCache& fs = in.fs;
  if (p->Standard) return {false, "standard package in Go release distribution"};
  for (size_t i = 0; i < p->Deps.size(); ++i) {
    const Package* d = DepAt(*p, i);
    if (d == nullptr || d->target.empty()) continue;
    const lumbra::FileStatus& ds = fs.Stat(d->target);
    if (!ds.ok() || Newer(ds.st, t)) return {true, "newer dependency"};
  }
  if (p->Root != in.s.goroot) {
    const lumbra::FileStatus* c = Tool(in, "compile");
    if (c == nullptr) return {.missing_tool = "compile"};
    if (!c->ok() || Newer(c->st, t)) return {true, "newer compiler"};
    if (p->Name == "main") {
      const lumbra::FileStatus* l = Tool(in, "link");
      if (l == nullptr) return {.missing_tool = "link"};
      if (!l->ok() || Newer(l->st, t)) return {true, "newer linker"};
    }
  }
  for (const StringList* list : {&p->GoFiles, &p->CFiles, &p->CXXFiles, &p->MFiles, &p->HFiles,
                                 &p->FFiles, &p->SFiles, &p->CgoFiles, &p->SysoFiles, &p->SwigFiles,
                                 &p->SwigCXXFiles}) {
    if (!list->has_value()) continue;
    for (const std::string& name : **list) {
      const lumbra::FileStatus& fst = fs.Stat(lumbra::JoinPath({p->Dir, name}));
      if (!fst.ok() || Newer(fst.st, t)) return {true, "newer source file"};
    }
  }
  return {false, ""};
}

// Applies the rules of stale.h to one package whose imports were evaluated.
// Sets `*missing_tool` (and leaves the package as it was) when a rule needs
// a tool that does not exist.
void Evaluate(const Inputs& in, Memo& m, Package* p, State& st, const char** missing_tool) {
  if ((p->Goroot || p->Standard) && p->ImportPath == "unsafe") {
    p->Stale = false;
    p->StaleReason = "builtin package";
    return;
  }
  if (p->Error) return MarkStale(m, p, st, "errors loading package");
  if (p->Stale) return;
  if (st.settled) {
    // Every input but the dependencies' flags is fixed for the run.
    if (!st.reached_deps || st.flips_seen == m.flips) return;
    st.flips_seen = m.flips;
    if (AnyDepStale(p)) MarkStale(m, p, st, "stale dependency");
    return;
  }

  lumbra::FsCache& fs = in.fs;
  auto settle = [&](const char* reason, bool reached_deps) {
    p->Stale = false;
    p->StaleReason = reason;
    st.settled = true;
    st.reached_deps = reached_deps;
  };
  if (p->BinaryOnly) {
    if (p->target.empty()) return MarkStale(m, p, st, "no source code for package, but no install target");
    const lumbra::FileStatus& ts = fs.Stat(p->target);
    if (!ts.ok()) {
      MarkStale(m, p, st, "");
      p->StaleReason = "no source code for package, but cannot access install target: stat " +
                       p->target + ": " + ErrnoText(ts.err);
      return;
    }
    return settle("no source code for package", false);
  }
  if (p->target.empty()) return MarkStale(m, p, st, "no install target");
  const lumbra::FileStatus& ts = fs.Stat(p->target);
  if (!ts.ok()) return MarkStale(m, p, st, "cannot stat install target");
  std::optional<std::string> recorded = RecordedBuildID(in.recorded, *p);
  if (recorded && *recorded != BuildIDOf(in.s, in.ids, *p)) {
    return MarkStale(m, p, st, "build ID mismatch");
  }
  st.flips_seen = m.flips;
  if (AnyDepStale(p)) return MarkStale(m, p, st, "stale dependency");
  Newness newness = CheckNewer(in, p, ts.st);
  if (newness.missing_tool != nullptr) {
    *missing_tool = newness.missing_tool;
    return;
  }
  if (newness.stale) return MarkStale(m, p, st, newness.reason);
  settle(newness.reason, true);
}

// Whether the package has no Go or cgo files, so that it is not stale
// while it is the one listed (without an error).
bool NoGoFiles(const Package* p) {
  return !(p->GoFiles && !p->GoFiles->empty()) && !(p->CgoFiles && !p->CgoFiles->empty());
}

bool IsUnsafe(const Package* p) { return (p->Goroot || p->Standard) && p->ImportPath == "unsafe"; }

// Staleness from release 20, where nothing of GOROOT is installed and an
// empty build cache is assumed: every package must be built but "unsafe",
// and a package listed itself that has no Go or cgo files and no error.
void EvaluateUncached(uint64_t epoch, Package* p, bool listed) {
  StateOf(p).evaluated = epoch;
  if (IsUnsafe(p) || (listed && NoGoFiles(p) && !p->Error)) {
    p->Stale = false;
    p->StaleReason.clear();
    return;
  }
  p->Stale = true;
  // The first stale import that passes on a dependency's reason, else the
  // first stale import, in the order the imports were loaded (Imports, then
  // the implicit dependencies). An import not evaluated yet in this listing
  // (one that closes an import cycle) does not count.
  const Package* first = nullptr;
  for (Package* d : p->build_imports) {
    if (d == nullptr || StateOf(d).evaluated != epoch || !d->Stale) continue;
    if (d->StaleReason.starts_with(kStaleDependency)) {
      p->StaleReason = d->StaleReason;
      return;
    }
    if (first == nullptr) first = d;
  }
  p->StaleReason = first != nullptr ? lumbra::Concat(kStaleDependency, first->ImportPath)
                                    : std::string("build ID mismatch");
}

// The walk of ComputeStale from release 20: every package reachable from
// `listed`, imports first, evaluated anew, but for the packages whose
// answer is kept (StaleState::kept): theirs is taken as it is.
//
// An answer is kept when every import of the package was evaluated before
// it and its own answer kept (or could have been). It then depends on no
// order of the walk: a package reached through an import cycle gets another
// answer from each place the walk enters the cycle, and one without Go
// files another when it is listed itself, so neither is kept, nor is any
// package that reaches one. Records gain errors only from the loader, which
// counts them; one made invalidates every kept answer.
void ComputeUncached(Memo& m, uint64_t epoch, Package* listed) {
  struct Frame {
    Package* p;
    size_t next = 0;
    bool keep = true;  // every import met so far has a kept answer
  };
  auto is_kept = [&m](const State& st) { return st.kept && st.kept_errors == m.errors; };
  State& root = StateOf(listed);
  root.epoch = epoch;
  if (is_kept(root)) {
    root.evaluated = epoch;
    return;
  }
  std::vector<Frame> stack;
  stack.push_back({listed});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.p->build_imports.size()) {
      Package* c = f.p->build_imports[f.next++];
      if (c == nullptr) continue;
      State& cs = StateOf(c);
      if (cs.epoch == epoch) {
        // Evaluated in this listing, or on the stack (a cycle).
        if (cs.evaluated != epoch || !is_kept(cs)) f.keep = false;
        continue;
      }
      cs.epoch = epoch;
      if (is_kept(cs)) {
        cs.evaluated = epoch;
        continue;
      }
      stack.push_back({c});
      continue;
    }
    EvaluateUncached(epoch, f.p, stack.size() == 1);
    State& st = StateOf(f.p);
    const bool keep = f.keep && (IsUnsafe(f.p) || !NoGoFiles(f.p) || f.p->Error);
    st.kept = keep;
    st.kept_errors = m.errors;
    stack.pop_back();
    if (!keep && !stack.empty()) stack.back().keep = false;
  }
}

}  // namespace

void InitStaleAtLoad(RunContext& run, Package* p) {
  if (p->cmdline) {
    p->Stale = true;
    p->StaleReason = "files named on command line";
  }
  if (!(p->Goroot || p->Standard) || p->ImportPath != "runtime/internal/sys") return;
  const std::string path = lumbra::JoinPath({p->Dir, "zversion.go"});
  if (!run.fs.Stat(path).ok()) {
    p->Stale = true;
    p->StaleReason = "missing zversion.go";
    run.build_ids.zversion.clear();
    return;
  }
  lumbra::Result<std::string> content = lumbra::ReadFile(path);
  if (!content.ok()) lumbra::Fatal("go: " + content.error->Message());
  run.build_ids.zversion = std::move(content.value);
}

lumbra::ErrorPtr ComputeStale(RunContext& run, Package* listed) {
  if (listed == nullptr) return nullptr;
  const Inputs in{run.settings, run.fs, run.build_ids.recorded, run.build_ids};
  Memo& m = run.stale;
  const uint64_t epoch = ++m.epoch;
  // Records made from named files are not kept by the loader's caches; one
  // may take the place of an earlier one, so nothing is remembered of it.
  if (listed->cmdline) listed->stale.owner = nullptr;
  if (run.settings.release >= 20) {
    ComputeUncached(m, epoch, listed);
    return nullptr;
  }

  // Post-order walk with an explicit stack: a package is evaluated once all
  // of its imports (the implicit dependencies included) were. An import met
  // while still on the stack (a cycle) has its flag read before its own
  // evaluation.
  // A package whose whole closure is clean at the current flip count is
  // not walked again.
  struct Frame {
    Package* p;
    State* st;
    uint64_t flips;     // the counts when it was pushed
    uint64_t errors;
    size_t next = 0;
    bool clean = true;  // every import met so far is clean
  };
  auto is_clean = [&m](const State& st) {
    return st.clean && st.clean_flips == m.flips && st.clean_errors == m.errors;
  };
  std::vector<Frame> stack;
  State& root = StateOf(listed);
  if (is_clean(root)) return nullptr;
  root.epoch = epoch;
  stack.push_back({listed, &root, m.flips, m.errors});
  while (!stack.empty()) {
    Frame& f = stack.back();
    const std::vector<Package*>& kids = f.p->imports;
    if (f.next < kids.size()) {
      Package* c = kids[f.next++];
      if (c == nullptr) continue;
      State& cs = StateOf(c);
      if (cs.epoch == epoch) {
        if (!cs.settled && !c->Stale) cs.seen_early = true;
        f.clean = f.clean && is_clean(cs);
        continue;
      }
      if (is_clean(cs)) continue;
      cs.epoch = epoch;
      stack.push_back({c, &cs, m.flips, m.errors});
      continue;
    }
    const char* missing_tool = nullptr;
    Evaluate(in, m, f.p, *f.st, &missing_tool);
    if (missing_tool != nullptr) return std::make_shared<NoSuchToolError>(missing_tool);
    const bool clean = f.clean && m.flips == f.flips && m.errors == f.errors;
    if (clean) {
      f.st->clean = true;
      f.st->clean_flips = m.flips;
      f.st->clean_errors = m.errors;
    }
    stack.pop_back();
    if (!stack.empty()) stack.back().clean = stack.back().clean && clean;
  }
  return nullptr;
}

}  // namespace load
