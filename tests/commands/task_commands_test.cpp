#include <gtest/gtest.h>

#include "support/test_state.hpp"

namespace quarn {
namespace {

using json::Value;

TEST(TaskCommands, ListAndCancelThroughTheRouter) {
  testing::TestApp t(false);
  EXPECT_EQ(t.invoke("list_tasks").json, "[]");

  Reply missing = t.invoke("cancel_task");
  EXPECT_EQ(
      Value::parse(missing.json),
      "invalid args `id` for command `cancel_task`: command cancel_task missing required key id");
  Reply unknown = t.invoke("cancel_task", {{"id", "nope"}});
  EXPECT_TRUE(unknown.ok);
  EXPECT_EQ(unknown.json, "null");

  TaskHandle h = start_task(t.state->task_registry, "install", "Installing A", "a");
  Value listed = Value::parse(t.invoke("list_tasks").json);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], h.task->id);
  EXPECT_EQ(listed[0]["state"], "running");

  EXPECT_EQ(t.invoke("cancel_task", {{"id", h.task->id}}).json, "null");
  EXPECT_TRUE(is_task_cancelled(h));
  fail_task(h, Error::cancelled());
  Value after = Value::parse(t.invoke("list_tasks").json);
  EXPECT_EQ(after[0]["state"], "cancelled");
  EXPECT_EQ(after[0]["error"], "Cancelled");
}

}  // namespace
}  // namespace quarn
