#include "pkg/util/internal/load/elfnote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace load {

namespace {

constexpr uint32_t kPtNote = 4;
constexpr uint32_t kShtNote = 7;
constexpr uint32_t kGoBuildIDNote = 4;
constexpr char kGoOwner[4] = {'G', 'o', '\0', '\0'};

// No Go note comes near these sizes; anything larger is skipped, and the
// whole file gets a fixed budget of note bytes, so a hostile file cannot
// make the reader do much work.
constexpr uint64_t kMaxNoteArea = 1 << 20;
constexpr uint64_t kNoteBudget = 16 << 20;
constexpr uint64_t kMaxTable = 8 << 20;

// An open file read by offset, every read checked against its size.
class File {
 public:
  // Opened without blocking, so that a FIFO does not wait for a writer.
  explicit File(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    struct stat st;
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<uint64_t>(st.st_size);
    else size_ = 0;
  }
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool ok() const { return fd_ >= 0; }

  // Reads [off, off+len) into `out`; false when it is not all inside the file
  // or the read fails.
  bool Read(uint64_t off, uint64_t len, std::vector<uint8_t>* out) const {
    if (off > size_ || len > size_ - off) return false;
    out->resize(len);
    uint64_t done = 0;
    while (done < len) {
      ssize_t n = ::pread(fd_, out->data() + done, len - done, static_cast<off_t>(off + done));
      if (n <= 0) return false;
      done += static_cast<uint64_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_;
};

// Bounds-checked decoding of integers in the file's byte order.
struct Decoder {
  const std::vector<uint8_t>& b;
  bool big_endian;

  uint64_t Get(size_t off, size_t width) const {
    if (off > b.size() || width > b.size() - off) return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < width; i++) {
      size_t idx = big_endian ? off + i : off + width - 1 - i;
      v = (v << 8) | b[idx];
    }
    return v;
  }
};

// The layout of one ELF class.
struct Layout {
  bool is64;
  size_t ehsize, phent, shent;
  // Offsets of the fields read from the file header.
  size_t phoff, shoff, phentsize, phnum, shentsize, shnum;
  size_t word;  // width of an address-sized field
};

constexpr Layout kElf32 = {false, 52, 32, 40, 28, 32, 42, 44, 46, 48, 4};
constexpr Layout kElf64 = {true, 64, 56, 64, 32, 40, 54, 56, 58, 60, 8};

uint64_t AlignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

// Looks for the Go build-identifier note in one note area; sets `id` and
// returns true when found.
bool FindNote(const std::vector<uint8_t>& area, bool big_endian, uint64_t align, std::string* id) {
  Decoder d{area, big_endian};
  uint64_t pos = 0;
  while (area.size() >= 12 && pos <= area.size() - 12) {
    uint64_t namesz = d.Get(pos, 4), descsz = d.Get(pos + 4, 4), type = d.Get(pos + 8, 4);
    uint64_t name_off = pos + 12;
    uint64_t desc_off = name_off + AlignUp(namesz, align);
    if (desc_off > area.size() || descsz > area.size() - desc_off) return false;
    if (type == kGoBuildIDNote && namesz == 4 && std::memcmp(&area[name_off], kGoOwner, 4) == 0) {
      id->assign(reinterpret_cast<const char*>(area.data() + desc_off), descsz);
      return true;
    }
    pos = desc_off + AlignUp(descsz, align);
  }
  return false;
}

// Reads and searches the note area [off, off+size); false when not found
// (an area outside the file, or too large, is passed over).
bool SearchArea(const File& f, uint64_t off, uint64_t size, uint64_t align, bool big_endian,
                uint64_t* budget, std::string* id) {
  if (size == 0 || size > kMaxNoteArea || size > *budget) return false;
  *budget -= size;
  std::vector<uint8_t> area;
  if (!f.Read(off, size, &area)) return false;
  return FindNote(area, big_endian, align == 8 ? 8 : 4, id);
}

std::optional<std::string> ReadNote(const std::string& path) {
  File f(path);
  if (!f.ok()) return std::nullopt;
  std::vector<uint8_t> ident;
  if (!f.Read(0, 16, &ident) || std::memcmp(ident.data(), "\x7f" "ELF", 4) != 0) return std::nullopt;
  if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2)) return std::nullopt;
  const Layout& L = ident[4] == 2 ? kElf64 : kElf32;
  const bool be = ident[5] == 2;

  std::vector<uint8_t> hdr;
  if (!f.Read(0, L.ehsize, &hdr)) return std::nullopt;
  Decoder h{hdr, be};
  uint64_t budget = kNoteBudget;
  std::string id;

  // Program headers: PT_NOTE segments.
  uint64_t phoff = h.Get(L.phoff, L.word), phentsize = h.Get(L.phentsize, 2), phnum = h.Get(L.phnum, 2);
  std::vector<uint8_t> table;
  if (phoff != 0 && phnum != 0 && phentsize >= L.phent && phentsize * phnum <= kMaxTable &&
      f.Read(phoff, phentsize * phnum, &table)) {
    Decoder t{table, be};
    for (uint64_t i = 0; i < phnum; i++) {
      size_t e = static_cast<size_t>(i * phentsize);
      if (t.Get(e, 4) != kPtNote) continue;
      uint64_t off = L.is64 ? t.Get(e + 8, 8) : t.Get(e + 4, 4);
      uint64_t filesz = L.is64 ? t.Get(e + 32, 8) : t.Get(e + 16, 4);
      uint64_t align = L.is64 ? t.Get(e + 48, 8) : t.Get(e + 28, 4);
      if (SearchArea(f, off, filesz, align, be, &budget, &id)) return id;
    }
  }

  // Section headers: SHT_NOTE sections (a file without program headers).
  uint64_t shoff = h.Get(L.shoff, L.word), shentsize = h.Get(L.shentsize, 2), shnum = h.Get(L.shnum, 2);
  if (shoff != 0 && shnum != 0 && shentsize >= L.shent && shentsize * shnum <= kMaxTable &&
      f.Read(shoff, shentsize * shnum, &table)) {
    Decoder t{table, be};
    for (uint64_t i = 0; i < shnum; i++) {
      size_t e = static_cast<size_t>(i * shentsize);
      if (t.Get(e + 4, 4) != kShtNote) continue;
      uint64_t off = L.is64 ? t.Get(e + 24, 8) : t.Get(e + 16, 4);
      uint64_t size = L.is64 ? t.Get(e + 32, 8) : t.Get(e + 20, 4);
      uint64_t align = L.is64 ? t.Get(e + 48, 8) : t.Get(e + 32, 4);
      if (SearchArea(f, off, size, align, be, &budget, &id)) return id;
    }
  }
  return std::string();
}

}  // namespace

std::optional<std::string> ReadElfBuildID(const std::string& path) { return ReadNote(path); }

}  // namespace load
