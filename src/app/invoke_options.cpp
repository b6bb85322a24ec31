#include "app/invoke_options.hpp"

#include <fmt/format.h>

namespace quarn {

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
    } else if ((a == "--endpoints" || a == "--credentials" || a == "--ca-file" ||
                a == "--update-pubkey") &&
               !test_switches) {
      return fail(Error::msg(fmt::format("{} exists only in the test-hooks build", a)));
    } else if (a == "--endpoints" && has_value) {
      o.setup.endpoints_file = std::string(args[++i]);
    } else if (a == "--ca-file" && has_value) {
      o.setup.ca_file = std::string(args[++i]);
    } else if (a == "--update-pubkey" && has_value) {
      o.setup.update_key_file = std::string(args[++i]);
    } else if (a == "--credentials" && has_value &&
               (args[i + 1] == "memory" || args[i + 1] == "system")) {
      o.setup.memory_credentials = args[++i] == "memory";
    } else {
      return fail(Error::msg(fmt::format("unknown option {}", a)));
    }
  }
  return o;
}

std::string invoke_usage(bool test_switches) {
  return fmt::format(
      "usage: quarn-invoke {}\n"
      "Reads {{\"id\":…,\"cmd\":\"name\",\"args\":{{…}}}} lines on standard input.\n",
      test_switches ? "[--endpoints FILE] [--ca-file FILE] [--update-pubkey FILE] [--wait-tasks] "
                      "[--credentials system|memory]"
                    : "[--wait-tasks]");
}

}  // namespace quarn
