/*
 * Writes a content policy as header text and fits it to one HTML page. complete_page replaces the
 * nonce placeholders in the page, adds the same nonces and the script hashes to its own copy of
 * the policy, then renders that copy, so the page and its policy must be sent together.
 */
#include "ui/content_policy.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/random.hpp"

namespace quarn {

std::string policy_text(const ContentPolicy& policy) {
  std::string out;
  for (const auto& d : policy) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const auto& s : d.sources) out += " " + s;
  }
  return out;
}

std::string random_nonce() {
  std::uint64_t bits = 0;
  secure_random(&bits, sizeof bits);
  return std::to_string(bits);
}

namespace {

// Replaces each occurrence of `placeholder` with a nonce of its own and
// returns the nonces in page order.
std::vector<std::string> fill_placeholders(std::string& html, std::string_view placeholder,
                                           const NonceSource& nonce) {
  std::vector<std::string> made;
  std::size_t at = 0;
  while ((at = html.find(placeholder, at)) != std::string::npos) {
    made.push_back(nonce());
    html.replace(at, placeholder.size(), made.back());
    // Searching resumes after the inserted nonce, so its text is never scanned and the loop ends
    // whatever the source returns.
    at += made.back().size();
  }
  return made;
}

// Finds the directive or appends an empty one. The reference lasts only until the policy next
// grows.
PolicyDirective& directive(ContentPolicy& policy, std::string_view name) {
  auto it =
      std::find_if(policy.begin(), policy.end(), [&](const auto& d) { return d.name == name; });
  if (it != policy.end()) return *it;
  policy.push_back({std::string(name), {}});
  return policy.back();
}

void add_nonces(ContentPolicy& policy, std::string_view name,
                const std::vector<std::string>& nonces) {
  if (nonces.empty()) return;
  auto& d = directive(policy, name);
  // A directive of its own replaces default-src for that kind of content, so a newly made one
  // would block the app's own files without 'self'.
  if (std::find(d.sources.begin(), d.sources.end(), "'self'") == d.sources.end())
    d.sources.emplace_back("'self'");
  // A nonce of 42 becomes the source 'nonce-42', single quotes included, as the policy syntax
  // requires.
  for (const auto& n : nonces) d.sources.push_back("'nonce-" + n + "'");
}

}  // namespace

CompletedPage complete_page(std::string html, ContentPolicy policy,
                            std::span<const std::string_view> global_script_hashes,
                            std::span<const std::string_view> page_script_hashes,
                            const NonceSource& nonce) {
  auto style_nonces = fill_placeholders(html, kStyleNoncePlaceholder, nonce);
  auto script_nonces = fill_placeholders(html, kScriptNoncePlaceholder, nonce);
  add_nonces(policy, "style-src", style_nonces);
  add_nonces(policy, "script-src", script_nonces);
  if (!global_script_hashes.empty() || !page_script_hashes.empty()) {
    auto& scripts = directive(policy, "script-src");
    for (auto h : global_script_hashes) scripts.sources.emplace_back(h);
    for (auto h : page_script_hashes) scripts.sources.emplace_back(h);
  }
  return {std::move(html), policy_text(policy)};
}

}  // namespace quarn
