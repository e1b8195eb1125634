#include "pkg/util/internal/load/target.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "pkg/base/path.h"

namespace load {

namespace {

// The commands of GOROOT that are installed with the tools, not in bin.
constexpr std::array<std::string_view, 17> kToolCommands = {
    "cmd/addr2line", "cmd/api",  "cmd/asm",  "cmd/compile", "cmd/cgo",     "cmd/cover",
    "cmd/dist",      "cmd/doc",  "cmd/fix",  "cmd/link",    "cmd/newlink", "cmd/nm",
    "cmd/objdump",   "cmd/pack", "cmd/pprof", "cmd/trace",  "cmd/vet",
};

bool IsTool(const Package& p) {
  return p.Goroot &&
         std::find(kToolCommands.begin(), kToolCommands.end(), p.ImportPath) != kToolCommands.end();
}

std::string Platform(const Settings& s) { return s.goos + "_" + s.goarch; }

// The name of a command made from named files: its first file without ".go".
std::string CmdlineName(const Package& p) {
  for (const StringList* list : {&p.GoFiles, &p.CgoFiles, &p.TestGoFiles, &p.XTestGoFiles,
                                 &p.IgnoredGoFiles}) {
    if (!list->has_value() || (*list)->empty()) continue;
    std::string name = (*list)->front();
    if (name.size() > 3 && name.ends_with(".go")) name.resize(name.size() - 3);
    return name;
  }
  return "";
}

// The install target of a command ("" when it has none).
std::string CommandTarget(const Settings& s, const Package& p) {
  if (p.cmdline) {
    std::string name = CmdlineName(p);
    return s.gobin.empty() || name.empty() ? "" : lumbra::JoinPath({s.gobin, name});
  }
  std::string elem = lumbra::BasePath(p.Dir);
  if (IsTool(p)) return lumbra::JoinPath({s.goroot, "pkg/tool", Platform(s), elem});
  const bool cross = s.goos != "linux" || s.goarch != "amd64";
  if (cross) elem = Platform(s) + "/" + elem;
  if (!s.gobin.empty()) {
    // A cross-compiled command is not put in a subdirectory of GOBIN.
    if (cross && !p.Goroot) return "";
    return lumbra::JoinPath({s.gobin, elem});
  }
  if (p.Root.empty()) return "";
  return lumbra::JoinPath({p.Root, "bin", elem});
}

std::string ArchiveTarget(const Settings& s, const Package& p) {
  if (p.local || p.cmdline || p.Root.empty()) return "";
  if ((p.Goroot || p.Standard) && p.ImportPath == "unsafe") return "";
  // From release 20 GOROOT's packages are built into the cache only.
  if (p.Goroot && s.release >= 20 && !s.install_goroot) return "";
  return lumbra::JoinPath({p.Root, "pkg", Platform(s), p.ImportPath + ".a"});
}

}  // namespace

void ComputeTarget(const Settings& s, Package* p) {
  std::string target = p->Name == "main" ? CommandTarget(s, *p) : ArchiveTarget(s, *p);
  if (p->Name == "main" && !target.empty() && s.goos == "windows") target += ".exe";
  p->target = target;
  p->Target = std::move(target);
}

}  // namespace load
