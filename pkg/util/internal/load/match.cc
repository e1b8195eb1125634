#include "pkg/util/internal/load/match.h"

#include <set>

#include "pkg/base/path.h"
#include "pkg/util/internal/load/importpath.h"

namespace load {
namespace {

// Stands for a "vendor" element followed by more elements; no wildcard
// matches it.
constexpr char kVendorMark = '\x01';

// `s` with every "vendor" element that has elements after it replaced by
// kVendorMark.
std::string MarkVendor(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string_view::npos) {
      out.append(s.substr(i));
      break;
    }
    std::string_view elem = s.substr(i, j - i);
    if (elem == "vendor") {
      out.push_back(kVendorMark);
    } else {
      out.append(elem);
    }
    out.push_back('/');
    i = j + 1;
  }
  return out;
}

// Glob match where "..." matches any run of characters other than kVendorMark.
bool Glob(std::string_view pattern, std::string_view name) {
  // reach[j]: the pattern prefix consumed so far matches name[0:j].
  std::vector<char> reach(name.size() + 1, 0), next(name.size() + 1, 0);
  reach[0] = 1;
  size_t i = 0;
  while (i < pattern.size()) {
    std::fill(next.begin(), next.end(), 0);
    if (pattern.compare(i, 3, "...") == 0) {
      for (size_t j = 0; j <= name.size(); ++j) {
        if (!reach[j]) continue;
        next[j] = 1;
        for (size_t k = j; k < name.size() && name[k] != kVendorMark; ++k) next[k + 1] = 1;
      }
      i += 3;
    } else {
      for (size_t j = 0; j < name.size(); ++j) {
        if (reach[j] && name[j] == pattern[i]) next[j + 1] = 1;
      }
      i += 1;
    }
    reach.swap(next);
  }
  return reach[name.size()] != 0;
}

bool SkippedElem(std::string_view elem) {
  return (!elem.empty() && (elem[0] == '.' || elem[0] == '_')) || elem == "testdata";
}

// Walks the directories below `root` in sorted pre-order without following
// links (the root itself may be one); `visit` gets each directory's path
// relative to `root` ("" for the root) and returns false to skip its subtree.
void WalkDirs(lumbra::FsCache& fs, const std::string& root,
              const std::function<bool(const std::string&)>& visit) {
  if (!fs.IsDir(root)) return;
  std::vector<std::string> stack = {""};
  while (!stack.empty()) {
    std::string rel = std::move(stack.back());
    stack.pop_back();
    if (!visit(rel)) continue;
    const lumbra::DirListing& listing = fs.ReadDir(rel.empty() ? root : root + "/" + rel);
    for (auto it = listing.entries.rbegin(); it != listing.entries.rend(); ++it) {
      if (!it->is_dir) continue;
      stack.push_back(rel.empty() ? it->name : rel + "/" + it->name);
    }
  }
}

}  // namespace

bool MatchPattern(std::string_view pattern, std::string_view name) {
  std::string p = MarkVendor(pattern), n = MarkVendor(name);
  if (Glob(p, n)) return true;
  if (p.size() >= 4 && p.compare(p.size() - 4, 4, "/...") == 0) {
    return Glob(std::string_view(p).substr(0, p.size() - 4), n);
  }
  return false;
}

bool TreeCanMatch(std::string_view pattern, std::string_view name) {
  size_t wild = pattern.find("...");
  if (wild == std::string_view::npos) return name == pattern || pattern.rfind(std::string(name) + "/", 0) == 0;
  std::string_view prefix = pattern.substr(0, wild);
  // The subtree of `name` holds matches when name extends the literal
  // prefix, or when the literal prefix extends name's subtree.
  if (name.size() >= prefix.size()) return name.substr(0, prefix.size()) == prefix;
  return prefix.substr(0, name.size()) == name && prefix[name.size()] == '/';
}

std::vector<std::string> MatchPackages(const Settings& settings, lumbra::FsCache& fs,
                                       const std::string& pattern, const HasPackageFn& has_package) {
  const bool meta = IsMetaPackage(pattern);
  std::vector<std::string> out;
  std::set<std::string> have = {"builtin"};
  std::vector<std::string> trees;
  if (!settings.goroot.empty()) trees.push_back(settings.goroot);
  if (pattern != "std" && pattern != "cmd") {
    for (const std::string& t : settings.gopath) trees.push_back(t);
  }
  for (const std::string& tree : trees) {
    const std::string src = lumbra::JoinPath({tree, "src"});
    const std::string root = pattern == "cmd" ? src + "/cmd" : src;
    WalkDirs(fs, root, [&](const std::string& rel) {
      std::string name = pattern == "cmd" ? (rel.empty() ? "cmd" : "cmd/" + rel) : rel;
      if (name.empty()) return true;  // the "src" directory itself
      if (SkippedElem(lumbra::BasePath(name))) return false;
      if (pattern == "std" && (!IsStandardImportPath(name) || name == "cmd")) return false;
      if (!meta && !TreeCanMatch(pattern, name)) return false;
      if (!have.insert(name).second) return true;
      if (!meta && !MatchPattern(pattern, name)) return true;
      if (has_package(src + "/" + name, name)) out.push_back(name);
      return true;
    });
  }
  return out;
}

std::vector<std::string> MatchPackagesInFS(const Settings& settings, lumbra::FsCache& fs,
                                           const std::string& pattern,
                                           const HasPackageFn& has_package) {
  size_t wild = pattern.find("...");
  std::string_view literal = std::string_view(pattern).substr(0, wild);
  size_t slash = literal.rfind('/');
  std::string start = lumbra::CleanPath(slash == std::string_view::npos ? "" : literal.substr(0, slash + 1));
  const bool dot_prefix = pattern.rfind("./", 0) == 0;
  const std::string base = lumbra::JoinPath({settings.cwd, start});
  std::vector<std::string> out;
  WalkDirs(fs, base, [&](const std::string& rel) {
    if (!rel.empty() && SkippedElem(lumbra::BasePath(rel))) return false;
    std::string clean = rel.empty() ? start : lumbra::JoinPath({start, rel});
    std::string name = dot_prefix && clean != "." && clean.rfind("../", 0) != 0 ? "./" + clean : clean;
    if (!MatchPattern(pattern, name)) return true;
    if (has_package(rel.empty() ? base : base + "/" + rel, name)) out.push_back(name);
    return true;
  });
  return out;
}

}  // namespace load
