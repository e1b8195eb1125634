// Major-version import paths: from release 11 on, code in a module that
// imports "M/v2/sub" is served by the directory of M when M's go.mod declares
// the module "M/v2", as libraries installed without their version element
// (Debian's /usr/share/gocode) need.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_MODPATH_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_MODPATH_H_

#include <string>
#include <string_view>
#include <unordered_map>

#include "pkg/base/fscache.h"
#include "pkg/util/internal/load/settings.h"
#include "pkg/util/internal/load/vendor.h"

namespace load {

// Whether `elem` is a version element: "v" and decimal digits, the first of
// them not 0, "v1" excepted ("v2" and "v10" are; "v0", "v05" and "v1" are not).
bool IsVersionElement(std::string_view elem);

// Whether some element of `path` after its first is a version element.
bool HasVersionElement(std::string_view path);

// The module path that the text of a go.mod file declares: the rest of its
// first line that begins with "module " (at the start of the text or after a
// line end), without a trailing carriage return, trimmed of white space, and
// unquoted when it begins with a double quote. "" when there is no such line
// or the quoted form is not a valid string literal.
std::string GoModModulePath(std::string_view text);

// The major-version rule for one run, with its answers kept: per importing
// directory whether it is in a module, per directory the module path of its
// go.mod, and per path what it resolves to in a module. So each distinct
// (importing directory, path) costs two lookups once they are known.
class ModuleImports {
 public:
  ModuleImports(const Settings& settings, lumbra::FsCache& fs) : settings_(settings), fs_(fs) {}

  // The file-system answers it asks for.
  lumbra::FsCache& fs() { return fs_; }
  // The paths it, and every other rule that compares directories through
  // their links, resolved for the run.
  PathExpander& paths() { return paths_; }
  // Vendor resolution, with its answers per importer kept for the run.
  VendorResolver& vendor() { return vendor_; }

  // The path that `path`, as written in `parent` and left unchanged by
  // vendor resolution, resolves to: "M/sub" for "M/vN/sub" when the parent
  // is in a module, "M/vN/sub" names no directory in any tree, and the
  // innermost M (version elements taken right to left) whose directory has a
  // go.mod with a module path declares exactly "M/vN"; else `path`.
  const std::string& Resolve(const VendorParent& parent, const std::string& path);

 private:
  bool InModule(const VendorParent& parent);
  const std::string& ModulePath(const std::string& dir);
  std::string Search(const std::string& path);

  const Settings& settings_;
  lumbra::FsCache& fs_;
  PathExpander paths_;
  VendorResolver vendor_{fs_};
  std::unordered_map<std::string, bool> in_module_;        // by tree "src" "\n" directory
  std::unordered_map<std::string, std::string> mod_path_;  // by directory
  std::unordered_map<std::string, std::string> searched_;  // by path
};

// Vendor resolution of `path` for `parent`, then, when it left the path
// unchanged, the major-version rule. `modules` is never null.
std::string ResolveImportPath(ModuleImports* modules, const VendorParent& parent,
                              const std::string& path);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_MODPATH_H_
