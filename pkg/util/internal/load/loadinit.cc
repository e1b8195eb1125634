/*
 * Keeps the process-wide settings, which Init installs or CurrentSettings reads from the process
 * on first use. Both ways advance the generation number.
 */
#include "pkg/util/internal/load/loadinit.h"

#include <memory>
#include <vector>

#include "pkg/util/internal/load/listing.h"

namespace load {
namespace {

struct SettingsState {
  std::unique_ptr<Settings> current;
  // Settings replaced by a later Init: loaders made with them may still hold
  // them.
  std::vector<std::unique_ptr<Settings>> retired;
  int generation = 0;
};

SettingsState& GetSettingsState() {
  static SettingsState* state = new SettingsState;
  return *state;
}

}  // namespace

void Init(const Settings& settings) {
  SettingsState& st = GetSettingsState();
  // Moving the pointer leaves the old object at its address, so references handed out by
  // CurrentSettings stay valid.
  if (st.current) st.retired.push_back(std::move(st.current));
  st.current = std::make_unique<Settings>(settings);
  ++st.generation;
}

const Settings& CurrentSettings() {
  SettingsState& st = GetSettingsState();
  if (!st.current) {
    auto read = ReadSettings(ProcessSettingsSource());
    if (!read.ok()) Fatal(read.error->Message());
    st.current = std::make_unique<Settings>(std::move(read.value));
    // A first read counts too: without any Init the number goes from 0 to 1.
    ++st.generation;
  }
  return *st.current;
}

int SettingsGeneration() { return GetSettingsState().generation; }

void BuildModeInit() {}

}  // namespace load
