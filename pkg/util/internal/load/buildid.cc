/*
 * Computes a package's build identifier as a SHA-1 over text lines that name its files and
 * dependencies, and looks up the one recorded in its installed target. BuildIDOf makes identifiers
 * on demand: it walks the dependencies, calls ComputeBuildID for those still due and stores the
 * results in the packages. ComputeBuildID only reads the stored identifiers of dependencies, so
 * they have to be made before it runs.
 */
#include "pkg/util/internal/load/buildid.h"

#include <openssl/evp.h>

#include <cstring>
#include <vector>

#include "pkg/golang/quote.h"
#include "pkg/util/internal/load/archive.h"
#include "pkg/util/internal/load/elfnote.h"

namespace load {

namespace {

std::string Hex(const unsigned char* digest, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; i++) {
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 15];
  }
  return out;
}

// The SHA-1 digest of the lines added, hashed a buffer at a time so that a
// package with thousands of dependencies needs no text of that size.
class Digest {
 public:
  Digest() : ctx_(EVP_MD_CTX_new()) {
    ok_ = ctx_ != nullptr && EVP_DigestInit_ex(ctx_, EVP_sha1(), nullptr) == 1;
  }
  ~Digest() { EVP_MD_CTX_free(ctx_); }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  // Text that does not fit behind the bytes held flushes them first, which keeps the order; text
  // larger than the whole buffer then skips it. With 8000 bytes held, adding 300 hashes the 8000
  // and leaves 300 in the buffer.
  void Add(std::string_view text) {
    if (used_ + text.size() > sizeof buf_) {
      Flush();
      if (text.size() > sizeof buf_) {
        Update(text.data(), text.size());
        return;
      }
    }
    std::memcpy(buf_ + used_, text.data(), text.size());
    used_ += text.size();
  }
  // The digest in lower-case hexadecimal; "" when the library failed.
  std::string Hex() {
    Flush();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!ok_ || EVP_DigestFinal_ex(ctx_, out, &n) != 1) return "";
    return load::Hex(out, n);
  }

 private:
  void Update(const char* data, size_t n) {
    // A failure is kept in ok_, so Hex() gives "" and not the digest of a partial text.
    if (ok_ && EVP_DigestUpdate(ctx_, data, n) != 1) ok_ = false;
  }
  void Flush() {
    Update(buf_, used_);
    used_ = 0;
  }

  EVP_MD_CTX* ctx_;
  bool ok_ = false;
  size_t used_ = 0;
  char buf_[8192];
};

}  // namespace

const std::optional<std::string>& RecordedIdCache::Executable(const std::string& path) {
  // A failed read leaves nullopt in the entry, so it is remembered like a success. The returned
  // reference outlives later insertions, because unordered_map does not move its elements when it
  // grows.
  auto [it, inserted] = executables_.try_emplace(path);
  if (inserted) it->second = ReadElfBuildID(path);
  return it->second;
}

const std::optional<std::string>& RecordedIdCache::Archive(const std::string& path) {
  auto [it, inserted] = archives_.try_emplace(path);
  if (inserted) it->second = ReadArchiveBuildID(path);
  return it->second;
}

std::optional<std::string> RecordedBuildID(RecordedIdCache& ids, const Package& p) {
  if (p.target.empty()) return std::nullopt;
  return p.Name == "main" ? ids.Executable(p.target) : ids.Archive(p.target);
}

std::string ComputeBuildID(const Settings& s, BuildIdInputs& in, const Package& p,
                           uint64_t below) {
  if (p.BinaryOnly) return RecordedBuildID(in.recorded, p).value_or("");
  Digest d;
  // The order of these lists is part of the digest: swapping two non-empty ones changes the
  // identifier.
  for (const StringList* list : {&p.GoFiles, &p.CgoFiles, &p.CFiles, &p.CXXFiles, &p.FFiles,
                                 &p.MFiles, &p.HFiles, &p.SFiles, &p.SysoFiles, &p.SwigFiles,
                                 &p.SwigCXXFiles}) {
    if (!list->has_value()) continue;
    for (const std::string& name : **list) {
      d.Add("file ");
      d.Add(name);
      d.Add("\n");
    }
  }
  if ((p.Goroot || p.Standard) && p.ImportPath == "runtime/internal/sys") {
    d.Add("zversion ");
    d.Add(golang::Quote(in.zversion));
    d.Add("\n");
    // The settings that change the generated code enter this one package's
    // identifier; every other package sees them through its dependencies.
    if (s.goarch == "386") d.Add("GO386=" + s.go386 + "\n");
    if (s.goarch == "arm") d.Add("GOARM=" + s.goarm + "\n");
  }
  for (size_t i = 0; i < p.Deps.size(); ++i) {
    const Package* dep = DepAt(p, i);
    if (dep == nullptr) continue;
    d.Add("dep ");
    d.Add(dep->ImportPath);
    d.Add(" ");
    // A dependency at or above the bound keeps its line, with nothing after the space, so its
    // import path still counts.
    if (dep->id_place < below) d.Add(dep->build_id);
    d.Add("\n");
  }
  return d.Hex();
}

const std::string& BuildIDOf(const Settings& s, BuildIdInputs& in, const Package& p) {
  // Place 0 marks a package whose loading did not finish: it is not due, and its build_id is
  // returned as it stands.
  auto due = [](const Package& q) { return q.id_place != 0 && !q.build_id_made; };
  if (!due(p)) return p.build_id;
  // Dependencies first, with an explicit stack: each step goes to a lower
  // place, so the walk ends.
  struct Frame {
    const Package* p;
    size_t next = 0;
  };
  std::vector<Frame> stack{{&p}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.p->Deps.size()) {
      const Package* d = DepAt(*f.p, f.next++);
      // push_back may move the frames and leave `f` dangling, so `next` is advanced before it and
      // `f` is fetched again on the next turn.
      if (d != nullptr && d->id_place < f.p->id_place && due(*d)) stack.push_back({d});
      continue;
    }
    // Bounding by the package's own place keeps the result the same whichever package is asked for
    // first: a dependency with a higher place enters with "" even if its identifier was already
    // made.
    f.p->build_id = ComputeBuildID(s, in, *f.p, f.p->id_place);
    f.p->build_id_made = true;
    stack.pop_back();
  }
  return p.build_id;
}

}  // namespace load
