// The loader's full record of a package: the public part that listings hand
// out, and the internal part that only the loader reads.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_LOADED_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_LOADED_H_

#include <cstdint>
#include <string>
#include <vector>

#include "pkg/util/internal/load/record.h"
#include "pkg/util/internal/load/dirscan.h"

namespace load {

struct Package;

// What the staleness evaluation keeps about one record between listings
// (see stale.cc). It is valid only while `owner` is the record holding it,
// so a copy of a record starts with none.
struct StaleState {
  const Package* owner = nullptr;
  uint64_t epoch = 0;         // the listing that last visited it
  uint64_t flips_seen = 0;    // the flip count when rule 10 was last checked
  bool settled = false;       // found not stale; the rules' answer is kept
  bool reached_deps = false;  // ...by a rule after rule 10, so it depends on the deps
  bool seen_early = false;    // its flag was visible to others before its evaluation
  uint64_t evaluated = 0;     // from release 20: the listing that last evaluated it
  // It and everything it reaches were last evaluated with no package
  // turning stale and no error made meanwhile, at these counts (StaleMemo):
  // while both stay there, evaluating them again changes nothing.
  bool clean = false;
  uint64_t clean_flips = 0;
  uint64_t clean_errors = 0;
  // From release 20: its Stale and StaleReason, found with every import in
  // its closure evaluated (no import cycle reached) and no package without
  // Go files reached, hold while no error is made (StaleMemo::errors stays
  // at `kept_errors`): it and its closure are not walked again.
  bool kept = false;
  uint64_t kept_errors = 0;
};

// A loaded package. Owned by the loader's package cache for the whole run.
struct Package : PackagePublic {
  // The records of the resolved imports, in Imports order ("C" left out).
  std::vector<Package*> imports;
  // From release 20, what a build of the package compiles against: the
  // records of its resolved imports, then those of the implicit
  // dependencies that the toolchain itself adds (staleness walks these),
  // without the imports that led back to the package through a cycle.
  std::vector<Package*> build_imports;

  std::string target;     // the internal install target (may be set where Target is "")
  // The build identifier, made on demand (BuildIDOf) once loading ran to its
  // end; `id_place` is then its place (from 1) among the records whose
  // loading did, and only dependencies of a lower place enter it, as if
  // each were made at the end of its loading.
  mutable std::string build_id;
  mutable bool build_id_made = false;
  uint64_t id_place = 0;
  bool local = false;     // listed as a local directory outside every tree
  bool cmdline = false;   // made from Go files named on the command line
  bool loaded = false;    // loading ran to its end (imports resolved)
  bool loading = false;   // its imports are being loaded now (cycle detection)
  bool is_cmd = false;    // Name is "main"
  bool uses_swig = false; // the directory has SWIG files (DirScan::uses_swig)
  bool test_imports_vendored = false;  // VendorTestImports ran on it

  // Positions of the imports as written, from the directory scan.
  ImportPositions import_pos;

  StaleState stale;
};

// The record of dependency i of `p` (Deps holds records the loader made).
inline const Package* DepAt(const Package& p, size_t i) {
  return static_cast<const Package*>(p.Deps.records()[i]);
}

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_LOADED_H_
