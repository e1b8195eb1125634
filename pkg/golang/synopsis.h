// The one-line summary of a package comment.
#ifndef LUMBRA_PKG_GOLANG_SYNOPSIS_H_
#define LUMBRA_PKG_GOLANG_SYNOPSIS_H_

#include <string>
#include <string_view>

namespace golang {

// The first sentence of a package comment's text (as CommentGroup::Text gives
// it), white space collapsed; "" when it begins with a copyright/author
// notice, as Go's package docs do.
std::string Synopsis(std::string_view text);

}  // namespace golang

#endif  // LUMBRA_PKG_GOLANG_SYNOPSIS_H_
