// quarn-test-services: the loopback stand-ins of the outside services for the
// browser tests, in one process: every party of a sign-in (everyone says
// yes once the test approves), the game mirror, whose 1.20.1 client is
// the fake game, and a Modrinth holding the shared catalogue (its API and
// its file host). Every other service is pointed at a closed port.
//
//   quarn-test-services
//   → {"endpoints":{…},"java":"/…/bin/java","fakeGameVersion":"1.20.1","caFile":"/…"} on
//     standard output. Then reads orders on standard input, one JSON line
//     each: {"approveSignIn": true} lets the pending sign-in through;
//     {"delay": PATH_PREFIX, "millis": N} holds the mirror's answers under
//     that prefix back; the skin side's orders are in
//     support/skin_services.hpp. Ends when standard input closes.
//     The update server is left out of "endpoints" (a run that wants it sets
//     `updates` to "updates"."endpoint"); its other facts are its key file
//     ("pubkey"), the program it offers and that program's version.
//     {"updateServing": {"tampered": B, "declareLength": B, "hold": B}}
//     picks how it serves the program (see update_feed.hpp).
//     {"layOutLaunchers": HOME} lays the importer's launcher fixtures out
//     under HOME (its default XDG folders) and then writes
//     HOME/.launchers-ready, which the test waits for.
//     Modrinth also holds the Discover catalogue (discover_catalogue.hpp);
//     {"modrinthDelay": PATH_PREFIX, "millis": N} holds its answers under
//     that API path ("/search", "/project/ID") back.
//     "servers" names loopback game servers by "127.0.0.1:PORT" (no SRV
//     lookup with a port): "answering", "busy" (more players, a favicon and
//     a coloured status text) and "refusing" (nothing listens), and
//     "featured" is a featured table over them for --featured-servers.
//     {"mcConnections": true} prints {"answering": N, "busy": N} on a line
//     of its own: how many pings each answering server took.
//     {"startMcServers": N, "delayMs": D} starts N more answering servers
//     that wait D ms before each status, and prints {"addresses": [...]}.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "support/discover_catalogue.hpp"
#include "support/fake_game.hpp"
#include "support/fake_mc_server.hpp"
#include "support/game_mirror.hpp"
#include "support/launcher_fixtures.hpp"
#include "support/minisign_fixture.hpp"
#include "support/modrinth_catalogue.hpp"
#include "support/modrinth_service.hpp"
#include "support/sign_in_services.hpp"
#include "support/skin_services.hpp"
#include "support/temp_dir.hpp"
#include "support/test_clip.hpp"
#include "support/update_feed.hpp"

int main() {
  using namespace quarn::testing;
  using quarn::json::Value;
  SignInServices services;
  // The player is on the code page until the test approves the sign-in.
  services.script(
      kTokenPath,
      {RawReply::text(400, R"({"error":"authorization_pending","error_description":"waiting"})")});
  GameMirror mirror;
  mirror.replace_client("1.20.1", read_text(fake_game_jar()), "FakeGame");
  ModrinthService modrinth;
  fill_catalogue(modrinth);
  modrinth.set_icons(kPlainIcon);
  fill_discover_catalogue(modrinth);

  // The game servers the Servers page pings instead of the real featured hosts.
  FakeMcServer answering;
  McScript busy_script;
  busy_script.status =
      R"({"version":{"name":"§6Paper 1.20.1","protocol":763},"players":{"max":1000,"online":512},)"
      R"("description":{"text":"","extra":[{"text":"Busy ","color":"gold","bold":true},)"
      R"({"text":"Network\n","color":"aqua"},"§aall §lgames"]},)"
      R"("favicon":"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="})";
  FakeMcServer busy(busy_script);
  std::vector<std::unique_ptr<FakeMcServer>> more_servers;
  const std::uint16_t refusing = unused_tcp_port();
  auto at = [](std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); };
  Value featured = Value::array();
  auto feature = [&](const char* id, const char* name, const std::string& address,
                     const char* category) {
    featured.push_back({{"id", id},
                        {"name", name},
                        {"address", address},
                        {"category", category},
                        {"description", std::string(name) + " for the tests."}});
  };
  feature("alpha", "Alpha Craft", at(answering.port()), "Survival");
  feature("busy", "Busy Network", at(busy.port()), "Minigames");
  feature("down", "Down Server", at(refusing), "PvP");

  // The game services' profile side (on the sign-in's server), the texture
  // and OptiFine host, and the cosmetics service. The profile wears no skin
  // until an order says so.
  SkinServices skins(services);
  // A clip for the memories the tests seed, made by the capture's writer.
  TempDir clips;
  Value clip = nullptr;
  if (test_clips_available() && write_test_clip(clips / "clip.mp4"))
    clip = (clips / "clip.mp4").string();
  TempDir update_dir;
  UpdateFeedServer updates(update_dir.path());

  Value endpoints = Value::parse(services.endpoints_json());
  endpoints.update(Value::parse(mirror.endpoints_json()));
  endpoints.update(Value::parse(modrinth.endpoints_json()));
  endpoints.update(skins.endpoints());
  // Every other service points at a closed loopback port: a test never
  // reaches out of the machine.
  for (const auto& key : quarn::endpoint_keys())
    if (!endpoints.contains(key.key)) endpoints[key.key] = "http://127.0.0.1:1";
  Value facts = {{"endpoints", endpoints},
                 {"java", java_executable().string()},
                 {"fakeGameVersion", "1.20.1"},
                 {"caFile", skins.ca_file()},
                 {"clip", clip}};
  facts["servers"] = {{"answering", at(answering.port())},
                      {"busy", at(busy.port())},
                      {"refusing", at(refusing)},
                      {"featured", featured}};
  facts["updates"] = {{"endpoint", Value::parse(updates.endpoints_json())["updates"]},
                      {"pubkey", updates.public_key_file().string()},
                      {"program", update_probe_program().string()},
                      {"version", updates.version()}};
  std::string line = facts.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);

  std::string order;
  while (std::getline(std::cin, order)) {
    auto v = quarn::json::parse_value(order);
    if (v && v->is_object() && v->contains("approveSignIn"))
      services.answer(
          kTokenPath, 200,
          R"({"token_type":"Bearer","access_token":"MSA-1","refresh_token":"MSA-REFRESH-1"})");
    else if (v && v->is_object() && v->contains("delay") && (*v)["delay"].is_string() &&
             v->contains("millis") && (*v)["millis"].is_number_integer())
      mirror.set_delay((*v)["delay"].get<std::string>(), (*v)["millis"].get<int>());
    // The skin side's orders: see support/skin_services.hpp.
    else if (v && skins.order(*v)) {
    }
    // Orders of the update server.
    else if (v && v->is_object() && v->contains("updateServing") &&
             (*v)["updateServing"].is_object()) {
      const Value& o = (*v)["updateServing"];
      UpdateFeedServer::Serving serving;
      serving.tampered = o.value("tampered", false);
      serving.declare_length = o.value("declareLength", true);
      serving.hold = o.value("hold", false);
      updates.set_serving(serving);
    }
    // The Library's import dialog: other launchers' instances in a home.
    else if (v && v->is_object() && v->contains("layOutLaunchers") &&
             (*v)["layOutLaunchers"].is_string()) {
      const std::filesystem::path home = (*v)["layOutLaunchers"].get<std::string>();
      quarn::testing::lay_out_launcher_home(home);
      std::ofstream(home / ".launchers-ready") << "ready\n";
    }
    // Orders of the Discover side.
    else if (v && v->is_object() && v->contains("modrinthDelay") &&
             (*v)["modrinthDelay"].is_string() && v->contains("millis") &&
             (*v)["millis"].is_number_integer()) {
      modrinth.delay_prefix((*v)["modrinthDelay"].get<std::string>(),
                            std::chrono::milliseconds((*v)["millis"].get<int>()));
    } else if (v && v->is_object() && v->contains("mcConnections")) {
      std::string counts =
          Value{{"answering", answering.connections()}, {"busy", busy.connections()}}.dump() + "\n";
      std::fwrite(counts.data(), 1, counts.size(), stdout);
      std::fflush(stdout);
    } else if (v && v->is_object() && v->contains("startMcServers") &&
               (*v)["startMcServers"].is_number_integer()) {
      McScript slow;
      slow.delay = std::chrono::milliseconds(v->value("delayMs", 0));
      Value addresses = Value::array();
      for (int i = 0; i < (*v)["startMcServers"].get<int>(); ++i) {
        more_servers.push_back(std::make_unique<FakeMcServer>(slow));
        addresses.push_back(at(more_servers.back()->port()));
      }
      std::string reply = Value{{"addresses", addresses}}.dump() + "\n";
      std::fwrite(reply.data(), 1, reply.size(), stdout);
      std::fflush(stdout);
    } else
      std::fprintf(stderr, "quarn-test-services: unknown order %s\n", order.c_str());
  }
  return 0;
}
