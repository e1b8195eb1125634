#include "pkg/util/internal/load/experiment.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace load {

namespace {

using Names = std::vector<std::string_view>;

// An experiment on by default only on some targets.
struct TargetDefault {
  std::string_view name;
  Names arches;     // the architectures it is on for; empty: all of them
  Names not_goos;   // the systems it is off for
};

// What one release level knows of experiments. A row holds from its release
// on, until the next row's.
struct ExperimentRow {
  int release;
  Names names;          // every experiment GOEXPERIMENT may name, in byte order
  Names everywhere;     // on by default for every target
  std::vector<TargetDefault> some_targets;  // on by default for some targets
  Names regabi;         // the register-ABI experiments, named together "regabi"
  Names regabi_arches;  // the architectures on which those are on by default
  Names regabi_pinned;  // those of them on which GOEXPERIMENT cannot turn them off
  bool regabi_elsewhere;  // whether GOEXPERIMENT may turn them on elsewhere
};

const Names kRegabi = {"regabiwrappers", "regabiargs"};
const TargetDefault kDwarf5 = {"dwarf5", {}, {"aix", "darwin", "ios"}};

// The rows from 1.19 on are checked against the releases' toolchains (their
// tool tags under each GOARCH, GOOS and GOEXPERIMENT); the 1.17 and 1.18
// rows hold what those releases turned on by default as far as it is known.
// A release without a row of its own (1.20, 1.25, a newer one) uses the row
// before it.
const ExperimentRow kRows[] = {
    {17,
     {"fieldtrack", "preemptibleloops", "regabiargs", "regabidefer", "regabig", "regabireflect",
      "regabiwrappers", "staticlockranking"},
     {},
     {},
     {"regabiwrappers", "regabig", "regabireflect", "regabidefer", "regabiargs"},
     {"amd64"},
     {},
     true},
    {18,
     {"fieldtrack", "heapminimum512kib", "pacerredesign", "preemptibleloops", "regabiargs",
      "regabiwrappers", "staticlockranking", "unified"},
     {"pacerredesign"},
     {},
     kRegabi,
     {"amd64", "arm64", "ppc64", "ppc64le"},
     {},
     true},
    {19,
     {"boringcrypto", "fieldtrack", "heapminimum512kib", "preemptibleloops", "regabiargs",
      "regabiwrappers", "staticlockranking", "unified"},
     {},
     {},
     kRegabi,
     {"amd64", "arm64", "ppc64", "ppc64le", "riscv64"},
     {"amd64", "arm64", "ppc64", "ppc64le"},
     false},
    {21,
     {"arenas", "boringcrypto", "cacheprog", "cgocheck2", "coverageredesign", "fieldtrack",
      "heapminimum512kib", "loopvar", "pagetrace", "preemptibleloops", "regabiargs",
      "regabiwrappers", "staticlockranking"},
     {"coverageredesign"},
     {},
     kRegabi,
     {"amd64", "arm64", "ppc64", "ppc64le", "riscv64"},
     {"amd64", "arm64", "ppc64", "ppc64le", "riscv64"},
     false},
    {22,
     {"allocheaders", "arenas", "boringcrypto", "cacheprog", "cgocheck2", "coverageredesign",
      "exectracer2", "fieldtrack", "heapminimum512kib", "loopvar", "newinliner", "pagetrace",
      "preemptibleloops", "rangefunc", "regabiargs", "regabiwrappers", "staticlockranking"},
     {"allocheaders", "coverageredesign", "exectracer2"},
     {},
     kRegabi,
     {"amd64", "arm64", "loong64", "ppc64", "ppc64le", "riscv64"},
     {"amd64", "arm64", "ppc64", "ppc64le", "riscv64"},
     false},
    {23,
     {"aliastypeparams", "arenas", "boringcrypto", "cacheprog", "cgocheck2", "coverageredesign",
      "fieldtrack", "heapminimum512kib", "loopvar", "newinliner", "preemptibleloops",
      "rangefunc", "regabiargs", "regabiwrappers", "staticlockranking"},
     {"coverageredesign"},
     {},
     kRegabi,
     {"amd64", "arm64", "loong64", "ppc64", "ppc64le", "riscv64"},
     {"amd64", "arm64", "loong64", "ppc64", "ppc64le", "riscv64"},
     false},
    {24,
     {"aliastypeparams", "arenas", "boringcrypto", "cacheprog", "cgocheck2", "coverageredesign",
      "fieldtrack", "heapminimum512kib", "loopvar", "newinliner", "preemptibleloops",
      "rangefunc", "regabiargs", "regabiwrappers", "spinbitmutex", "staticlockranking",
      "swissmap", "synchashtriemap", "synctest"},
     {"aliastypeparams", "coverageredesign", "swissmap", "synchashtriemap"},
     {{"spinbitmutex", {"386", "amd64", "arm", "arm64", "ppc64", "ppc64le"}, {}}},
     kRegabi,
     {"amd64", "arm64", "loong64", "ppc64", "ppc64le", "riscv64"},
     {"amd64", "arm64", "loong64", "ppc64", "ppc64le", "riscv64"},
     false},
    {26,
     {"arenas", "boringcrypto", "cgocheck2", "dwarf5", "fieldtrack", "goroutineleakprofile",
      "greenteagc", "heapminimum512kib", "jsonv2", "loopvar", "newinliner", "preemptibleloops",
      "randomizedheapbase64", "regabiargs", "regabiwrappers", "runtimefreegc", "runtimesecret",
      "simd", "sizespecializedmalloc", "staticlockranking"},
     {"greenteagc", "randomizedheapbase64"},
     {kDwarf5},
     kRegabi,
     {"amd64", "arm64", "loong64", "ppc64", "ppc64le", "riscv64", "s390x"},
     {"amd64", "arm64", "loong64", "ppc64", "ppc64le", "riscv64"},
     false},
    {27,
     {"arenas", "boringcrypto", "cgocheck2", "dwarf5", "fieldtrack", "greenteagc",
      "heapminimum512kib", "jsonv2", "loopvar", "mapsplitgroup", "newinliner",
      "preemptibleloops", "randomizedheapbase64", "regabiargs", "regabiwrappers",
      "runtimefreegc", "runtimesecret", "simd", "sizespecializedmalloc", "staticlockranking"},
     {"greenteagc", "jsonv2", "randomizedheapbase64", "sizespecializedmalloc"},
     {kDwarf5},
     kRegabi,
     {"amd64", "arm64", "loong64", "ppc64", "ppc64le", "riscv64", "s390x"},
     {"amd64", "arm64", "loong64", "ppc64", "ppc64le", "riscv64", "s390x"},
     false},
};

bool Has(const Names& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The row for `release` (at least kExperimentRelease).
const ExperimentRow& RowFor(int release) {
  const ExperimentRow* row = &kRows[0];
  for (const ExperimentRow& r : kRows) {
    if (r.release <= release) row = &r;
  }
  return *row;
}

void Set(std::set<std::string>* on, std::string_view name, bool value) {
  if (value) {
    on->emplace(name);
  } else {
    on->erase(std::string(name));
  }
}

}  // namespace

int NewestExperimentRelease() { return std::end(kRows)[-1].release; }

lumbra::Result<std::vector<std::string>> Experiments(int release, const std::string& goos,
                                                     const std::string& goarch,
                                                     const std::string& goexperiment) {
  lumbra::Result<std::vector<std::string>> result;
  if (release < kExperimentRelease) return result;
  const ExperimentRow& row = RowFor(release);
  const bool regabi_here = Has(row.regabi_arches, goarch);
  std::set<std::string> on(row.everywhere.begin(), row.everywhere.end());
  for (const TargetDefault& t : row.some_targets) {
    if ((t.arches.empty() || Has(t.arches, goarch)) && !Has(t.not_goos, goos)) on.emplace(t.name);
  }
  if (regabi_here) on.insert(row.regabi.begin(), row.regabi.end());

  std::string_view rest = goexperiment;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (item.empty()) continue;
    if (item == "none") {
      on.clear();
      continue;
    }
    const bool value = !item.starts_with("no");
    std::string_view name = value ? item : item.substr(2);
    if (name == "regabi") {
      for (std::string_view r : row.regabi) Set(&on, r, value);
    } else if (Has(row.names, name)) {
      Set(&on, name, value);
    } else {
      result.error = lumbra::MakeError("unknown GOEXPERIMENT " + std::string(name));
      return result;
    }
  }
  if (Has(row.regabi_pinned, goarch) || (!regabi_here && !row.regabi_elsewhere)) {
    for (std::string_view r : row.regabi) Set(&on, r, regabi_here);
  }
  // Register arguments need the wrappers.
  if (on.count("regabiargs") != 0 && on.count("regabiwrappers") == 0) {
    result.error = lumbra::MakeError("GOEXPERIMENT regabiargs requires regabiwrappers");
    return result;
  }
  result.value.assign(on.begin(), on.end());
  return result;
}

}  // namespace load
