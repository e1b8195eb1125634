// Error values. Every operation that can fail hands back its result together
// with an error value; a null error means success. Errors travel up unchanged:
// nobody wraps or rewords them, and the front end alone turns one into output.
#ifndef LUMBRA_PKG_BASE_ERROR_H_
#define LUMBRA_PKG_BASE_ERROR_H_

#include <memory>
#include <string>
#include <utility>

namespace lumbra {

// An error: anything that can say what went wrong as one text. The text is
// computed on demand, so an error whose fields change later (a package error
// whose import stack is replaced) reads as it stands when it is shown.
class Error {
 public:
  virtual ~Error() = default;
  virtual std::string Message() const = 0;
};

// Errors are shared: the same error object can be held by a cache and handed
// to several callers.
using ErrorPtr = std::shared_ptr<Error>;

// An error that is a fixed text.
class TextError final : public Error {
 public:
  explicit TextError(std::string text) : text_(std::move(text)) {}
  std::string Message() const override { return text_; }

 private:
  std::string text_;
};

inline ErrorPtr MakeError(std::string text) {
  return std::make_shared<TextError>(std::move(text));
}

// A value together with an error. When `error` is set, `value` holds whatever
// the operation could produce before it failed (often nothing).
template <typename T>
struct Result {
  T value{};
  ErrorPtr error;

  bool ok() const { return error == nullptr; }
};

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_ERROR_H_
