// The toolchain's experiments: which are on for a Go tree's release level and
// the target architecture, as the GOEXPERIMENT setting changes them. Each
// experiment NAME that is on makes the build tag goexperiment.NAME hold.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_EXPERIMENT_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_EXPERIMENT_H_

#include <string>
#include <vector>

#include "pkg/base/error.h"

namespace load {

// The first release level that has experiments (and goexperiment tags).
inline constexpr int kExperimentRelease = 17;

// The experiments that are on, in byte order, for release level `release` on
// `goos`/`goarch` under the GOEXPERIMENT value `goexperiment`.
//
// Below release 17 there are none, whatever `goexperiment` says. From 17 on
// the release's defaults hold, changed by `goexperiment`: a comma-separated
// list, read left to right, of NAME (turns the experiment on), noNAME (turns
// it off) or "none" (turns every experiment off); empty items are passed
// over. "regabi" stands for the release's register-ABI experiments. Where
// the release fixes those for an architecture, GOEXPERIMENT cannot change
// them. A name the release does not know fails with
// "unknown GOEXPERIMENT NAME" (NAME without its "no"), and register
// arguments without their wrappers with
// "GOEXPERIMENT regabiargs requires regabiwrappers".
lumbra::Result<std::vector<std::string>> Experiments(int release, const std::string& goos,
                                                     const std::string& goarch,
                                                     const std::string& goexperiment);

// The newest release level that has a row of experiments of its own: the
// newest whose rules are known.
int NewestExperimentRelease();

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_EXPERIMENT_H_
