// Feeds arbitrary argument lists (the input split at NUL bytes) to the
// program's command-line parser, its option checks and its ignore rules.
// Nothing may crash; a run that ends early says why on one of its outputs
// unless it ends well, and every message ends with a line end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/lumbra/options.h"
#include "pkg/cli/command_line.h"
#include "pkg/golang/quote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\0') {
      if (i > start || i < text.size()) args.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  lumbra::CommandLine cl(lumbra::Application("lumbra"), lumbra::OptionTable(),
                         [](std::string_view s) { return golang::Quote(s); });
  lumbra::Decision d = cl.Run(args);
  if (!d.err.empty() && d.err.back() != '\n') abort();
  if (!d.run_action) {
    if (d.status != 0 && d.err.empty()) abort();
    return 0;
  }
  lumbra::Options o = lumbra::ReadOptions(cl.flags());
  if (lumbra::Validate(o)) return 0;
  lumbra::BuildIgnore(o);
  return 0;
}
