// Reading the build identifier recorded in an installed package archive.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_ARCHIVE_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_ARCHIVE_H_

#include <optional>
#include <string>

namespace load {

// The recorded identifier of the archive at `path`: the quoted text after
// "build id " on its fourth line, when its first three lines are "!<arch>",
// a line beginning "__.PKGDEF" and a line beginning "go object " ("" when
// the fourth line says none); nullopt when the file cannot be opened or read
// or its first three lines are not those of a package archive: it records
// no identifier to compare. Reads the file each time (RecordedIdCache keeps
// the answers).
std::optional<std::string> ReadArchiveBuildID(const std::string& path);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_ARCHIVE_H_
