/*
 * Decides the print and graphic classes from utf8proc's general categories. Both public lookups go
 * through one category test, and the graphic one adds the space separators to it.
 */
#include "pkg/base/unicode.h"

#include <utf8proc.h>

namespace lumbra {

namespace {

// Categories L, M, N, P and S.
bool IsPrintCategory(char32_t r) {
  // Checked before the cast, since a value such as 0xFFFFFFFF would turn negative in utf8proc's
  // signed type.
  if (r > 0x10FFFF) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT: case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO: case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC: case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND: case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO: case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD: case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE: case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF: case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM: case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK: case UTF8PROC_CATEGORY_SO:
      return true;
    // Controls, format characters, surrogates, private use, unassigned code points and all
    // separators end here.
    default:
      return false;
  }
}

}  // namespace

namespace unicode_internal {

bool IsPrintBeyondAscii(char32_t r) { return IsPrintCategory(r); }

bool IsGraphicBeyondAscii(char32_t r) {
  if (IsPrintCategory(r)) return true;
  // The range is tested again because a false from IsPrintCategory can also mean a value out of
  // range. U+00A0 passes as Zs, while U+2028, a line separator, does not.
  return r <= 0x10FFFF &&
         utf8proc_category(static_cast<utf8proc_int32_t>(r)) == UTF8PROC_CATEGORY_ZS;
}

}  // namespace unicode_internal

}  // namespace lumbra
