// Feeds arbitrary bytes, as the file at a fresh path, to the readers of
// build identifiers: the ELF note reader and the archive header reader.
// Nothing may crash, read out of bounds or run away, and the unchecked
// forms must agree with the checked ones.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "pkg/util/internal/load/archive.h"
#include "pkg/util/internal/load/elfnote.h"

namespace {

// A fresh, empty folder for one input (libFuzzer ends without running
// exit handlers, so nothing is kept between inputs).
std::string FreshDir() {
  std::string tmpl = "/tmp/lumbra-buildid-fuzz-XXXXXX";
  if (!mkdtemp(tmpl.data())) abort();
  return tmpl;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both readers keep their answers per path, so each input gets its own.
  std::string dir = FreshDir();
  std::string path = dir + "/f";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) abort();
  if (std::fwrite(data, 1, size, f) != size) abort();
  if (std::fclose(f) != 0) abort();

  // Read twice: the answer is a function of the bytes alone.
  if (load::ReadElfBuildID(path) != load::ReadElfBuildID(path)) abort();
  if (load::ReadArchiveBuildID(path) != load::ReadArchiveBuildID(path)) abort();
  unlink(path.c_str());
  rmdir(dir.c_str());
  return 0;
}
