// Feeds arbitrary bytes to the #cgo directive reader, as a whole preamble
// and with "#cgo " put before it, under a context with cgo on. Nothing may
// crash; a failure is one of the reader's three messages, and no appended
// argument is empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pkg/util/internal/load/cgo.h"

namespace {

void Check(const std::string& msg, const load::CgoDirectives& d) {
  if (!msg.empty() && !msg.starts_with("f.go: invalid #cgo line: ") &&
      !msg.starts_with("f.go: invalid #cgo verb: ") &&
      !msg.starts_with("f.go: malformed #cgo argument: "))
    abort();
  for (const auto* list : {&d.cflags, &d.cppflags, &d.cxxflags, &d.fflags, &d.ldflags, &d.pkgconfig})
    for (const std::string& arg : *list)
      if (arg.empty()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  golang::BuildContext ctx;
  ctx.cgo_enabled = true;
  for (std::string preamble : {std::string(text), "#cgo " + std::string(text)}) {
    load::CgoDirectives d;
    lumbra::ErrorPtr err = load::ParseCgoLines(ctx, "f.go", preamble, "/src/p q", &d);
    Check(err ? err->Message() : "", d);
  }
  return 0;
}
