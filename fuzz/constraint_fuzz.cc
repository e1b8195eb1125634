// Feeds arbitrary bytes to the build-constraint, quoting, synopsis, JSON and
// #cgo readers: none may crash, and quoting must round-trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pkg/golang/constraint.h"
#include "pkg/golang/quote.h"
#include "pkg/golang/synopsis.h"
#include "pkg/json/json.h"
#include "pkg/util/internal/load/cgo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  golang::BuildContext old_ctx;
  golang::BuildContext new_ctx;
  // Only the release differs between the two contexts; the raw header is evaluated under both.
  new_ctx.release = 19;

  // Arbitrary bytes, invalid UTF-8 included, must come back exactly. A failed Unquote aborts too,
  // and is tested first because an empty optional must not be dereferenced.
  std::optional<std::string> back = golang::Unquote(golang::Quote(text));
  if (!back || *back != text) abort();
  golang::Unquote(text);

  golang::EvalHeader(old_ctx, text);
  golang::EvalHeader(new_ctx, text);
  // The prefix turns the input's first line into a constraint expression, which arbitrary bytes
  // would seldom form by themselves.
  golang::EvalHeader(new_ctx, "//go:build " + std::string(text));
  golang::MatchFileName(old_ctx, text);
  golang::MatchPlusBuildExpr(old_ctx, text);
  golang::Synopsis(text);

  std::string json;
  json::AppendString(&json, text);

  load::CgoDirectives flags;
  load::ParseCgoLines(old_ctx, "f.go", text, "/src/p", &flags);
  // Shares `flags` with the call above, so it starts from whatever that one left there.
  load::ParseCgoLines(old_ctx, "f.go", "#cgo " + std::string(text), "/src/p", &flags);
  return 0;
}
