/*
 * Cleans, classifies and rewrites import paths and package arguments purely as text, without
 * looking at the file system. The functions are independent and keep no state. Those that search
 * return the byte offset of an element, so a caller can split the path there.
 */
#include "pkg/util/internal/load/importpath.h"

#include <utf8proc.h>

#include "pkg/base/path.h"
#include "pkg/base/unicode.h"
#include "pkg/base/utf8.h"

namespace load {
namespace {

bool IsReplacedPunct(char32_t r) {
  static constexpr std::string_view kReplaced = "!\"#$%&'()*,:;<=>?[\\]^`{|}";
  // The range test must come first: narrowed to a char, U+0121 would become 0x21 and match "!".
  return r < 0x80 && kReplaced.find(static_cast<char>(r)) != std::string_view::npos;
}

}  // namespace

std::string CleanArg(std::string_view arg) {
  if (arg.starts_with("./")) {
    std::string out = "./" + lumbra::CleanPath(arg);
    // Cleaning drops the leading "./", so it is put back; "./" itself cleans to "." and stays
    // plain.
    return out == "./." ? "." : out;
  }
  return lumbra::CleanPath(arg);
}

std::string CleanImport(std::string_view path) {
  std::string clean = lumbra::CleanPath(path);
  // A path that climbs out, such as "./../x", stays "../x" here, whereas CleanArg keeps its "./".
  if (path.starts_with("./") && clean != ".." && !clean.starts_with("../")) {
    clean = "./" + clean;
  }
  return clean;
}

bool IsLocalImport(std::string_view path) {
  return path == "." || path == ".." || path.starts_with("./") || path.starts_with("../");
}

bool IsStandardImportPath(std::string_view path) {
  size_t slash = path.find('/');
  std::string_view first = slash == std::string_view::npos ? path : path.substr(0, slash);
  // Only the first element counts: "net/http" passes, "example.com/x" does not, "a/b.c" does.
  return first.find('.') == std::string_view::npos;
}

std::string DirToImportPath(std::string_view dir) {
  std::string joined = lumbra::JoinPath({"_", dir});
  std::string out;
  out.reserve(joined.size());
  std::string_view rest = joined;
  while (!rest.empty()) {
    size_t len;
    char32_t r = lumbra::DecodeRune(rest, &len);
    if (!lumbra::IsGraphic(r) || lumbra::IsSpace(r) || r == lumbra::kRuneError ||
        IsReplacedPunct(r)) {
      // One "_" per rune, so distinct directories can share a result: "a b" and "a_b".
      out.push_back('_');
    } else {
      out.append(rest.substr(0, len));
    }
    rest.remove_prefix(len);
  }
  return out;
}

std::optional<size_t> FindInternal(std::string_view path) {
  // The last "internal" element wins, so the trailing one is tried first: "a/internal" has 10
  // bytes and gives 2.
  if (path.ends_with("/internal")) return path.size() - 8;
  size_t inner = path.rfind("/internal/");
  if (inner != std::string_view::npos) return inner + 1;
  if (path == "internal" || path.starts_with("internal/")) return 0;
  return std::nullopt;
}

std::optional<size_t> FindVendor(std::string_view path) {
  size_t inner = path.rfind("/vendor/");
  // Unlike "internal", a trailing "/vendor" with nothing after it does not match.
  if (inner != std::string_view::npos) return inner + 1;
  if (path.starts_with("vendor/")) return 0;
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
    size_t len;
    char32_t r = lumbra::DecodeRune(rest, &len);
    // An undecodable byte is copied unchanged, so different malformed strings stay different.
    if (r == lumbra::kRuneError && len == 1) {
      out.push_back(rest[0]);
    } else {
      // Lowering alone would leave U+017F (long s) as it is; raising it first gives "S", then "s".
      auto folded = utf8proc_tolower(utf8proc_toupper(static_cast<utf8proc_int32_t>(r)));
      lumbra::AppendRune(&out, static_cast<char32_t>(folded));
    }
    rest.remove_prefix(len);
  }
  return out;
}

bool IsMetaPackage(std::string_view arg) {
  return arg == "all" || arg == "std" || arg == "cmd";
}

}  // namespace load
