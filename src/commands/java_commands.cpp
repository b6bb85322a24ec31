#include <fmt/format.h>

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "java/discovery.hpp"
#include "java/managed_runtime.hpp"
#include "platform/fs.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

Result<std::string> list_java(AppState& state, const Args&) {
  auto javas =
      TRY(state.app_handle.runtime->run_blocking([&state] { return find_javas(folders(state)); }));
  std::string out = "[";
  for (std::size_t i = 0; i < javas.size(); ++i) {
    if (i) out += ',';
    write_java_install(javas[i], out);
  }
  out += ']';
  return out;
}

Result<std::string> inspect_java(AppState& state, const Args& args) {
  auto path = TRY(args.text("path"));
  auto found =
      TRY(state.app_handle.runtime->run_blocking([p = path] { return probe_java_install(p); }));
  auto java = TRY(std::move(found));
  std::string out;
  write_java_install(java, out);
  return out;
}

Result<std::string> install_java_runtime(AppState& state, const Args& args) {
  auto component = TRY(args.text("component"));
  auto major = TRY(args.count32("major"));
  TaskHandle task = start_task(state.task_registry, "java", fmt::format("Java {}", major), {});
  TaskGuard guard(task);
  auto exe = TRY(end_task(task, ensure_java_runtime(core(state), task, component, major)));
  json::Writer w;
  w.value(path_text(exe));
  return w.take();
}

}  // namespace

void add_java_commands(CommandTable& table) {
  table.add("list_java", Runs::Async, list_java, {returns<std::vector<JavaInstall>>()});
  table.add("inspect_java", Runs::Async, inspect_java,
            {returns<JavaInstall>(), {arg<std::string>("path")}});
  table.add("install_java_runtime", Runs::Async, install_java_runtime,
            {returns<std::string>(), {arg<std::string>("component"), arg<std::uint32_t>("major")}});
}

}  // namespace quarn
