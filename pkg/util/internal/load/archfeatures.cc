/*
 * Turns the architecture settings of a Go toolchain into the feature tags that build constraints
 * can test. ReadArchDefaults starts from built-in values and overlays the constants found in the
 * tree's configuration file; its result can serve ArchFeatureTags as the fallback for settings
 * left empty. ArchFeatureTags parses and checks the settings first and appends tags only when no
 * check failed, so a failed result carries no tags. Named levels sit in ascending tables, where
 * the index of a setting decides how many tags come out.
 */
#include "pkg/util/internal/load/archfeatures.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "pkg/base/file.h"
#include "pkg/base/text.h"

namespace load {

namespace {

// The setting of `field` in `env`, else in `defaults`.
const std::string& Setting(const ArchVariables& env, const ArchVariables& defaults,
                           std::string ArchVariables::*field) {
  // An empty string counts as unset, so env cannot replace a default with an empty value.
  return (env.*field).empty() ? defaults.*field : env.*field;
}

// The pieces of `s` between the `sep` bytes.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  // Empty pieces are kept and there is at least one piece: "a,,b" gives "a", "" and "b", and ""
  // gives one empty piece. The pieces are views into the text of `s`, which has to outlive them.
  std::vector<std::string_view> out;
  for (;;) {
    size_t at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

// The value of `const NAME = `VALUE`` (or "VALUE") on `line`, when it
// declares `name`; else false.
bool ConstantValue(std::string_view line, std::string_view name, std::string* value) {
  line = lumbra::TrimSpace(line);
  if (!line.starts_with("const ")) return false;
  line = lumbra::TrimSpace(line.substr(6));
  if (!line.starts_with(name)) return false;
  line = lumbra::TrimSpace(line.substr(name.size()));
  // Requiring "=" right after the name and any spaces keeps longer names out: looking for
  // defaultGOMIPS on a line that declares defaultGOMIPS64 leaves "64 = ..." and fails.
  if (!line.starts_with("=")) return false;
  line = lumbra::TrimSpace(line.substr(1));
  // The quotes must be alike and the closing one must end the line, so a value followed by a
  // comment is not taken. The size check keeps a lone quote from counting as both.
  if (line.size() < 2 || (line[0] != '`' && line[0] != '"') || line.back() != line[0]) {
    return false;
  }
  *value = std::string(line.substr(1, line.size() - 2));
  return true;
}

// The index of `value` in `levels`, or -1.
template <size_t N>
int LevelOf(const std::string_view (&levels)[N], std::string_view value) {
  for (size_t i = 0; i < N; ++i) {
    if (levels[i] == value) return static_cast<int>(i);
  }
  return -1;
}

// The order matters: AddLevels emits the first entries of a table, so each level has to stand
// after the ones it includes.
constexpr std::string_view kAmd64Levels[] = {"v1", "v2", "v3", "v4"};
constexpr std::string_view kPpc64Levels[] = {"power8", "power9", "power10"};
constexpr std::string_view kRiscv64Levels[] = {"rva20u64", "rva22u64", "rva23u64"};
constexpr std::string_view kFloatModes[] = {"hardfloat", "softfloat"};

// The release level that brought rva23u64.
constexpr int kRva23Release = 26;
// The release level from which GOARM64 and GORISCV64 are read, and a bad
// GOAMD64 or GOARM passes for the default.
constexpr int kArm64FeatureRelease = 23;
// The release level from which the wasm features are always there.
constexpr int kWasmFeaturesFixed = 26;

// GOARM's level 5, 6 or 7, with the float mode suffix that release 22 on
// allows; 0 when it is none of those.
int ArmLevel(int release, std::string_view v) {
  if (v.empty() || v[0] < '5' || v[0] > '7') return 0;
  std::string_view rest = v.substr(1);
  // The suffix is accepted but does not change the result: "6,softfloat" gives 6 from release 22
  // on and 0 at release 21.
  if (rest.empty() || (release >= 22 && (rest == ",softfloat" || rest == ",hardfloat"))) {
    return v[0] - '0';
  }
  return 0;
}

// GOARM64 as "v8.N" or "v9.N" with ",lse" and ",crypto" after it: the major
// version 8 or 9 and the minor one, or false.
bool Arm64Level(std::string_view v, int* major, int* minor) {
  if (v.size() < 4 || v[0] != 'v' || (v[1] != '8' && v[1] != '9') || v[2] != '.' ||
      v[3] < '0' || v[3] > '9') {
    return false;
  }
  *major = v[1] - '0';
  *minor = v[3] - '0';
  if (*major == 9 && *minor > 5) return false;
  // The minor version is a single digit, so "v8.10" leaves "0" here and is refused. The loop takes
  // the suffixes in either order.
  std::string_view rest = v.substr(4);
  while (!rest.empty()) {
    if (rest.starts_with(",lse")) {
      rest.remove_prefix(4);
    } else if (rest.starts_with(",crypto")) {
      rest.remove_prefix(7);
    } else {
      return false;
    }
  }
  return true;
}

// The features GOWASM names (satconv, signext), or the first unknown one.
bool WasmFeatures(std::string_view v, bool* satconv, bool* signext, std::string* unknown) {
  *satconv = *signext = false;
  // Empty items are skipped, so an unset GOWASM passes with no features, and so does the gap in
  // "signext,,satconv".
  for (std::string_view item : Split(v, ',')) {
    if (item == "satconv") {
      *satconv = true;
    } else if (item == "signext") {
      *signext = true;
    } else if (!item.empty()) {
      *unknown = std::string(item);
      return false;
    }
  }
  return true;
}

// Appends PREFIX.LEVEL for each of the first `count` levels.
template <size_t N>
void AddLevels(const std::string& prefix, const std::string_view (&levels)[N], int count,
               std::vector<std::string>* tags) {
  for (int i = 0; i < count; ++i) tags->push_back(prefix + "." + std::string(levels[i]));
}

}  // namespace

ArchVariables ReadArchDefaults(const std::string& goroot) {
  // The values are positional and must follow the field order of ArchVariables; the last, empty
  // one is gowasm.
  ArchVariables d{"sse2", "v1", "7", "v8.0", "hardfloat", "hardfloat", "power8", "rva20u64", ""};
  constexpr lumbra::ReadFileOptions kConfigFile{.max_bytes = 1 << 20};
  lumbra::Result<std::string> text =
      lumbra::ReadFile(goroot + "/src/internal/buildcfg/zbootstrap.go", kConfigFile);
  // A file that cannot be read is not an error here; the built-in values stand.
  if (!text.ok()) return d;
  // GOWASM is not looked up, so its default stays empty whatever the file says.
  const std::pair<std::string_view, std::string ArchVariables::*> names[] = {
      {"GO386", &ArchVariables::go386},         {"GOAMD64", &ArchVariables::goamd64},
      {"GOARM", &ArchVariables::goarm},         {"GOARM64", &ArchVariables::goarm64},
      {"GOMIPS", &ArchVariables::gomips},       {"GOMIPS64", &ArchVariables::gomips64},
      {"GOPPC64", &ArchVariables::goppc64},     {"GORISCV64", &ArchVariables::goriscv64},
  };
  for (std::string_view line : Split(text.value, '\n')) {
    for (const auto& [name, field] : names) {
      std::string value;
      if ((ConstantValue(line, "default" + std::string(name), &value) ||
           ConstantValue(line, "Default" + std::string(name), &value)) &&
          !value.empty()) {
        d.*field = value;
      }
    }
  }
  return d;
}

lumbra::Result<std::vector<std::string>> ArchFeatureTags(int release, const std::string& goarch,
                                                         const ArchVariables& env,
                                                         const ArchVariables& defaults) {
  lumbra::Result<std::vector<std::string>> result;
  if (release < kArchFeatureRelease) return result;
  const bool newer = release >= kArm64FeatureRelease;
  std::string error;  // the last bad setting's message wins
  auto get = [&](std::string ArchVariables::*field) {
    return Setting(env, defaults, field);
  };

  int amd64 = LevelOf(kAmd64Levels, get(&ArchVariables::goamd64));
  // From release 23 on a bad value gives way to the level of the default, and a bad default to
  // index 0, which is v1. Before that the -1 stays and is reported.
  if (amd64 < 0 && newer) amd64 = std::max(0, LevelOf(kAmd64Levels, defaults.goamd64));
  if (amd64 < 0) error = "invalid GOAMD64: must be v1, v2, v3, v4";

  int arm = ArmLevel(release, get(&ArchVariables::goarm));
  if (arm == 0 && newer) arm = ArmLevel(release, defaults.goarm);
  if (arm == 0 && newer) arm = 7;
  if (arm == 0) {
    error = release >= 22 ? "invalid GOARM: must start with 5, 6, or 7, and may optionally end "
                            "in either \",hardfloat\" or \",softfloat\""
                          : "invalid GOARM: must be 5, 6, 7";
  }

  int arm64_major = 8, arm64_minor = 0;
  // Below release 23 GOARM64 is not parsed at all, so a bad value there is no error.
  if (newer && !Arm64Level(get(&ArchVariables::goarm64), &arm64_major, &arm64_minor)) {
    error = "invalid GOARM64: must start with v8.{0-9} or v9.{0-5} and may optionally end in "
            "\",lse\" and/or \",crypto\"";
  }

  const std::string& gomips = get(&ArchVariables::gomips);
  if (LevelOf(kFloatModes, gomips) < 0) error = "invalid GOMIPS: must be hardfloat, softfloat";
  const std::string& gomips64 = get(&ArchVariables::gomips64);
  if (LevelOf(kFloatModes, gomips64) < 0) {
    error = "invalid GOMIPS64: must be hardfloat, softfloat";
  }

  int ppc64 = LevelOf(kPpc64Levels, get(&ArchVariables::goppc64));
  if (ppc64 < 0) error = "invalid GOPPC64: must be power8, power9, power10";

  // rva23u64 has index 2, so at release 24, with two known levels, it is refused like an unknown
  // name; at 26 it passes.
  const int riscv64_known = release >= kRva23Release ? 3 : 2;
  int riscv64 = LevelOf(kRiscv64Levels, get(&ArchVariables::goriscv64));
  if (newer && (riscv64 < 0 || riscv64 >= riscv64_known)) {
    error = riscv64_known == 3 ? "invalid GORISCV64: must be rva20u64, rva22u64, rva23u64"
                               : "invalid GORISCV64: must be rva20u64, rva22u64";
  }

  bool satconv = false, signext = false;
  std::string unknown;
  if (!WasmFeatures(get(&ArchVariables::gowasm), &satconv, &signext, &unknown)) {
    error = "invalid GOWASM: no such feature \"" + unknown + "\"";
  }

  if (!error.empty()) {
    result.error = lumbra::MakeError(error);
    return result;
  }

  // From here on the level indexes that the branches use are not negative, so index + 1 is a valid
  // count.
  std::vector<std::string>& tags = result.value;
  if (goarch == "386") {
    tags.push_back("386." + get(&ArchVariables::go386));
  } else if (goarch == "amd64") {
    // v3 has index 2, so the count is 3 and the tags are amd64.v1, amd64.v2 and amd64.v3.
    AddLevels(goarch, kAmd64Levels, amd64 + 1, &tags);
  } else if (goarch == "arm") {
    for (int i = 5; i <= arm; ++i) tags.push_back("arm." + std::to_string(i));
  } else if (goarch == "arm64" && newer) {
    if (arm64_major == 9) {
      for (int i = 0; i <= arm64_minor; ++i) tags.push_back("arm64.v9." + std::to_string(i));
    }
    // For v9.1 this is 1 + 5 = 6, so arm64.v8.0 to arm64.v8.6 follow the two v9 tags.
    const int v8 = arm64_major == 9 ? arm64_minor + 5 : arm64_minor;
    for (int i = 0; i <= v8; ++i) tags.push_back("arm64.v8." + std::to_string(i));
  } else if (goarch == "mips" || goarch == "mipsle") {
    tags.push_back(goarch + "." + gomips);
  } else if (goarch == "mips64" || goarch == "mips64le") {
    tags.push_back(goarch + "." + gomips64);
  } else if (goarch == "ppc64" || goarch == "ppc64le") {
    AddLevels(goarch, kPpc64Levels, ppc64 + 1, &tags);
  } else if (goarch == "riscv64" && newer) {
    AddLevels(goarch, kRiscv64Levels, riscv64 + 1, &tags);
  } else if (goarch == "wasm") {
    // The tags come in this fixed order, whatever order GOWASM names them in.
    if (satconv || release >= kWasmFeaturesFixed) tags.push_back("wasm.satconv");
    if (signext || release >= kWasmFeaturesFixed) tags.push_back("wasm.signext");
  }
  // An architecture without a branch, such as s390x, or arm64 below release 23, succeeds with an
  // empty list.
  return result;
}

}  // namespace load
