#include "pkg/util/internal/load/importpath.h"

#include <utf8proc.h>

#include "pkg/base/path.h"

namespace load {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Decodes one character at the start of `s`; an invalid byte yields U+FFFD
// and a length of 1.
int32_t DecodeRune(std::string_view s, size_t* len) {
  utf8proc_int32_t r = 0;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                        static_cast<utf8proc_ssize_t>(s.size()), &r);
  if (n <= 0) {
    *len = 1;
    return 0xFFFD;
  }
  *len = static_cast<size_t>(n);
  return r;
}

bool IsSpaceRune(int32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ': case 0x85: case 0xA0:
      return true;
  }
  if (r < 0x100) return false;
  auto cat = utf8proc_category(r);
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL ||
         cat == UTF8PROC_CATEGORY_ZP;
}

bool IsGraphicRune(int32_t r) {
  switch (utf8proc_category(r)) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN: case UTF8PROC_CATEGORY_MC: case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND: case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC: case UTF8PROC_CATEGORY_PD: case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE: case UTF8PROC_CATEGORY_PI: case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM: case UTF8PROC_CATEGORY_SC: case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
    case UTF8PROC_CATEGORY_ZS:
      return true;
    default:
      return false;
  }
}

bool IsReplacedPunct(int32_t r) {
  static constexpr std::string_view kReplaced = "!\"#$%&'()*,:;<=>?[\\]^`{|}";
  return r < 0x80 && kReplaced.find(static_cast<char>(r)) != std::string_view::npos;
}

}  // namespace

std::string CleanArg(std::string_view arg) {
  if (StartsWith(arg, "./")) {
    std::string out = "./" + lumbra::CleanPath(arg);
    return out == "./." ? "." : out;
  }
  return lumbra::CleanPath(arg);
}

std::string CleanImport(std::string_view path) {
  std::string clean = lumbra::CleanPath(path);
  if (StartsWith(path, "./") && clean != ".." && !StartsWith(clean, "../")) {
    clean = "./" + clean;
  }
  return clean;
}

bool IsLocalImport(std::string_view path) {
  return path == "." || path == ".." || StartsWith(path, "./") || StartsWith(path, "../");
}

bool IsStandardImportPath(std::string_view path) {
  size_t slash = path.find('/');
  std::string_view first = slash == std::string_view::npos ? path : path.substr(0, slash);
  return first.find('.') == std::string_view::npos;
}

std::string DirToImportPath(std::string_view dir) {
  std::string joined = lumbra::JoinPath({"_", dir});
  std::string out;
  out.reserve(joined.size());
  std::string_view rest = joined;
  while (!rest.empty()) {
    size_t len = 1;
    int32_t r = DecodeRune(rest, &len);
    if (!IsGraphicRune(r) || IsSpaceRune(r) || r == 0xFFFD || IsReplacedPunct(r)) {
      out.push_back('_');
    } else {
      out.append(rest.substr(0, len));
    }
    rest.remove_prefix(len);
  }
  return out;
}

std::optional<size_t> FindInternal(std::string_view path) {
  if (EndsWith(path, "/internal")) return path.size() - 8;
  size_t inner = path.rfind("/internal/");
  if (inner != std::string_view::npos) return inner + 1;
  if (path == "internal" || StartsWith(path, "internal/")) return 0;
  return std::nullopt;
}

std::optional<size_t> FindVendor(std::string_view path) {
  size_t inner = path.rfind("/vendor/");
  if (inner != std::string_view::npos) return inner + 1;
  if (StartsWith(path, "vendor/")) return 0;
  return std::nullopt;
}

std::string ToFold(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::string_view rest = s;
  while (!rest.empty()) {
    unsigned char c = static_cast<unsigned char>(rest[0]);
    if (c < 0x80) {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
      rest.remove_prefix(1);
      continue;
    }
    size_t len = 1;
    int32_t r = DecodeRune(rest, &len);
    if (r == 0xFFFD && len == 1) {
      out.push_back(rest[0]);
    } else {
      utf8proc_uint8_t buf[4];
      utf8proc_ssize_t n = utf8proc_encode_char(utf8proc_tolower(utf8proc_toupper(r)), buf);
      out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    }
    rest.remove_prefix(len);
  }
  return out;
}

bool IsMetaPackage(std::string_view arg) {
  return arg == "all" || arg == "std" || arg == "cmd";
}

}  // namespace load
