#include "pkg/util/internal/load/modpath.h"

#include <sys/stat.h>

#include <optional>
#include <vector>

#include "pkg/base/file.h"
#include "pkg/base/fscache.h"
#include "pkg/base/path.h"
#include "pkg/base/text.h"
#include "pkg/golang/quote.h"
#include "pkg/util/internal/load/importpath.h"

namespace load {
namespace {

// The release from which major-version paths resolve.
constexpr int kModuleRelease = 11;

// Whether `dir` holds a go.mod that is not a directory (links followed).
bool HasGoMod(lumbra::FsCache& fs, const std::string& dir) {
  const lumbra::FileStatus& st = fs.Stat(dir + "/go.mod");
  return st.ok() && !S_ISDIR(st.st.st_mode);
}

}  // namespace

bool IsVersionElement(std::string_view elem) {
  if (elem.size() < 2 || elem[0] != 'v' || elem[1] == '0' || elem == "v1") return false;
  for (size_t i = 1; i < elem.size(); ++i) {
    if (elem[i] < '0' || elem[i] > '9') return false;
  }
  return true;
}

bool HasVersionElement(std::string_view path) {
  size_t end = path.size();
  for (size_t i = path.size(); i-- > 0;) {
    if (path[i] != '/') continue;
    if (IsVersionElement(path.substr(i + 1, end - i - 1))) return true;
    end = i;
  }
  return false;
}

std::string GoModModulePath(std::string_view text) {
  constexpr std::string_view kModule = "module ";
  size_t at = 0;
  if (text.substr(0, kModule.size()) != kModule) {
    at = text.find("\nmodule ");
    if (at == std::string_view::npos) return "";
    ++at;
  }
  std::string_view line = text.substr(at + kModule.size());
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  line = lumbra::TrimSpace(line);
  if (!line.empty() && line[0] == '"') return golang::Unquote(line).value_or("");
  return std::string(line);
}

const std::string& ModuleImports::Resolve(const VendorParent& parent, const std::string& path) {
  if (settings_.release < kModuleRelease || !HasVersionElement(path) || IsLocalImport(path) ||
      lumbra::IsAbsPath(path) || !InModule(parent)) {
    return path;
  }
  auto [it, inserted] = searched_.try_emplace(path);
  if (inserted) it->second = Search(path);
  return it->second;
}

// Whether the parent's directory, or one above it up to and including its
// tree's "src" directory, holds a go.mod that gives a module path. Every directory passed on the way
// keeps its answer.
bool ModuleImports::InModule(const VendorParent& parent) {
  if (parent.root.empty()) return false;
  const std::string src = lumbra::JoinPath({parent.root, "src"});
  std::string dir = lumbra::CleanPath(parent.dir);
  if (!lumbra::PathHasPrefix(dir, src)) {
    std::optional<std::string> rel = RelativeSubdir(paths_, src, dir);
    if (!rel) return false;
    dir = lumbra::JoinPath({src, *rel});
  }
  const std::string key_prefix = src + '\n';
  std::vector<std::string> passed;
  bool found = false;
  for (std::string d = dir;; d = lumbra::DirPath(d)) {
    auto it = in_module_.find(key_prefix + d);
    if (it != in_module_.end()) {
      found = it->second;
      break;
    }
    passed.push_back(key_prefix + d);
    // A go.mod that gives no module path (empty, only a go line, unreadable)
    // does not put the code in a module: the search goes on upward.
    if (HasGoMod(fs_, d) && !ModulePath(d).empty()) {
      found = true;
      break;
    }
    if (d.size() <= src.size()) break;
  }
  for (std::string& key : passed) in_module_.emplace(std::move(key), found);
  return found;
}

// The module path of the go.mod in `dir`, "" when there is none.
const std::string& ModuleImports::ModulePath(const std::string& dir) {
  auto [it, inserted] = mod_path_.try_emplace(dir);
  if (inserted) {
    // A FIFO in its place is never waited on.
    lumbra::Result<std::string> text = lumbra::ReadFile(dir + "/go.mod", {.regular_only = true});
    if (text.ok()) it->second = GoModModulePath(text.value);
  }
  return it->second;
}

// The resolution of `path`, which has a version element, for code in a
// module.
std::string ModuleImports::Search(const std::string& path) {
  if (FindInTrees(settings_, fs_, path)) return path;
  size_t end = path.size();  // the end of the element after the slash at i
  for (size_t i = path.size(); i-- > 0;) {
    if (path[i] != '/') continue;
    if (IsVersionElement(std::string_view(path).substr(i + 1, end - i - 1))) {
      const std::optional<TreeDir> m = FindInTrees(settings_, fs_, std::string_view(path).substr(0, i));
      const std::string_view module = m ? std::string_view(ModulePath(m->dir)) : std::string_view();
      if (!module.empty()) {
        if (module == std::string_view(path).substr(0, end)) {
          return path.substr(0, i) + path.substr(end);
        }
        return path;
      }
    }
    end = i;
  }
  return path;
}

std::string ResolveImportPath(ModuleImports* modules, const VendorParent& parent,
                              const std::string& path) {
  std::string vendored = modules->vendor().Resolve(parent, path);
  if (vendored != path) return vendored;
  return modules->Resolve(parent, path);
}

}  // namespace load
