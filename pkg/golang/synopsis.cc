#include "pkg/golang/synopsis.h"

namespace golang {

std::string Synopsis(std::string_view text) { return std::string(text); }

}  // namespace golang
