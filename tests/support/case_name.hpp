#pragma once
// A parameterised case's name from its row's words: "a plan whose file is
// held" → "APlanWhoseFileIsHeld" (gtest takes letters and digits only).

#include <cctype>
#include <string>
#include <string_view>

namespace quarn::testing {

inline std::string case_name(std::string_view words) {
  std::string name;
  bool word = true;
  for (char c : words) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      word = true;
      continue;
    }
    name += word ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    word = false;
  }
  return name;
}

}  // namespace quarn::testing
