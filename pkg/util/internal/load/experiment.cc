#include "pkg/util/internal/load/experiment.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace load {

namespace {

using Names = std::vector<std::string_view>;

// What one release level knows of experiments. A row holds from its release
// on, until the next row's.
struct ExperimentRow {
  int release;
  Names names;          // every experiment GOEXPERIMENT may name, in byte order
  Names everywhere;     // on by default on every architecture
  Names regabi;         // the register-ABI experiments, named together "regabi"
  Names regabi_arches;  // the architectures on which those are on by default
  Names regabi_pinned;  // those of them on which GOEXPERIMENT cannot turn them off
  bool regabi_elsewhere;  // whether GOEXPERIMENT may turn them on elsewhere
};

// Only the 1.19 row is checked against a real toolchain (its tool tags under
// each GOARCH and GOEXPERIMENT); the 1.17 and 1.18 rows hold what those
// releases turned on by default as far as it is known. A newer release uses
// the newest row.
const ExperimentRow kRows[] = {
    {17,
     {"fieldtrack", "preemptibleloops", "regabiargs", "regabidefer", "regabig", "regabireflect",
      "regabiwrappers", "staticlockranking"},
     {},
     {"regabiwrappers", "regabig", "regabireflect", "regabidefer", "regabiargs"},
     {"amd64"},
     {},
     true},
    {18,
     {"fieldtrack", "heapminimum512kib", "pacerredesign", "preemptibleloops", "regabiargs",
      "regabiwrappers", "staticlockranking", "unified"},
     {"pacerredesign"},
     {"regabiwrappers", "regabiargs"},
     {"amd64", "arm64", "ppc64", "ppc64le"},
     {},
     true},
    {19,
     {"boringcrypto", "fieldtrack", "heapminimum512kib", "preemptibleloops", "regabiargs",
      "regabiwrappers", "staticlockranking", "unified"},
     {},
     {"regabiwrappers", "regabiargs"},
     {"amd64", "arm64", "ppc64", "ppc64le", "riscv64"},
     {"amd64", "arm64", "ppc64", "ppc64le"},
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

lumbra::Result<std::vector<std::string>> Experiments(int release, const std::string& goarch,
                                                     const std::string& goexperiment) {
  lumbra::Result<std::vector<std::string>> result;
  if (release < kExperimentRelease) return result;
  const ExperimentRow& row = RowFor(release);
  const bool regabi_here = Has(row.regabi_arches, goarch);
  std::set<std::string> on(row.everywhere.begin(), row.everywhere.end());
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
