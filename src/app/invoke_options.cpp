/*
 * Parses switches for two callers that share take_test_switch. The runner's parser is strict and
 * stops at the first argument it can't place, while the window's parser skips what it doesn't
 * know. Both step over a value once a switch has consumed it, and a repeated switch overwrites the
 * earlier one.
 */
#include "app/invoke_options.hpp"

#include <fmt/format.h>

namespace quarn {

bool is_test_switch(std::string_view a) {
  return a == "--endpoints" || a == "--credentials" || a == "--ca-file" || a == "--update-pubkey" ||
         a == "--featured-servers";
}

// Leaves `o` untouched when it returns false, which includes `--credentials` with a value other
// than memory or system.
bool take_test_switch(std::string_view a, std::string_view value, HeadlessOptions& o) {
  if (a == "--endpoints")
    o.endpoints_file = std::string(value);
  else if (a == "--ca-file")
    o.ca_file = std::string(value);
  else if (a == "--update-pubkey")
    o.update_key_file = std::string(value);
  else if (a == "--featured-servers")
    o.featured_servers_file = std::string(value);
  else if (a == "--credentials" && (value == "memory" || value == "system"))
    o.memory_credentials = value == "memory";
  else
    return false;
  return true;
}

Result<InvokeOptions> parse_invoke_options(std::span<const std::string_view> args,
                                           bool test_switches) {
  InvokeOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--wait-tasks") {
      o.wait_tasks = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (is_test_switch(a) && !test_switches) {
      // Tested before the value is looked at, so a build without the hooks gives this answer even
      // for a bare `--endpoints` at the end.
      return fail(Error::msg(fmt::format("{} exists only in the test-hooks build", a)));
    } else if (has_value && take_test_switch(a, args[i + 1], o.setup)) {
      // Steps over the value, so that it isn't read as a switch on the next round.
      ++i;
    } else {
      // A test switch without a value, or `--credentials disk`, ends up here too.
      return fail(Error::msg(fmt::format("unknown option {}", a)));
    }
  }
  return o;
}

HeadlessOptions window_test_switches(std::span<const std::string_view> args) {
  HeadlessOptions o;
  // The last argument has no value after it, so the loop stops one short; with zero or one
  // argument it doesn't run.
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (take_test_switch(args[i], args[i + 1], o)) ++i;
  return o;
}

std::string invoke_usage(bool test_switches) {
  // Doubled braces are fmt's escape for a literal brace; the single pair takes the switch list.
  return fmt::format(
      "usage: quarn-invoke {}\n"
      "Reads {{\"id\":…,\"cmd\":\"name\",\"args\":{{…}}}} lines on standard input.\n",
      test_switches ? "[--endpoints FILE] [--ca-file FILE] [--update-pubkey FILE] "
                      "[--featured-servers FILE] [--wait-tasks] "
                      "[--credentials system|memory]"
                    : "[--wait-tasks]");
}

}  // namespace quarn
