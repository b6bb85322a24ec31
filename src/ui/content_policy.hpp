#pragma once
// The content security policy of the web UI and its completion for one served
// page: fresh nonces for the page's inline elements, then the script hashes.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
};
using ContentPolicy = std::vector<PolicyDirective>;

// The placeholders the web build writes as the `nonce` of inline elements.
inline constexpr std::string_view kStyleNoncePlaceholder = "__QUARN_STYLE_NONCE__";
inline constexpr std::string_view kScriptNoncePlaceholder = "__QUARN_SCRIPT_NONCE__";

// "name src src; name src".
std::string policy_text(const ContentPolicy& policy);

// The decimal text of 64 bits from the system's secure random source.
std::string random_nonce();

struct CompletedPage {
  std::string html;
  std::string policy;
};

using NonceSource = std::function<std::string()>;

// Gives every placeholder occurrence in `html` its own nonce and completes
// `policy` for it: style-src gains 'self' (when missing) and one nonce source
// per style nonce; script-src the same for script nonces, then the global and
// the page's own script hashes.
CompletedPage complete_page(std::string html, ContentPolicy policy,
                            std::span<const std::string_view> global_script_hashes,
                            std::span<const std::string_view> page_script_hashes,
                            const NonceSource& nonce = random_nonce);

}  // namespace quarn
