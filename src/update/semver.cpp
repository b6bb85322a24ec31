/*
 * Parses and orders semantic versions. parse_semver cuts the text from its end, first the build
 * metadata, then the pre-release, so that three plain numbers are left; a breach of the grammar
 * gives nullopt. compare_semver relies on what the parser enforced, above all that numeric
 * identifiers have no leading zeros.
 */
#include "update/semver.hpp"

#include <algorithm>
#include <charconv>

namespace quarn {

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::uint64_t> number(std::string_view s) {
  // "0" is a number and "01" is not. A value past 64 bits, such as 18446744073709551616, makes
  // from_chars report an error and is refused too.
  if (!all_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

bool identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
      return false;
  return true;
}

std::optional<std::vector<std::string>> identifiers(std::string_view s, bool numeric_rule) {
  std::vector<std::string> out;
  for (;;) {
    auto dot = s.find('.');
    std::string_view part = s.substr(0, dot);
    // Empty parts fail here, so "a..b" and "a." are both refused.
    if (!identifier_chars(part)) return std::nullopt;
    // A numeric pre-release identifier has no leading zero; build metadata
    // may have one.
    if (numeric_rule && all_digits(part) && part.size() > 1 && part.front() == '0')
      return std::nullopt;
    out.emplace_back(part);
    if (dot == std::string_view::npos) return out;
    s.remove_prefix(dot + 1);
  }
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool na = all_digits(a), nb = all_digits(b);
  if (na && nb) {
    // Without leading zeros the longer number is the larger: "9" comes before "10". Comparing the
    // digits as text also lets identifiers be longer than 64 bits can hold.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a <=> b;
  }
  if (na) return std::strong_ordering::less;  // numbers come before words
  if (nb) return std::strong_ordering::greater;
  return a <=> b;  // ASCII order
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  // The "+" is cut before the "-" is looked for, since metadata may hold dashes: "1.0.0+a-b" is a
  // release, not a pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    if (!identifiers(text.substr(plus + 1), false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  SemVer v;
  // The first dash splits; later ones belong to the identifiers, so "1.0.0-a-b" has the one
  // identifier "a-b".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.prerelease = std::move(*pre);
    text = text.substr(0, dash);
  }
  std::uint64_t* fields[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    // Exactly three numbers: the last one takes the rest.
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    auto n = number(text.substr(0, dot));
    if (!n) return std::nullopt;
    *fields[i] = *n;
    if (i < 2) text.remove_prefix(dot + 1);
  }
  return v;
}

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A pre-release comes before its release.
  if (a.prerelease.empty() || b.prerelease.empty())
    return a.prerelease.empty() <=> b.prerelease.empty();
  const std::size_t n = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_identifier(a.prerelease[i], b.prerelease[i]); c != 0) return c;
  // When the shared identifiers are equal, the shorter list comes first: alpha before alpha.1.
  return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace quarn
