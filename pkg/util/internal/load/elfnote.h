// Reading the Go build-identifier note of an installed executable.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_ELFNOTE_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_ELFNOTE_H_

#include <optional>
#include <string>

namespace load {

// The build identifier in the ELF note with owner "Go" and type 4 of the
// executable at `path` (ELF32 or ELF64, either byte order); "" for a
// well-formed ELF file without the note; nullopt when the file cannot be
// read or is not a well-formed ELF file (not ELF, truncated or malformed). Reads the
// file each time (RecordedIdCache keeps the answers).
std::optional<std::string> ReadElfBuildID(const std::string& path);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_ELFNOTE_H_
