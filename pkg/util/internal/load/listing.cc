/*
 * Turns listing arguments into package records and resolves the test imports of those records.
 * Arguments are cleaned and their patterns expanded first, then each distinct path is loaded
 * through the run's loader, and staleness is computed only once the whole list is loaded. A first
 * argument that names a Go file takes a separate route that skips expansion. Test imports stay as
 * written until a caller asks for their vendor resolution, which needs a record that a listing on
 * the same run returned.
 */
#include "pkg/util/internal/load/listing.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <set>

#include "pkg/base/fscache.h"
#include "pkg/base/path.h"
#include "pkg/base/fatal.h"
#include "pkg/golang/quote.h"
#include "pkg/util/internal/load/importpath.h"
#include "pkg/util/internal/load/loader.h"
#include "pkg/util/internal/load/match.h"
#include "pkg/util/internal/load/stale.h"
#include "pkg/util/internal/load/vendor.h"

namespace load {
namespace {

// Whether the argument names a Go file rather than a package. Before release
// 14 every argument ending in ".go" does; from then on only one that names an
// existing file that is not a directory, so that a package such as
// github.com/nats-io/nats.go lists like any other.
bool NamesGoFile(const Settings& s, lumbra::FsCache& fs, const std::string& arg) {
  if (!arg.ends_with(".go")) return false;
  if (s.release < 14) return true;
  const std::string abs = lumbra::IsAbsPath(arg) ? lumbra::CleanPath(arg)
                                                 : lumbra::JoinPath({s.cwd, arg});
  const lumbra::FileStatus& st = fs.Stat(abs);
  return st.ok() && !st.IsDir();
}

void WarnNoMatch(const std::string& pattern) {
  std::string line = "warning: " + golang::Quote(pattern) + " matched no packages\n";
  fwrite(line.data(), 1, line.size(), stderr);
  fflush(stderr);
}

// The arguments in canonical form, with patterns expanded to the paths they
// match.
std::vector<std::string> ExpandArgs(RunContext& run, const std::vector<std::string>& args) {
  std::vector<std::string> in = args.empty() ? std::vector<std::string>{"."} : args;
  std::vector<std::string> out;
  Loader& loader = *run.loader;
  const Settings& s = run.settings;
  HasPackageFn has_package = [&loader](const std::string& dir, const std::string& name) {
    // The flag is off for local names and for names with a vendor element that more path follows:
    // "vendor/x" and "a/vendor/x" turn it off, while "a/vendor" leaves it on.
    bool check = !IsLocalImport(name) && name.find("/vendor/") == std::string::npos &&
                 name.rfind("vendor/", 0) != 0;
    const DirScan& scan = loader.PeekScan(dir, IsLocalImport(name) ? "" : name, check);
    return !scan.no_go_files;
  };
  for (const std::string& raw : in) {
    std::string arg = CleanArg(raw);
    std::vector<std::string> matched;
    if (IsMetaPackage(arg)) {
      matched = MatchPackages(s, run.fs, arg, has_package);
    } else if (arg.find("...") != std::string::npos) {
      matched = IsLocalImport(arg) ? MatchPackagesInFS(s, run.fs, arg, has_package)
                                   : MatchPackages(s, run.fs, arg, has_package);
    } else {
      // A plain path goes through without a look at the disk, so one that names nothing still
      // reaches the loader and can come back as a record with an error, not as a warning here.
      out.push_back(std::move(arg));
      continue;
    }
    if (matched.empty()) WarnNoMatch(arg);
    for (std::string& m : matched) out.push_back(std::move(m));
  }
  return out;
}

// Ends the run when the staleness evaluation met a missing tool.
void EndRunIfToolMissing(const lumbra::ErrorPtr& error) {
  if (error == nullptr) return;
  lumbra::FatalPlain(error->Message(), NoSuchToolError::kExitStatus);
}

}  // namespace


std::vector<PackagePublic*> PackagesAndErrors(RunContext& run, const std::vector<std::string>& args) {
  Loader& loader = *run.loader;
  if (!args.empty() && NamesGoFile(run.settings, run.fs, args[0])) {
    Package* p = loader.LoadFiles(args[0]);
    EndRunIfToolMissing(ComputeStale(run, p));
    return {p};
  }
  std::vector<Package*> pkgs;
  std::set<std::string> seen_arg;
  std::set<Package*> seen_pkg;
  for (const std::string& arg : ExpandArgs(run, args)) {
    // Duplicates are dropped twice: by text, which spares a second load, and then by record, since
    // two spellings may load as the same package. The order of first appearance is kept.
    if (!seen_arg.insert(arg).second) continue;
    Package* p = loader.LoadArg(arg);
    if (!seen_pkg.insert(p).second) continue;
    pkgs.push_back(p);
  }
  for (Package* p : pkgs) EndRunIfToolMissing(ComputeStale(run, p));
  return std::vector<PackagePublic*>(pkgs.begin(), pkgs.end());
}

StringList VendoredImportPaths(RunContext& run, PackagePublic* pkg, const StringList& paths) {
  if (!paths || paths->empty()) return std::nullopt;
  // The cast is unchecked, so the record must be one the loader made as a Package.
  const Package& p = *static_cast<Package*>(pkg);
  VendorParent parent{p.Root, p.Dir, p.ImportPath, p.local};
  ModuleImports& modules = run.loader->modules();
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& path : *paths) {
    std::string resolved = ResolveImportPath(&modules, parent, path);
    // Duplicates are judged after resolution, so two written paths that resolve to one appear
    // once. The set takes its own copy before the string is moved out.
    if (seen.insert(resolved).second) out.push_back(std::move(resolved));
  }
  std::sort(out.begin(), out.end());
  return out;
}

void VendorTestImports(RunContext& run, PackagePublic* pkg) {
  Package& p = *static_cast<Package*>(pkg);
  // Records are shared between listings; without this flag a second call would resolve paths that
  // are already resolved.
  if (p.test_imports_vendored) return;
  p.TestImports = VendoredImportPaths(run, pkg, p.TestImports);
  p.XTestImports = VendoredImportPaths(run, pkg, p.XTestImports);
  p.test_imports_vendored = true;
}

}  // namespace load
