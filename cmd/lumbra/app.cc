#include "cmd/lumbra/app.h"

#include <cstdio>

namespace lumbra {

int Main(int argc, char** argv) {
  std::fputs("lumbra: the command line is not built yet\n", stderr);
  return 1;
}

}  // namespace lumbra
