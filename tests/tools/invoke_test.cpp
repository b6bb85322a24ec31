/*
 * Runs the invoke runner as a process of its own and checks the JSON lines it answers with. Every
 * run gets XDG_DATA_HOME pointed at a temporary folder, so no test sees another's settings. Most
 * tests hand over the whole input at once through run_invoke and look at the collected output. The
 * memory test keeps an InvokeSession open instead, because it has to measure the process between
 * two lines.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/invoke_runner.hpp"
#include "support/invoke_session.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

using json::Value;
using testing::run_invoke;

TEST(QuarnInvoke, ScriptedSession) {
  testing::TempDir t;
  const std::string env = "XDG_DATA_HOME=" + t.path().string();
  // Nine lines, two of them no usable call: one isn't JSON and the last has no cmd. The ids are a
  // number, a string and an array, to show that an id comes back in the form it was sent.
  const std::string script =
      R"({"id": 1, "cmd": "get_settings", "args": {}})"
      "\n"
      R"({"id": "two", "cmd": "save_settings", "args": {"settings": {"blur": 100, "theme": "light"}}})"
      "\n"
      "not json\n"
      R"({"id": [3], "cmd": "list_tasks"})"
      "\n"
      R"({"id": 4, "cmd": "cancel_task", "args": {}})"
      "\n"
      R"({"id": 5, "cmd": "cancel_task", "args": {"id": "x"}})"
      "\n"
      R"({"id": 6, "cmd": "no_such_command", "args": {}})"
      "\n"
      R"({"id": 7, "cmd": "reset_settings"})"
      "\n"
      R"({"id": 8})"
      "\n";
  auto run = run_invoke(script, {}, {env});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  ASSERT_EQ(run.lines.size(), 9u) << run.raw;

  EXPECT_EQ(run.lines[0]["id"], 1);
  EXPECT_EQ(run.lines[0]["ok"], true);
  EXPECT_EQ(run.lines[0]["value"]["theme"], "dark");
  // 100 was sent and 60 comes back: the reply carries the limited value, not the one asked for.
  EXPECT_EQ(run.reply("two")["value"]["blur"], 60);
  // A line that can't be parsed has no id to answer to, so its reply carries null and is found by
  // its position.
  EXPECT_EQ(run.lines[2]["id"], nullptr);
  EXPECT_EQ(run.lines[2]["ok"], false);
  EXPECT_EQ(run.reply(Value::array({3}))["value"], Value::array());
  EXPECT_EQ(
      run.reply(4)["error"],
      "invalid args `id` for command `cancel_task`: command cancel_task missing required key id");
  // Cancelling a task that doesn't exist succeeds with null; only a call without the id key is an
  // error.
  EXPECT_EQ(run.reply(5)["value"], nullptr);
  EXPECT_EQ(run.reply(6)["error"], "Command no_such_command not found");
  // The theme saved as light is back to dark after the reset, while onboarded stays true.
  EXPECT_EQ(run.reply(7)["value"]["theme"], "dark");
  EXPECT_EQ(run.reply(7)["value"]["onboarded"], true);
  EXPECT_EQ(run.lines[8]["ok"], false);

  // The settings outlive the run.
  auto again = run_invoke(R"({"id":1,"cmd":"get_settings"})"
                          "\n",
                          {}, {env});
  EXPECT_EQ(again.reply(1)["value"]["onboarded"], true);
}

TEST(QuarnInvoke, EndpointOverridesAreChecked) {
  testing::TempDir t;
  testing::write_text(t / "endpoints.json", R"({"noSuchService": "http://127.0.0.1:1"})");
  // The input is empty, so the failure can come only from reading the endpoints file, and the
  // message must name the unknown key.
  auto run = run_invoke("", {"--endpoints", (t / "endpoints.json").string()},
                        {"XDG_DATA_HOME=" + t.path().string()});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.err.find("noSuchService"), std::string::npos) << run.err;
}

// The task ends at once, but the snapshot of its end takes two seconds: the
// runner must still be there to write it.
TEST(QuarnInvoke, WaitTasksWritesEveryTasksLastEvent) {
  testing::TempDir t;
  // The input ends right after this one call, so nothing but --wait-tasks keeps the runner alive
  // until the last event.
  auto run = run_invoke(R"({"id": 1, "cmd": "test_slow_task", "args": {"lastEventMs": 2000}})"
                        "\n",
                        {"--wait-tasks"}, {"XDG_DATA_HOME=" + t.path().string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const Value id = run.reply(1)["value"];
  std::vector<std::string> states;
  // The command's reply is the task's id, which picks out its own events. The exact comparison
  // below also fails on a repeated or swapped state.
  for (const auto& e : run.events("task://update"))
    if (e["id"] == id) states.push_back(e["state"]);
  EXPECT_EQ(states, (std::vector<std::string>{"running", "done"})) << run.raw;
}

// The peak of a process's resident memory, in KiB.
long peak_kib(int pid) {
  // VmHWM is a high-water mark, so a reading taken after the long line still shows a peak reached
  // in the middle of it. The name with its colon is 6 characters, and stol skips the blanks after
  // it and stops at the unit. The result is -1 if the process is gone or the entry isn't there.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

// A line past the bound is refused with a clear error once its end comes,
// without ever being held: the runner's memory stays far below the line's
// size, and the lines around it are taken as usual.
TEST(QuarnInvoke, ALineLongerThanTheBoundIsRefusedInBoundedMemory) {
  testing::TempDir t;
  testing::InvokeSession run({}, {"XDG_DATA_HOME=" + t.path().string()});
  // One full call before the first measurement, so that the memory needed for starting up counts
  // as the baseline.
  EXPECT_EQ(run.call(1, "get_settings")["ok"], true) << run.raw();
  const long before = peak_kib(run.pid());
  run.send_bytes(R"({"id": 2, "cmd": "get_settings", "args": {"pad": ")");
  const std::string slice(std::size_t{1} << 20, 'x');
  // 256 slices of 1 MiB make a line eight times the bound of 33554432 bytes (32 MiB).
  for (int i = 0; i < 256; ++i) run.send_bytes(slice);
  run.send_bytes("\"}}\n");
  // Input is read in order, so this reply shows that the long line has been read to its end and
  // the peak can be taken.
  EXPECT_EQ(run.call(3, "get_settings")["ok"], true) << run.raw();
  const long peak = peak_kib(run.pid());
  // The id 2 inside the long line is never read, so the refusal is found by its null id.
  const Value refused =
      run.wait_for([](const Value& l) { return l.contains("id") && l["id"].is_null(); });
  EXPECT_EQ(
      refused,
      (Value{{"id", nullptr}, {"ok", false}, {"error", "the line is longer than 33554432 bytes"}}));
  // No waiting is needed: the refusal is already here, and an empty Value means that no reply to 2
  // came.
  EXPECT_EQ(run.reply(2, std::chrono::milliseconds(0)), Value()) << "the long line was taken";
  EXPECT_EQ(run.finish(), 0);
  // Rules out the -1 of a failed reading, which would make the difference below meaningless.
  ASSERT_GT(before, 0);
  // Both peaks are in KiB, so the limit is 96 MiB: room for the 32 MiB bound, yet far under the
  // 256 MiB sent.
  EXPECT_LT(peak - before, 96 * 1024) << "KiB held beyond the start";
}

}  // namespace
}  // namespace quarn
