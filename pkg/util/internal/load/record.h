// The package record that the loader computes for one Go package directory,
// and the record of a package's error.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_RECORD_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_RECORD_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pkg/base/error.h"

namespace load {

// A list of texts that is either absent (no list at all) or present with zero
// or more entries. The two states are distinct: the record dump prints an
// absent list as []string(nil) and a present empty one as []string{}.
using StringList = std::optional<std::vector<std::string>>;

// The error of one package. Its text is computed from its fields when it is
// shown (see Message), so a later change to ImportStack shows.
class PackageError final : public lumbra::Error {
 public:
  std::vector<std::string> ImportStack;  // listed package first, failing one last
  std::string Pos;                       // "file:line:col" of the import concerned, or ""
  std::string Err;                       // the message
  bool IsImportCycle = false;

  // What the error is about, for callers that act on it: they test this,
  // never the text.
  enum class Kind {
    kOther,
    // The directory has no Go file to build: "no Go files in DIR" or "build
    // constraints exclude all Go files in DIR".
    kNoGoFiles,
  };
  Kind kind = Kind::kOther;
  // The chain ends at the importer of the failing package, not at the
  // package itself (an error whose text gives its own file position).
  bool chain_ends_at_importer = false;

  // The error text:
  //   cycle:            Err "\npackage " stack joined by "\n\timports " "\n"
  //   Pos set:          Pos ": " Err
  //   empty stack:      Err
  //   otherwise:        "package " stack joined by "\n\timports " ": " Err
  std::string Message() const override;
};

using PackageErrorPtr = std::shared_ptr<PackageError>;

struct PackagePublic;

// The dependencies of a package, in import-path order: absent or present
// like a StringList, printed the same way. Its entries are the records of
// the dependencies themselves, whose ImportPath gives each text, so an entry
// costs a pointer and no copy of the path: on a long import chain every
// record lists the rest of the chain.
class DepList {
 public:
  DepList() = default;  // absent
  explicit DepList(std::vector<const PackagePublic*> records)
      : present_(true), records_(std::move(records)) {}

  bool has_value() const { return present_; }
  size_t size() const { return records_.size(); }
  // The import path of entry i.
  inline const std::string& path(size_t i) const;
  const std::vector<const PackagePublic*>& records() const { return records_; }
  // Appends a record (the list becomes present).
  void push_back(const PackagePublic* record) {
    present_ = true;
    records_.push_back(record);
  }
  // The paths as texts: absent when the list is.
  inline StringList Paths() const;

 private:
  bool present_ = false;
  std::vector<const PackagePublic*> records_;
};

// The public part of a package record, in its printed field order. Records are
// created by the loader, kept in its package cache for the run, and handed
// out by pointer: every holder sees the same object.
struct PackagePublic {
  std::string Dir;
  std::string ImportPath;
  std::string ImportComment;
  std::string Name;
  std::string Doc;
  std::string Target;
  std::string Shlib;
  bool Goroot = false;
  bool Standard = false;
  bool Stale = false;
  std::string StaleReason;
  std::string Root;
  std::string ConflictDir;
  bool BinaryOnly = false;

  StringList GoFiles;
  StringList CgoFiles;
  StringList IgnoredGoFiles;
  StringList CFiles;
  StringList CXXFiles;
  StringList MFiles;
  StringList HFiles;
  StringList FFiles;
  StringList SFiles;
  StringList SwigFiles;
  StringList SwigCXXFiles;
  StringList SysoFiles;

  StringList CgoCFLAGS;
  StringList CgoCPPFLAGS;
  StringList CgoCXXFLAGS;
  StringList CgoFFLAGS;
  StringList CgoLDFLAGS;
  StringList CgoPkgConfig;

  StringList Imports;  // always present after loading
  DepList Deps;        // present unless loading stopped at an own error

  bool Incomplete = false;
  PackageErrorPtr Error;
  std::optional<std::vector<PackageErrorPtr>> DepsErrors;

  StringList TestGoFiles;
  StringList TestImports;
  StringList XTestGoFiles;
  StringList XTestImports;
};

const std::string& DepList::path(size_t i) const { return records_[i]->ImportPath; }

StringList DepList::Paths() const {
  if (!present_) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(records_.size());
  for (const PackagePublic* r : records_) out.push_back(r->ImportPath);
  return out;
}

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_RECORD_H_
