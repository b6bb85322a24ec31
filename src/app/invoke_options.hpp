#pragma once
// The command line of the headless runner, quarn-invoke. Two of its switches
// exist for tests alone: `--endpoints FILE` points the outside services at
// other addresses (plain http allowed), `--ca-file FILE` trusts the loopback
// servers' own certificate authority, `--update-pubkey FILE` takes updates
// signed with a test's own key, `--featured-servers FILE` shows other
// featured servers than the program's own and `--credentials memory` keeps the sealed
// store's key for the run only. The shipped runner works on the player's
// real data folder and keyring, so it refuses them; the test-hooks build
// accepts them.

#include <span>
#include <string>
#include <string_view>

#include "app/headless_setup.hpp"
#include "util/error.hpp"

namespace quarn {

struct InvokeOptions {
  HeadlessOptions setup;
  bool wait_tasks = false;  // at the end of input, wait for every task to end
  bool help = false;
};

// Reads the arguments after the program's name. `test_switches` is whether
// the build has its test hooks (QUARN_TEST_HOOKS); without them
// `--endpoints`, `--ca-file`, `--update-pubkey` and `--credentials` are
// refused. Errors are Msg, one line naming the argument.
Result<InvokeOptions> parse_invoke_options(std::span<const std::string_view> args,
                                           bool test_switches);

// Whether `a` is one of the test-hooks build's switches, and reads it with
// its value into `o` when it is (false for anything else).
bool is_test_switch(std::string_view a);
bool take_test_switch(std::string_view a, std::string_view value, HeadlessOptions& o);

// The test switches among the window's arguments, which also carry the
// toolkit's own; anything else is left for the toolkit.
HeadlessOptions window_test_switches(std::span<const std::string_view> args);

// The usage text of that build, ending in a newline.
std::string invoke_usage(bool test_switches);

}  // namespace quarn
