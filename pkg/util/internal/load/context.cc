/*
 * Makes a run's state and ends it here, where Loader is a complete type for its unique_ptr.
 */
#include "pkg/util/internal/load/context.h"

#include <utility>

#include "pkg/util/internal/load/loader.h"

namespace load {

RunContext::RunContext(Settings s)
    : settings(std::move(s)),
      loader(std::make_unique<Loader>(*this)),
      readahead(std::make_unique<ReadAhead>(settings, fs)) {}

RunContext::~RunContext() = default;

}  // namespace load
