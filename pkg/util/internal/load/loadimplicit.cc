// The implicit dependencies: the packages every package, or every cgo
// package, depends on without importing them.
#include "pkg/util/internal/load/loader.h"

#include <algorithm>

#include "pkg/base/path.h"
#include "pkg/util/internal/load/importpath.h"
#include "pkg/util/internal/load/vendor.h"

namespace load {
// Whether the standard package `path` is among the packages that the
// standard package `dep` imports, directly or indirectly (as written,
// vendor-resolved). Kept per `dep` for the run.
bool Loader::DependsOn(const std::string& dep, const std::string& path) {
  if (settings_.goroot.empty()) return false;
  auto [it, inserted] = closures_.try_emplace(dep);
  if (inserted) {
    std::unordered_set<std::string>& seen = it->second;
    std::vector<std::string> work = {dep};
    const std::string src = lumbra::JoinPath({settings_.goroot, "src"});
    while (!work.empty()) {
      std::string q = std::move(work.back());
      work.pop_back();
      std::string dir = src + "/" + q;
      if (!fs_.IsDir(dir)) continue;
      std::vector<std::string> imports;
      auto loaded = cache_.find(q);
      if (loaded != cache_.end() && loaded->second->Imports) {
        imports = *loaded->second->Imports;
      } else {
        const DirScan& scan = PeekScan(dir, q, !HasVendorElement(q));
        if (scan.pkg.Imports) imports = *scan.pkg.Imports;
      }
      if (settings_.release < 24 &&
          (q == "runtime" || (q.starts_with("runtime/internal/") && q != "runtime/internal/sys"))) {
        imports.push_back("runtime/internal/sys");
      }
      VendorParent parent{settings_.goroot, dir, q, false};
      for (const std::string& imp : imports) {
        if (imp == "C" || IsLocalImport(imp) || lumbra::IsAbsPath(imp) || imp.empty()) continue;
        std::string resolved = ResolveImportPath(&modules_, parent, imp);
        if (!IsStandardImportPath(resolved)) continue;
        if (seen.insert(resolved).second) work.push_back(resolved);
      }
    }
  }
  return it->second.count(path) != 0;
}

// The implicit dependencies of a package, in loading order: from release 24
// the toolchain's own, before that the older set, which gives every package
// outside the runtime the runtime and the runtime's own packages
// runtime/internal/sys. An implicit dependency is left out of a standard
// package that it itself depends on: adding it would make a cycle that the
// sources do not have.
std::vector<std::string> Loader::ImplicitImports(const Package& p) {
  if (settings_.release >= 24) return ToolchainImplicitImports(p);
  const std::string& path = p.ImportPath;
  const bool std_pkg = p.Standard && !p.cmdline;
  auto is = [&](std::string_view name) { return std_pkg && path == name; };
  auto cyclic = [&](const std::string& dep) {
    return std_pkg && (path == dep || DependsOn(dep, path));
  };
  std::vector<std::string> out;
  const bool cgo = p.CgoFiles && !p.CgoFiles->empty();
  if (cgo && !is("runtime/cgo") && !cyclic("runtime/cgo")) out.push_back("runtime/cgo");
  if (cgo && !is("runtime/cgo") && !is("runtime/race") && !is("runtime/msan") &&
      !cyclic("syscall")) {
    out.push_back("syscall");
  }
  const bool runtime_internal = std_pkg && path.starts_with("runtime/internal/");
  if (!is("runtime") && !is("unsafe") && !runtime_internal && !cyclic("runtime")) {
    out.push_back("runtime");
    if (p.is_cmd && settings_.goarch == "arm" && !cyclic("math")) out.push_back("math");
  }
  if ((is("runtime") || runtime_internal) && path != "runtime/internal/sys" &&
      !cyclic("runtime/internal/sys")) {
    out.push_back("runtime/internal/sys");
  }
  return out;
}

std::vector<std::string> Loader::ToolchainImplicitImports(const Package& p) {
  const std::string& path = p.ImportPath;
  const bool std_pkg = p.Standard && !p.cmdline;
  auto is = [&](std::string_view name) { return std_pkg && path == name; };
  auto cyclic = [&](const std::string& dep) {
    return std_pkg && (path == dep || DependsOn(dep, path));
  };
  std::vector<std::string> out;
  auto add = [&](const char* dep) {
    if (!cyclic(dep)) out.push_back(dep);
  };
  auto any = [](const StringList& list) { return list && !list->empty(); };
  // SWIG files count even where cgo is off and their lists are absent.
  const bool swig = p.uses_swig;
  if (any(p.CgoFiles) || swig) {
    add("unsafe");
    if (!is("runtime/cgo")) add("runtime/cgo");
    if (!is("runtime/cgo") && !is("runtime/race") && !is("runtime/msan")) add("syscall");
  }
  if (swig) add("sync");
  // The simd package's architecture bridge, where the compiler has one.
  const std::string& arch = settings_.goarch;
  if (settings_.release >= 27 && (arch == "amd64" || arch == "arm64" || arch == "wasm") &&
      p.Imports && std::find(p.Imports->begin(), p.Imports->end(), "simd") != p.Imports->end()) {
    add("simd/internal/bridge");
  }
  if (p.is_cmd) {
    add("runtime");
    if (arch == "arm") add("math");
  }
  return out;
}

}  // namespace load
