/*
 * Builds small ELF images as byte strings, writes them to a temporary directory and compares what
 * ReadElfBuildID returns with the expected identifier. An ElfSpec describes the image; MakeElf
 * turns it into bytes with Note for the note data and Put for the integer fields. The truncation
 * and hostile-size tests cut or patch those bytes at fixed offsets, so a change to MakeElf's
 * layout or to the ElfSpec defaults must be carried over to their numbers. The last test hands
 * ReadElfBuildID to a shared helper that works on toolchain files.
 */
#include "pkg/util/internal/load/elfnote.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pkg/util/internal/load/buildid_testing.h"
#include "tests/testutil/testutil.h"

namespace load {
namespace {

// How to lay out a test executable.
struct ElfSpec {
  bool is64 = true;
  bool big_endian = false;
  bool phdr = true;     // the note in a PT_NOTE segment
  bool section = true;  // ...and in a SHT_NOTE section
  // The explicit length keeps the zero bytes, which a plain C string would lose; the reader
  // compares all four.
  std::string owner = std::string("Go\0\0", 4);
  uint32_t type = 4;
  // Seven bytes, so the default note also carries one byte of padding.
  std::string desc = "abc/def";
  bool gnu_note_first = false;  // another vendor's note before the Go one
};

// Writes the low `width` bytes of `v` at `off`, growing the string with zeros when it is too
// short, so fields may be set in order with gaps between them. Value 2 in width 2 becomes 00 02
// when `be` is set and 02 00 otherwise. `width` must not exceed 8, or the shift would reach the
// size of `v`.
void Put(std::string* b, size_t off, size_t width, uint64_t v, bool be) {
  if (b->size() < off + width) b->resize(off + width, '\0');
  for (size_t i = 0; i < width; i++) {
    size_t shift = 8 * (be ? width - 1 - i : i);
    (*b)[off + i] = static_cast<char>((v >> shift) & 0xff);
  }
}

// Rounds the length up to a multiple of four with zero bytes: 7 becomes 8, while 4 and 0 stay as
// they are.
std::string Pad4(std::string s) {
  s.resize((s.size() + 3) / 4 * 4, '\0');
  return s;
}

// The size fields hold the unpadded lengths, though the data is padded. With the default owner and
// "abc/def" they are 4 and 7, and the note takes 12 + 4 + 8 = 24 bytes.
std::string Note(const std::string& owner, uint32_t type, const std::string& desc, bool be) {
  std::string n;
  Put(&n, 0, 4, owner.size(), be);
  Put(&n, 4, 4, desc.size(), be);
  Put(&n, 8, 4, type, be);
  return n + Pad4(owner) + Pad4(desc);
}

// An ELF executable holding the notes of `spec`: file header, program
// header table, note data, section header table (null entry and the note).
std::string MakeElf(const ElfSpec& spec) {
  const bool be = spec.big_endian;
  const size_t ehsize = spec.is64 ? 64 : 52, phent = spec.is64 ? 56 : 32, shent = spec.is64 ? 64 : 40;
  const size_t w = spec.is64 ? 8 : 4;
  std::string notes;
  if (spec.gnu_note_first) notes += Note(std::string("GNU\0", 4), 3, "0123456789abcdef0123", be);
  notes += Note(spec.owner, spec.type, spec.desc, be);
  // The notes are built first because the section table starts where they end. With the default
  // note the three offsets are 64, 120 and 144 for ELF64, and 52, 84 and 108 for ELF32.
  const size_t phoff = ehsize, notes_off = phoff + phent, shoff = notes_off + notes.size();

  // The literal is split because the hex escape would otherwise take in the "E" as another digit.
  std::string b("\x7f" "ELF", 4);
  b += static_cast<char>(spec.is64 ? 2 : 1);
  b += static_cast<char>(be ? 2 : 1);
  b += '\x01';
  Put(&b, 16, 2, 2, be);                  // ET_EXEC
  Put(&b, 18, 2, spec.is64 ? 62 : 3, be); // machine
  Put(&b, 20, 4, 1, be);
  size_t f = 24 + w;                      // after e_entry
  // A table that is switched off gets offset and count zero, but its bytes are still written, so
  // the other offsets do not depend on the switches.
  Put(&b, f, w, spec.phdr ? phoff : 0, be);
  Put(&b, f + w, w, spec.section ? shoff : 0, be);
  f += 2 * w + 4;                         // after e_flags
  Put(&b, f, 2, ehsize, be);
  Put(&b, f + 2, 2, phent, be);
  Put(&b, f + 4, 2, spec.phdr ? 1 : 0, be);
  Put(&b, f + 6, 2, shent, be);
  Put(&b, f + 8, 2, spec.section ? 2 : 0, be);
  b.resize(ehsize, '\0');

  std::string ph;
  Put(&ph, 0, 4, 4, be);  // PT_NOTE
  if (spec.is64) {
    Put(&ph, 8, 8, notes_off, be);
    Put(&ph, 32, 8, notes.size(), be);
    Put(&ph, 48, 8, 4, be);
  } else {
    Put(&ph, 4, 4, notes_off, be);
    Put(&ph, 16, 4, notes.size(), be);
    Put(&ph, 28, 4, 4, be);
  }
  ph.resize(phent, '\0');
  b += ph + notes;

  std::string sh(shent, '\0');  // the null section
  std::string note_sh;
  Put(&note_sh, 4, 4, 7, be);  // SHT_NOTE
  if (spec.is64) {
    Put(&note_sh, 24, 8, notes_off, be);
    Put(&note_sh, 32, 8, notes.size(), be);
    Put(&note_sh, 48, 8, 4, be);
  } else {
    Put(&note_sh, 16, 4, notes_off, be);
    Put(&note_sh, 20, 4, notes.size(), be);
    Put(&note_sh, 32, 4, 4, be);
  }
  note_sh.resize(shent, '\0');
  return b + sh + note_sh;
}

TEST(ElfNoteTest, FindsTheGoNoteInEveryLayout) {
  struct Case {
    const char* name;
    ElfSpec spec;
    // An empty string here means a well-formed file without the note; nullopt would not compare
    // equal to it.
    std::optional<std::string> want;
  };
  auto spec = [](auto edit) {
    ElfSpec s;
    edit(s);
    return s;
  };
  // "owner without padding" yields the same name bytes as the real owner after Pad4, and is told
  // apart only by its size field of 3.
  const Case cases[] = {
      {"elf64 little-endian", spec([](ElfSpec&) {}), "abc/def"},
      {"elf32 big-endian", spec([](ElfSpec& s) { s.is64 = false, s.big_endian = true; }), "abc/def"},
      {"elf64 big-endian, segment only", spec([](ElfSpec& s) { s.big_endian = true, s.section = false; }),
       "abc/def"},
      {"elf32, section only", spec([](ElfSpec& s) { s.is64 = false, s.phdr = false; }), "abc/def"},
      {"after another note", spec([](ElfSpec& s) { s.gnu_note_first = true, s.desc = "x"; }), "x"},
      {"id of unaligned length", spec([](ElfSpec& s) { s.desc = "12345"; }), "12345"},
      {"other owner", spec([](ElfSpec& s) { s.owner = std::string("GNU\0", 4); }), ""},
      {"owner without padding", spec([](ElfSpec& s) { s.owner = std::string("Go\0", 3); }), ""},
      {"other type", spec([](ElfSpec& s) { s.type = 3; }), ""},
      {"no notes at all", spec([](ElfSpec& s) { s.phdr = s.section = false; }), ""},
  };
  testutil::TempDir dir;
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.Sub("exe" + std::to_string(i++));
    testutil::WriteFile(path, MakeElf(c.spec));
    EXPECT_EQ(ReadElfBuildID(path), c.want);
  }
}

TEST(ElfNoteTest, FilesThatAreNotElfHaveNoIdentifier) {
  testutil::TempDir dir;
  // The last two entries are long enough for a full file header, so the class or byte-order value
  // alone must cause the refusal.
  const std::pair<const char*, std::string> cases[] = {
      {"script", "#!/bin/sh\necho hi\n"},
      {"empty", ""},
      {"magic only", "\x7f" "ELF"},
      {"bad class", std::string("\x7f" "ELF\x03\x01\x01", 7) + std::string(64, '\0')},
      {"bad byte order", std::string("\x7f" "ELF\x02\x00\x01", 7) + std::string(64, '\0')},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    testutil::WriteFile(dir.Sub(name), content);
    EXPECT_EQ(ReadElfBuildID(dir.Sub(name)), std::nullopt);
  }
  EXPECT_EQ(ReadElfBuildID(dir.Sub("missing")), std::nullopt);
  EXPECT_EQ(ReadElfBuildID(dir.path()), std::nullopt);  // a directory
  ASSERT_EQ(mkfifo(dir.Sub("fifo").c_str(), 0600), 0);  // not waited on
  EXPECT_EQ(ReadElfBuildID(dir.Sub("fifo")), std::nullopt);
}

// Every prefix of a valid file: the reader never reads out of bounds and
// finds the identifier only once the note is complete.
TEST(ElfNoteTest, TruncatedFilesYieldNothingUntilTheNoteIsWhole) {
  testutil::TempDir dir;
  for (bool is64 : {true, false}) {
    ElfSpec spec;
    spec.is64 = is64;
    // Leaves the segment as the only route to the note, so the expected turning point depends on
    // one table.
    spec.section = false;
    const std::string full = MakeElf(spec);
    for (size_t n = 0; n <= full.size(); n++) {
      std::string path = dir.Sub((is64 ? "e64_" : "e32_") + std::to_string(n));
      testutil::WriteFile(path, full.substr(0, n));
      std::string got = ReadElfBuildID(path).value_or("");
      // Header, program header, then the note with its padding: 144 for ELF64 and 108 for ELF32.
      // The padding counts because the reader fetches the whole segment or nothing; at 143 bytes
      // the identifier's characters are present, yet the result is empty.
      const size_t note_end = (is64 ? 64 + 56 : 52 + 32) + 12 + 4 + 8;
      const bool note_whole = n >= note_end;
      EXPECT_EQ(got, note_whole ? "abc/def" : "") << "prefix " << n;
    }
  }
}

TEST(ElfNoteTest, HostileSizesAndOffsetsAreRefused) {
  // Offsets in the ELF64 little-endian layout that MakeElf writes: file
  // header (64), program header (56), notes (24), null section, note section.
  const size_t ph = 64, notes = 64 + 56, note_sh = 64 + 56 + 24 + 64;
  struct Case {
    const char* name;
    bool in_segment;  // else the note is found through the section
    size_t off, width;
    uint64_t value;
  };
  // The 65535 entries of the "many" cases stay below the reader's table limit (65535 * 56 is about
  // 3.7 million bytes), so the file size is what stops them.
  const Case cases[] = {
      {"note descsz beyond the area", true, notes + 4, 4, 0xffffffff},
      {"note namesz beyond the area", true, notes, 4, 0xfffffff0},
      {"segment offset beyond the file", true, ph + 8, 8, 0xffffffffffff0000ull},
      {"segment size beyond the file", true, ph + 32, 8, 0xffffffffffffffffull},
      {"huge segment inside the size limit", true, ph + 32, 8, 0x7fffffff},
      {"program headers beyond the file", true, 32, 8, 0x7fffffffffffffffull},
      {"many program headers", true, 56, 2, 0xffff},
      {"program header entries too small", true, 54, 2, 8},
      {"section offset beyond the file", false, note_sh + 24, 8, 0xfffffffffffffff0ull},
      {"section size beyond the file", false, note_sh + 32, 8, 0x100000000ull},
      {"section headers beyond the file", false, 40, 8, 0xfffffffffffffff0ull},
      {"many sections", false, 60, 2, 0xffff},
  };
  testutil::TempDir dir;
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ElfSpec spec;
    // Exactly one route is enabled; otherwise the reader would find the note through the undamaged
    // table.
    spec.phdr = c.in_segment;
    spec.section = !c.in_segment;
    std::string bytes = MakeElf(spec);
    const size_t size = bytes.size();
    Put(&bytes, c.off, c.width, c.value, false);
    // Put grows the string when a patch lands past the end, so an unchanged size shows that an
    // existing field was overwritten.
    ASSERT_EQ(bytes.size(), size);
    std::string path = dir.Sub("hostile" + std::to_string(i++));
    testutil::WriteFile(path, bytes);
    // Accepts both nullopt and an empty identifier: what matters is that no identifier comes out
    // of a damaged file.
    EXPECT_EQ(ReadElfBuildID(path).value_or(""), "");
  }
}

// The toolchain's own files, read by the toolchain's "buildid" tool.
TEST(ElfNoteTest, AgreesWithTheToolchain) {
  ExpectToolchainBuildIDs("pkg/tool/linux_amd64", 100, ReadElfBuildID);
}

}  // namespace
}  // namespace load
