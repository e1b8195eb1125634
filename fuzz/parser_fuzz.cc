// Feeds arbitrary bytes to the Go parser in each of its modes: no input may
// crash, hang or exhaust the stack, and the results must hang together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pkg/golang/parser.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

void CheckResult(const lumbra::Result<golang::File>& r) {
  if (!r.ok()) {
    auto* list = dynamic_cast<golang::ErrorList*>(r.error.get());
    Check(list != nullptr && !list->errors.empty());
    Check(!list->Message().empty());
    for (size_t i = 1; i < list->errors.size(); ++i) {
      const golang::Position& a = list->errors[i - 1].pos;
      const golang::Position& b = list->errors[i].pos;
      Check(a.filename != b.filename || a.line <= b.line);
    }
  }
  for (const golang::CommentGroup& g : r.value.comments) {
    Check(!g.list.empty());
    g.Text();
  }
  for (const golang::ImportSpec& spec : r.value.imports) {
    Check(spec.doc < static_cast<int>(r.value.comments.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  lumbra::Result<golang::File> full = golang::ParseSource("f.go", src, golang::kParseFull);
  CheckResult(full);
  lumbra::Result<golang::File> header =
      golang::ParseSource("f.go", src, golang::kImportsOnly | golang::kParseComments);
  CheckResult(header);
  // What the header parse sees is the beginning of what the full parse sees.
  if (full.ok()) {
    Check(header.ok());
    Check(header.value.package_name == full.value.package_name);
    Check(header.value.imports.size() == full.value.imports.size());
  }
  return 0;
}
