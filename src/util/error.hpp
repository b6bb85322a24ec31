#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace quarn {

// The kinds in the order the rest of the program (and the UI) knows them.
enum class ErrorKind { Msg, Http, Io, Json, Zip, Shell, Cancelled };

// What a message says the page can act on, beyond showing it: the page reads
// the code from the front of the text, "SIGN_IN_AGAIN: This account's
// sign-in expired.", and the program from the error itself.
enum class ErrorCode { None, NoAccount, SignInAgain };

// The one error type. `detail` is the wrapped error's own description (or the
// whole message for Msg); `display()` is what the player finally reads.
class Error {
 public:
  static Error msg(std::string text) { return Error(ErrorKind::Msg, std::move(text)); }
  // A message with its code: shown as "{CODE}: {text}".
  static Error msg(ErrorCode code, std::string text) {
    Error e(ErrorKind::Msg, std::move(text));
    e.code_ = code;
    return e;
  }
  static Error http(std::string what) { return Error(ErrorKind::Http, std::move(what)); }
  static Error io(std::string what) { return Error(ErrorKind::Io, std::move(what)); }
  static Error json(std::string what) { return Error(ErrorKind::Json, std::move(what)); }
  static Error zip(std::string what) { return Error(ErrorKind::Zip, std::move(what)); }
  static Error shell(std::string what) { return Error(ErrorKind::Shell, std::move(what)); }
  static Error cancelled() { return Error(ErrorKind::Cancelled, {}); }

  // A lower-level failure passes up unchanged as the kind that wraps it.
  Error(const std::error_code& ec) : Error(ErrorKind::Io, io_text(ec)) {}
  Error(const std::filesystem::filesystem_error& e) : Error(e.code()) {}

  ErrorKind kind() const { return kind_; }
  bool is(ErrorKind k) const { return kind_ == k; }
  bool is_cancelled() const { return kind_ == ErrorKind::Cancelled; }
  ErrorCode code() const { return code_; }
  const std::string& detail() const { return detail_; }
  std::string display() const;

  // errno text in the form the operating system words it, with its code, as
  // "No such file or directory (os error 2)".
  static std::string io_text(const std::error_code& ec);
  static Error from_errno(int err);

 private:
  Error(ErrorKind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  ErrorKind kind_;
  ErrorCode code_ = ErrorCode::None;
  std::string detail_;
};

// What every fallible function returns: its value or the error. Dropping one
// unread is a bug the compiler reports.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result() = default;
  Result(std::expected<T, Error> e) : std::expected<T, Error>(std::move(e)) {}
};
using Status = Result<void>;

inline std::unexpected<Error> fail(Error e) {
  return std::unexpected<Error>(std::move(e));
}
inline Status ok() {
  return {};
}

namespace detail {
template <class T>
T take_value(Result<T>&& r) {
  return std::move(*r);
}
inline void take_value(Status&&) {}
}  // namespace detail

}  // namespace quarn

// Evaluates a Result. On an error the calling function returns that error at
// once; otherwise the expression yields the value (nothing for a Status):
//   auto text = TRY(read_file(path));
//   TRY(write_atomic(path, text, Durability::Record));
#define TRY(...)                                                                        \
  ({                                                                                    \
    auto quarn_try_result_ = (__VA_ARGS__);                                             \
    if (!quarn_try_result_) return ::quarn::fail(std::move(quarn_try_result_.error())); \
    ::quarn::detail::take_value(std::move(quarn_try_result_));                          \
  })
