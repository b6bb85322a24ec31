#include "support/webdriver_client.hpp"

#include <httplib.h>

#include <thread>

namespace quarn::testing {

// Nullopt means failure; a command that succeeds with nothing to return still gives a value, JSON
// null.
std::optional<json::Value> WebDriverClient::post(const std::string& path, const json::Value& body,
                                                 std::chrono::seconds timeout) {
  httplib::Client c("127.0.0.1", port_);
  c.set_connection_timeout(std::chrono::seconds(5));
  c.set_read_timeout(timeout);
  auto r = c.Post(path, body.dump(), "application/json");
  if (!r) {
    error_ = "no answer from the driver: " + httplib::to_string(r.error());
    return std::nullopt;
  }
  try {
    json::Value v = json::Value::parse(r->body);
    if (r->status != 200) {
      error_ = r->body;
      return std::nullopt;
    }
    return v["value"];
  } catch (const std::exception& e) {
    error_ = std::string("bad answer from the driver: ") + e.what();
    return std::nullopt;
  }
}

WebDriverClient::~WebDriverClient() {
  if (session_.empty()) return;
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(std::chrono::seconds(5));
  c.Delete("/session/" + session_);
}

// The deadline is looked at only between attempts, so one under way can run past it, and a zero
// timeout makes no attempt at all.
bool WebDriverClient::start_session(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const json::Value caps = {{"capabilities", {{"alwaysMatch", json::Value::object()}}}};
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto v = post("/session", caps, std::chrono::seconds(30)); v && v->contains("sessionId")) {
      session_ = (*v)["sessionId"].get<std::string>();
      capabilities_ = v->value("capabilities", json::Value::object());
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

std::optional<json::Value> WebDriverClient::run(const std::string& body) {
  // An async script ends by calling its last argument. Undefined becomes null because JSON would
  // drop the member, and the newline after the body keeps a closing // comment from swallowing the
  // wrapper's end.
  const std::string script =
      "const done = arguments[arguments.length - 1];\n"
      "(async () => {\n" +
      body +
      "\n})().then((v) => done({ value: v === undefined ? null : v }),"
      " (e) => done({ thrown: String(e) }));";
  auto v = post("/session/" + session_ + "/execute/async",
                {{"script", script}, {"args", json::Value::array()}}, std::chrono::seconds(60));
  if (!v) return std::nullopt;
  if (v->contains("thrown")) return json::Value{{"thrown", (*v)["thrown"]}};
  return (*v)["value"];
}

bool WebDriverClient::send_keys(const std::string& css, const std::string& text) {
  auto found = post("/session/" + session_ + "/element",
                    {{"using", "css selector"}, {"value", css}}, std::chrono::seconds(10));
  constexpr const char* kElement = "element-6066-11e4-a52e-4f735466cecf";
  if (!found || !found->is_object() || !found->contains(kElement)) return false;
  const std::string id = (*found)[kElement].get<std::string>();
  // Typing answers with null on success, so what counts is that an answer came, not what it holds.
  return post("/session/" + session_ + "/element/" + id + "/value", {{"text", text}},
              std::chrono::seconds(30))
      .has_value();
}

// Only a boolean true ends the wait: 1, a throw or a failed request counts as not yet. The body
// may run many times, so it should bear repeating.
bool WebDriverClient::wait_until(const std::string& body, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto v = run(body); v && v->is_boolean() && v->get<bool>()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::optional<std::string> WebDriverClient::screenshot() {
  httplib::Client c("127.0.0.1", port_);
  c.set_connection_timeout(std::chrono::seconds(5));
  c.set_read_timeout(std::chrono::seconds(30));
  auto r = c.Get("/session/" + session_ + "/screenshot");
  if (!r || r->status != 200) {
    error_ = r ? r->body : "no answer from the driver: " + httplib::to_string(r.error());
    return std::nullopt;
  }
  try {
    return json::Value::parse(r->body)["value"].get<std::string>();
  } catch (const std::exception& e) {
    error_ = std::string("bad answer from the driver: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace quarn::testing
