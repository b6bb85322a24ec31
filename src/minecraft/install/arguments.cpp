/*
 * Flattens a version's argument list for one launch: expand_arguments drops conditional entries
 * whose rules refuse, string_or_list evens out a single text and a list of texts, and
 * substitute_placeholders fills each text that is left.
 */
#include "minecraft/install/arguments.hpp"

namespace quarn {

std::vector<std::string> string_or_list(const StringOrVec& v) {
  if (const auto* one = std::get_if<std::string>(&v)) return {*one};
  return std::get<std::vector<std::string>>(v);
}

std::string substitute_placeholders(std::string_view text, const LaunchVariables& variables) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (true) {
    auto open = text.find("${", at);
    if (open == std::string_view::npos) break;
    auto close = text.find('}', open + 2);
    // An unclosed "${" ends the scan, and the tail from `at` is appended unchanged: with a = 1,
    // "${a}-${b" gives "1-${b".
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    std::string_view name = text.substr(open + 2, close - open - 2);
    // The map's std::less<> lets find take the view without building a string; an unknown name is
    // copied back with its "${" and "}".
    if (auto it = variables.find(name); it != variables.end())
      out += it->second;
    else
      out.append(text.substr(open, close - open + 1));
    at = close + 1;
  }
  out.append(text.substr(at));
  return out;
}

std::vector<std::string> expand_arguments(const std::vector<ArgValue>& list,
                                          const FeatureFlags& features,
                                          const LaunchVariables& variables, const OsFacts& facts) {
  std::vector<std::string> out;
  for (const ArgValue& arg : list) {
    if (const auto* plain = std::get_if<std::string>(&arg)) {
      out.push_back(substitute_placeholders(*plain, variables));
      continue;
    }
    const auto& c = std::get<ConditionalArg>(arg);
    if (!rules_allow(c.rules, features, facts)) continue;
    for (const auto& text : string_or_list(c.value))
      out.push_back(substitute_placeholders(text, variables));
  }
  return out;
}

}  // namespace quarn
