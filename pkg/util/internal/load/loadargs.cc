// The listing forms that are not import paths: "cmd/" commands, local
// directories and named Go files.
#include "pkg/util/internal/load/loader.h"

#include "pkg/base/errno.h"
#include "pkg/base/fatal.h"
#include "pkg/base/path.h"
#include "pkg/util/internal/load/importpath.h"
#include "pkg/util/internal/load/loaderrors.h"
#include "pkg/util/internal/load/target.h"

namespace load {
// Turns one listing argument into a package record. Where the record is built here, the code fills
// and scans it itself, then Launch either stops at its error or pushes a frame, and Drive works
// frames until none is left. Those paths must push one stack_ entry first, because End pops it;
// LoadImport pushes its own in Begin.
Package* Loader::LoadArg(const std::string& arg) {
  // Exactly one element may follow the prefix: "cmd/vet" matches, while "cmd/" and "cmd/a/b" go on
  // to LoadImport.
  if (arg.starts_with("cmd/") && arg.size() > 4 && arg.find('/', 4) == std::string::npos) {
    auto cached = cmd_cache_.find(arg);
    if (cached != cmd_cache_.end()) return cached->second;
    Package* p = NewPackage();
    cmd_cache_.emplace(arg, p);
    p->ImportPath = arg;
    p->Dir = lumbra::JoinPath({settings_.goroot, "src", arg});
    p->Goroot = true;
    p->Root = settings_.goroot;
    p->Standard = IsStandardImportPath(arg);
    ImportCall call;
    call.path = arg;
    call.src_dir = settings_.cwd;
    stack_.push_back(arg);
    if (!fs_.IsDir(p->Dir)) {
      SetError(p, "cannot find package \".\" in:\n\t" + p->Dir);
    } else {
      ScanOptions options;
      options.import_path = arg;
      Scan(p, options);
    }
    Drive(Launch(call, p));
    if (!p->Error && p->Name != "main") {
      // End has already popped the chain, so it is pushed again for NewError to copy into
      // ImportStack.
      stack_.push_back(arg);
      SetError(p, "expected package main but found package " + p->Name + " in " + p->Dir);
      stack_.pop_back();
    }
    return p;
  }
  std::string path = arg;
  if (IsLocalImport(arg)) {
    std::string rel = TreeImportPath(lumbra::JoinPath({settings_.cwd, arg}));
    // Outside every tree the argument stays local, and Begin resolves it against src_dir.
    if (!rel.empty()) path = rel;
  }
  ImportCall call;
  call.path = path;
  call.src_dir = settings_.cwd;
  return LoadImport(call);
}

Package* Loader::LoadFiles(const std::string& file) {
  const std::string abs = lumbra::IsAbsPath(file) ? lumbra::CleanPath(file)
                                                  : lumbra::JoinPath({settings_.cwd, file});
  const lumbra::FileStatus& st = fs_.Stat(abs);
  if (!st.ok()) lumbra::Fatal("stat " + file + ": " + lumbra::ErrnoText(st.err));
  if (st.IsDir()) lumbra::Fatal(file + " is a directory, should be a Go file");
  const std::string dir = lumbra::DirPath(abs);
  Package* p = NewPackage();
  p->local = true;
  p->cmdline = true;
  LocateLocal(p, dir);
  std::string rel = TreeImportPath(dir);
  // Finish skips the case-collision check for a command-line package whose path is ".".
  p->ImportPath = rel.empty() || p->Root.empty() ? "." : rel;
  p->Standard = p->Goroot && IsStandardImportPath(p->ImportPath);
  ImportCall call;
  call.path = "main";
  call.src_dir = settings_.cwd;
  stack_.push_back(call.path);
  ScanOptions options;
  options.import_path = p->ImportPath;
  options.named_files = true;
  options.files = {lumbra::BasePath(abs)};
  Scan(p, options);
  Drive(Launch(call, p));
  // Replaced only now, since loading and the build identifier use the directory's path; the target
  // is then computed again for the new one.
  p->ImportPath = kCmdlinePath;
  if (!p->Error) ComputeTarget(settings_, p);
  return p;
}

}  // namespace load
