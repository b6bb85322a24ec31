// Files in the data folder that are no regular file, or far larger than any
// real one, run through the real quarn-invoke: the program must start, answer
// and go on, never wait on a FIFO or read without end.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>

#include "support/invoke_session.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::InvokeSession;
using testing::TempDir;

constexpr auto kPatience = std::chrono::seconds(10);

fs::path data_of(const TempDir& t) {
  return t / "app.quarn.launcher";
}

void make_fifo(const fs::path& at) {
  fs::create_directories(at.parent_path());
  ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0) << at;
}

// The reply to a call, or null when none came in time; a runner that hangs is
// ended, so the session can be closed.
Value call_or_kill(InvokeSession& s, int id, const std::string& cmd, const Value& args) {
  s.send(id, cmd, args);
  Value reply = s.reply(id, kPatience);
  if (reply.is_null() && s.pid() > 0) ::kill(s.pid(), SIGKILL);
  return reply;
}

TEST(UnreadableFiles, FifosAndDevicesAreRefusedWithoutWaiting) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& data)> place;
    const char* cmd;
    std::function<Value(const fs::path& data)> args;
    // The value of a reply that succeeds, or the error of one that fails.
    bool ok;
    Value expect;
  };
  auto no_args = [](const fs::path&) { return Value::object(); };
  auto path_arg = [](const char* name) {
    return [name](const fs::path& data) { return Value{{"path", (data / name).string()}}; };
  };
  const Case cases[] = {
      {"settings.json", [](const fs::path& d) { make_fifo(d / "settings.json"); }, "get_settings",
       no_args, true, Value()},
      {"instance.json", [](const fs::path& d) { make_fifo(d / "instances/a/instance.json"); },
       "list_instances", no_args, true, Value::array()},
      {"accounts.json", [](const fs::path& d) { make_fifo(d / "accounts.json"); }, "list_accounts",
       no_args, true, Value::array()},
      {"crash report", [](const fs::path& d) { make_fifo(d / "crash-reports/crash.txt"); },
       "read_crash_report", path_arg("crash-reports/crash.txt"), false,
       "File error: not a regular file"},
      {"picture", [](const fs::path& d) { make_fifo(d / "x.png"); }, "import_background",
       path_arg("x.png"), false, "File error: not a regular file"},
      {"picture linked to /dev/zero",
       [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "zero.png"); },
       "import_background", path_arg("zero.png"), false, "File error: not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    fs::create_directories(data_of(t));
    c.place(data_of(t));
    InvokeSession s({"--credentials", "memory"}, {"XDG_DATA_HOME=" + t.path().string()});
    Value reply = call_or_kill(s, 1, c.cmd, c.args(data_of(t)));
    ASSERT_FALSE(reply.is_null()) << "no reply: the runner waited on the file";
    EXPECT_EQ(reply["ok"], c.ok) << reply.dump();
    if (!c.ok) {
      EXPECT_EQ(reply["error"], c.expect);
    }
    if (c.ok && !c.expect.is_null()) {
      EXPECT_EQ(reply["value"], c.expect);
    }
    // Started with the defaults, whatever it could not read.
    Value settings = call_or_kill(s, 2, "get_settings", Value::object());
    EXPECT_EQ(settings["value"]["theme"], "dark") << settings.dump();
    EXPECT_EQ(s.finish(), 0);
  }
}

// The address space the process has mapped, from its status file.
std::uint64_t mapped_bytes(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

TEST(UnreadableFiles, HugeCrashReportFailsCleanlyUnderAMemoryLimit) {
  TempDir t;
  const fs::path report = data_of(t) / "crash-reports" / "huge.txt";
  fs::create_directories(report.parent_path());
  {
    std::ofstream out(report, std::ios::binary);
    const std::string line(1023, 'x');
    for (int i = 0; i < 64 * 1024; ++i) out << line << '\n';  // 64 MiB of valid text
  }
  InvokeSession s({"--credentials", "memory"}, {"XDG_DATA_HOME=" + t.path().string()});
  ASSERT_EQ(call_or_kill(s, 1, "get_settings", Value::object())["ok"], true);
  // Room for the program's own work, not for the report and its copies.
  const std::uint64_t mapped = mapped_bytes(s.pid());
  ASSERT_GT(mapped, 0u);
  const rlimit limit{mapped + (96u << 20), mapped + (96u << 20)};
  ASSERT_EQ(::prlimit(s.pid(), RLIMIT_AS, &limit, nullptr), 0);

  Value reply = call_or_kill(s, 2, "read_crash_report", Value{{"path", report.string()}});
  ASSERT_FALSE(reply.is_null()) << s.raw().substr(0, 400);
  EXPECT_EQ(reply["ok"], false);
  EXPECT_EQ(reply["error"], "That crash report is larger than 8 MB.");
  Value next = call_or_kill(s, 3, "get_settings", Value::object());
  EXPECT_EQ(next["ok"], true) << next.dump();
  EXPECT_EQ(s.finish(), 0);
}

}  // namespace
}  // namespace quarn
