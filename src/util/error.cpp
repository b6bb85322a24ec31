/*
 * Builds the text a person reads from an error. display() picks a prefix by kind and puts it
 * before the stored detail; for errors made from an error code, io_text has already worded that
 * detail.
 */
#include "util/error.hpp"

#include <fmt/format.h>

#include <cstring>

namespace quarn {

namespace {

// The code as the page reads it.
std::string_view code_text(ErrorCode code) {
  switch (code) {
    case ErrorCode::NoAccount:
      return "NO_ACCOUNT";
    case ErrorCode::SignInAgain:
      return "SIGN_IN_AGAIN";
    case ErrorCode::None:
      break;
  }
  // Reached for None; display() tests for that first, so this empty view never starts a message.
  return {};
}

}  // namespace

std::string Error::display() const {
  switch (kind_) {
    case ErrorKind::Msg:
      if (code_ != ErrorCode::None) return fmt::format("{}: {}", code_text(code_), detail_);
      return detail_;
    case ErrorKind::Http:
      return "Network error: " + detail_;
    case ErrorKind::Io:
      return "File error: " + detail_;
    case ErrorKind::Json:
      return "Unexpected data: " + detail_;
    case ErrorKind::Zip:
      return "Archive error: " + detail_;
    case ErrorKind::Shell:
      return detail_;
    case ErrorKind::Cancelled:
      return "Cancelled";
  }
  return detail_;
}

std::string Error::io_text(const std::error_code& ec) {
  // On POSIX these two categories hold errno numbers, which strerror can word; another category's
  // numbers mean something else, so it supplies its own message.
  if (ec.category() == std::system_category() || ec.category() == std::generic_category())
    return fmt::format("{} (os error {})", std::strerror(ec.value()), ec.value());
  return ec.message();
}

Error Error::from_errno(int err) {
  return Error(std::error_code(err, std::system_category()));
}

}  // namespace quarn
