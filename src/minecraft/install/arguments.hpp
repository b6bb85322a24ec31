#pragma once
// Turning a version's argument lists into the texts of one launch.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "minecraft/install/version_json.hpp"
#include "platform/os_facts.hpp"

namespace quarn {

using LaunchVariables = std::map<std::string, std::string, std::less<>>;

// Every entry the rules allow, each text with its placeholders filled, in order.
std::vector<std::string> expand_arguments(const std::vector<ArgValue>& list,
                                          const FeatureFlags& features,
                                          const LaunchVariables& variables,
                                          const OsFacts& facts = os_facts());

// One pass from left to right: each "${name}" whose name is known becomes its
// value; unknown names and an unclosed "${" stay as written. A value is never
// scanned again.
std::string substitute_placeholders(std::string_view text, const LaunchVariables& variables);

std::vector<std::string> string_or_list(const StringOrVec& v);

}  // namespace quarn
