/*
 * Finds, probes and installs Java runtimes. Listing and probing are handed to the runtime as
 * blocking jobs, and each command waits for its job's result. Installing is instead tracked in the
 * task registry, so its progress belongs to a task while the command itself still waits and
 * replies with the executable's path.
 */
#include <fmt/format.h>

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "java/discovery.hpp"
#include "java/managed_runtime.hpp"
#include "platform/fs.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

struct JavaRuntimeArgs {
  std::string component;
  std::uint32_t major = 0;
  static ArgFields<JavaRuntimeArgs> fields() {
    return {arg("component", &JavaRuntimeArgs::component), arg("major", &JavaRuntimeArgs::major)};
  }
};

Result<std::vector<JavaInstall>> list_java(AppState& state, const NoArgs&) {
  return state.app_handle.runtime->run_blocking([&state] { return find_javas(folders(state)); });
}

// TRY handles a failure to run the job; what the probe found is returned as it is. The job gets
// its own copy of the path.
Result<JavaInstall> inspect_java(AppState& state, const PathArgs& args) {
  auto found = TRY(
      state.app_handle.runtime->run_blocking([p = args.path] { return probe_java_install(p); }));
  return found;
}

Result<std::string> install_java_runtime(AppState& state, const JavaRuntimeArgs& args) {
  TaskHandle task = start_task(state.task_registry, "java", fmt::format("Java {}", args.major), {});
  TaskGuard guard(task);
  // end_task receives the install's result before TRY looks at it, so a failed install also passes
  // through end_task before the command returns its error. The task's title comes from `major`: 21
  // gives "Java 21".
  auto exe =
      TRY(end_task(task, ensure_java_runtime(core(state), task, args.component, args.major)));
  return path_text(exe);
}

}  // namespace

void add_java_commands(CommandTable& table) {
  table.add("list_java", Runs::Async, list_java);
  table.add("inspect_java", Runs::Async, inspect_java);
  table.add("install_java_runtime", Runs::Async, install_java_runtime);
}

}  // namespace quarn
