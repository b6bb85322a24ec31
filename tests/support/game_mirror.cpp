/*
 * Runs an HTTP server on loopback that answers GET requests from an in-memory map of paths to
 * bodies, and fills that map with a small set of game metadata. The constructor binds a port
 * before build() runs, because the documents embed URLs on that port and are hashed with those
 * URLs inside. Handlers run on the server's workers while a test calls the public methods, so both
 * sides share the files, counters and fault settings under m_. Digests chain upwards from files to
 * documents to the version manifest, so content is made from the bottom up.
 */
#include "support/game_mirror.hpp"

#include <fmt/format.h>
#include <httplib.h>

#include <chrono>
#include <stdexcept>

#include "support/zip_entries.hpp"
#include "util/hash.hpp"

namespace quarn::testing {

namespace {

using json::Value;

// Makes repeatable filler by cycling the seed and adding i % 7, so equal seeds and sizes give
// equal bytes and equal digests. bytes_of("x", 9) gives xyz{|}~xy. The seed must not be empty, as
// its length is the divisor.
std::string bytes_of(std::string_view seed, std::size_t n) {
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; out.size() < n; ++i)
    out += seed[i % seed.size()] + static_cast<char>(i % 7);
  return out;
}

}  // namespace

GameMirror::GameMirror() : server_(std::make_unique<httplib::Server>()) {
  // The download manager keeps many connections open at once; each holds a
  // worker while it stays alive.
  server_->new_task_queue = [] { return new httplib::ThreadPool(64); };
  server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    std::string body;
    {
      // A unique_lock, because the delay loop below has to release the mutex while it waits.
      std::unique_lock lock(m_);
      // Counted before the offline and missing-file checks, so requests answered 503 or 404 show
      // up in hits() and requested() too.
      ++hits_[req.path];
      order_.push_back(req.path);
      if (offline_) {
        res.status = 503;
        return;
      }
      auto it = files_.find(req.path);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      // Copied before any delay: a put() made while this answer waits changes later answers, not
      // this one.
      body = it->second;
      // XOR keeps the length, so a size check still passes and the digest is what differs. After
      // corrupt(path, 1) the first answer is flipped and the second is true again; 503 and 404
      // answers return earlier and use up nothing.
      if (auto c = corrupt_.find(req.path); c != corrupt_.end() && c->second > 0) {
        --c->second;
        for (char& ch : body) ch = static_cast<char>(ch ^ 0x5A);
      }
      // Taken once, outside the loop, so a changed delay counts from the request's start. If 60000
      // ms is cut to 100 after half a second, the new deadline has already passed and the answer
      // leaves at once.
      const auto since = std::chrono::steady_clock::now();
      for (;;) {
        int delay = 0;
        // The last match wins. Prefixes of one path sort from short to long in the map, so the
        // most specific decides: with "/assets" at 500 and "/assets/ab" at 0, a path under the
        // latter isn't delayed.
        for (const auto& [prefix, ms] : delays_)
          if (req.path.starts_with(prefix)) delay = ms;
        const auto until = since + std::chrono::milliseconds(delay);
        if (stopping_ || std::chrono::steady_clock::now() >= until) break;
        // A wakeup may be for another prefix or for none, so the loop works out the delay again
        // instead of trusting it.
        delay_changed_.wait_until(lock, until);
      }
    }
    // Outside the lock, so handing over a large body doesn't hold up other workers.
    res.set_content(body, "application/octet-stream");
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("mirror: no port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Runs last: it needs port_ for its URLs, and it must be called without m_ held, since put()
  // locks that non-recursive mutex.
  build();
}

// Handlers held by a delay are released first. The listening thread ends once its workers have
// finished, so without the wakeup the join would last as long as the longest delay.
GameMirror::~GameMirror() {
  {
    std::lock_guard lock(m_);
    // Set under the lock, so a handler can't test the flag, miss the notification and then go to
    // sleep.
    stopping_ = true;
  }
  delay_changed_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string GameMirror::base() const {
  return fmt::format("http://127.0.0.1:{}", port_);
}

// The suffixes must match those in endpoints_json() and the paths build() serves. build() puts
// nothing under the two Maven roots, so requests there get 404 until a test adds files.
void GameMirror::point(Endpoints& e) const {
  for (auto* ep : {&e.version_manifest, &e.launcher_meta}) *ep = *parse_endpoint(base());
  e.libraries = *parse_endpoint(base() + "/libraries");
  e.resources = *parse_endpoint(base() + "/assets");
  e.fabric_meta = *parse_endpoint(base() + "/fabric/v2");
  e.quilt_meta = *parse_endpoint(base() + "/quilt/v3");
  e.forge_files = *parse_endpoint(base() + kForgeFiles);
  e.neoforge_versions = *parse_endpoint(base() + kNeoForgeVersions);
  e.forge_maven = *parse_endpoint(base() + kForgeMaven);
  e.neoforge_maven = *parse_endpoint(base() + kNeoForgeMaven);
}

std::string GameMirror::endpoints_json() const {
  Value v = Value::object();
  v["versionManifest"] = base();
  v["launcherMeta"] = base();
  v["libraries"] = base() + "/libraries";
  v["resources"] = base() + "/assets";
  v["fabricMeta"] = base() + "/fabric/v2";
  v["quiltMeta"] = base() + "/quilt/v3";
  v["forgeFiles"] = base() + kForgeFiles;
  v["neoforgeVersions"] = base() + kNeoForgeVersions;
  v["forgeMaven"] = base() + kForgeMaven;
  v["neoforgeMaven"] = base() + kNeoForgeMaven;
  return v.dump();
}

void GameMirror::put(const std::string& path, std::string body) {
  std::lock_guard lock(m_);
  files_[path] = std::move(body);
}

// Throws std::out_of_range for an unknown path. The reference outlasts the lock: adding other
// paths leaves it valid, since map nodes stay in place, but a put() on the same path changes the
// string it refers to.
const std::string& GameMirror::body(const std::string& path) const {
  std::lock_guard lock(m_);
  return files_.at(path);
}

std::size_t GameMirror::hits(const std::string& path) const {
  std::lock_guard lock(m_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

// Equals the sum of the per-path counts, because the handler adds to both containers and
// reset_hits() clears both under one lock.
std::size_t GameMirror::total_hits() const {
  std::lock_guard lock(m_);
  return order_.size();
}

std::vector<std::string> GameMirror::requested() const {
  std::lock_guard lock(m_);
  return order_;
}

void GameMirror::reset_hits() {
  std::lock_guard lock(m_);
  hits_.clear();
  order_.clear();
}

// Sets the count and doesn't add to it: two calls with 1 leave one bad answer, and 0 cancels what
// remains. The path needn't be served yet.
void GameMirror::corrupt(const std::string& path, int times) {
  std::lock_guard lock(m_);
  corrupt_[path] = times;
}

// Tested once as a request arrives, so an answer already waiting out a delay still goes out with
// its body.
void GameMirror::set_offline(bool offline) {
  std::lock_guard lock(m_);
  offline_ = offline;
}

void GameMirror::set_delay(const std::string& prefix, int millis) {
  {
    std::lock_guard lock(m_);
    // A delay of 0 stays in the map as an entry, so it also overrides a longer delay set on a
    // shorter prefix.
    delays_[prefix] = millis;
  }
  delay_changed_.notify_all();
}

// Rebuilds the digest chain from the jar up: its hash and size go into the version document, whose
// own hash goes into the manifest. An unknown id throws in body() before anything is changed. The
// three puts lock separately, so call this while no download of that version is running.
void GameMirror::replace_client(const std::string& id, std::string jar,
                                const std::string& main_class) {
  Value doc = Value::parse(body(version_path(id)));
  doc["mainClass"] = main_class;
  // Hash and size are read here because the jar is moved away two statements later.
  doc["downloads"]["client"]["sha1"] = sha1_hex(jar);
  doc["downloads"]["client"]["size"] = jar.size();
  put(client_path(id), std::move(jar));
  // The manifest must hold the digest of the exact text served, so the returned string is hashed;
  // a dump with other indentation would give another digest.
  std::string text = add_json(version_path(id), doc);
  Value manifest = Value::parse(body(kManifest));
  for (auto& entry : manifest["versions"])
    if (entry["id"] == id) entry["sha1"] = sha1_hex(text);
  add_json(kManifest, manifest);
}

std::string GameMirror::version_path(const std::string& id) const {
  return "/v1/packages/" + id + "/" + id + ".json";
}

std::string GameMirror::client_path(const std::string& id) const {
  return "/v1/objects/" + id + "/client.jar";
}

std::string GameMirror::fabric_profile_path(const std::string& game,
                                            const std::string& loader) const {
  return fmt::format("/fabric/v2/versions/loader/{}/{}/profile/json", game, loader);
}

// Paths follow the order of the names and may repeat: index "5" gives four paths but three
// distinct ones, as dup/same.ogg has the content of a.ogg. Throws for an unknown index.
std::vector<std::string> GameMirror::asset_object_paths(const std::string& index_id) const {
  std::lock_guard lock(m_);
  return index_objects_.at(index_id);
}

// Prints its settings to stderr, where java -XshowSettings writes them, and ignores its arguments.
// The version agrees with kRuntimeName and with the runtime's release file.
std::string GameMirror::java_script() const {
  return "#!/bin/sh\n"
         "echo 'Property settings:' >&2\n"
         "echo '    java.version = 17.0.8' >&2\n"
         "echo '    java.vendor = Test' >&2\n"
         "echo '    os.arch = amd64' >&2\n"
         "exit 0\n";
}

std::string GameMirror::add_json(const std::string& path, const Value& v) {
  std::string text = v.dump(2);
  put(path, text);
  return text;
}

// Serves the content in dependency order. The file_ref and artifact calls inside the document
// literals also store the files they describe, so removing such an entry removes its file as well.
void GameMirror::build() {
  const std::string B = base();
  // A served file described as the documents describe one.
  auto file_ref = [&](const std::string& path, std::string content) {
    // Digest and size are taken before the content is moved into the map.
    Value ref = {{"sha1", sha1_hex(content)}, {"size", content.size()}, {"url", B + path}};
    put(path, std::move(content));
    return ref;
  };
  auto artifact = [&](const std::string& rel, std::string content) {
    Value a = file_ref("/libraries/" + rel, std::move(content));
    a["path"] = rel;
    return a;
  };

  // Asset indexes and objects.
  auto asset_index = [&](const std::string& id, const std::vector<std::string>& names,
                         bool is_virtual) {
    Value objects = Value::object();
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Sizes grow with the position: in index "5" the icon has 200 bytes and a.ogg, at position
      // 1, has 237. The duplicate below repeats that seed and size, so moving a.ogg in the list
      // would end their sharing one object.
      std::string content = names[i] == "empty.txt" ? "" : bytes_of(names[i], 200 + i * 37);
      if (names[i] == "dup/same.ogg") content = bytes_of("minecraft/sounds/a.ogg", 200 + 37);
      std::string hash = sha1_hex(content);
      objects[names[i]] = {{"hash", hash}, {"size", content.size()}};
      // Objects are addressed by content: a hash starting with ab lies under /assets/ab/, so equal
      // contents land on one path.
      std::string path = "/assets/" + hash.substr(0, 2) + "/" + hash;
      put(path, std::move(content));
      paths.push_back(path);
    }
    Value index = {{"objects", objects}};
    if (is_virtual) index["virtual"] = true;
    std::string text = index.dump();
    index_objects_[id] = paths;
    Value ref = file_ref("/v1/packages/index/" + id + ".json", text);
    ref["id"] = id;
    // A fixed figure, not the sum of the objects, which for index "5" is 200 + 237 + 237 + 0 =
    // 674.
    ref["totalSize"] = 1000;
    return ref;
  };

  // Entries whose rules exclude Linux, and the server download, point at /nowhere, which isn't
  // served; fetching one on Linux shows up as a 404 and in the hit counts. com.example:plain has
  // just a name, so its path has to be derived from the Maven coordinates.
  Value modern = {
      {"id", "1.20.1"},
      {"type", "release"},
      {"mainClass", "net.minecraft.client.main.Main"},
      {"assets", "5"},
      {"releaseTime", "2023-06-12T13:25:51+00:00"},
      {"arguments",
       {{"game",
         {"--username",
          "${auth_player_name}",
          {{"rules", {{{"action", "allow"}, {"features", {{"has_custom_resolution", true}}}}}},
           {"value", {"--width", "${resolution_width}"}}}}},
        {"jvm",
         {{{"rules", {{{"action", "allow"}, {"os", {{"name", "osx"}}}}}},
           {"value", {"-XstartOnFirstThread"}}},
          {{"rules", {{{"action", "allow"}, {"os", {{"name", "windows"}}}}}},
           {"value", "-Dos.windows=1"}},
          {{"rules", {{{"action", "allow"}, {"os", {{"arch", "x86"}}}}}}, {"value", "-Xss1M"}},
          "-Djava.library.path=${natives_directory}",
          "-cp",
          "${classpath}"}}}},
      {"assetIndex",
       asset_index("5",
                   {"icons/icon_16x16.png", "minecraft/sounds/a.ogg", "dup/same.ogg", "empty.txt"},
                   false)},
      {"downloads",
       {{"client", file_ref(client_path("1.20.1"), bytes_of("client-1.20.1", 4096))},
        {"server", {{"sha1", "00"}, {"size", 1}, {"url", B + "/nowhere"}}}}},
      {"javaVersion", {{"component", "java-runtime-gamma"}, {"majorVersion", 17}}},
      {"libraries",
       {{{"name", "com.example:common:1.0"},
         {"downloads",
          {{"artifact",
            artifact("com/example/common/1.0/common-1.0.jar", bytes_of("common", 900))}}}},
        {{"name", "org.lwjgl:lwjgl:3.3.1:natives-linux"},
         {"downloads",
          {{"artifact", artifact("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar",
                                 bytes_of("lwjgl-linux", 700))}}},
         {"rules", {{{"action", "allow"}, {"os", {{"name", "linux"}}}}}}},
        {{"name", "org.lwjgl:lwjgl:3.3.1:natives-windows"},
         {"downloads",
          {{"artifact",
            {{"path", "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"},
             {"sha1", "11"},
             {"size", 5},
             {"url", B + "/nowhere"}}}}},
         {"rules", {{{"action", "allow"}, {"os", {{"name", "windows"}}}}}}},
        {{"name", "com.example:plain:2.0"}},
        {{"name", "org.ow2.asm:asm:9.6"},
         {"downloads",
          {{"artifact", artifact("org/ow2/asm/asm/9.6/asm-9.6.jar", bytes_of("asm96", 300))}}}}}},
      {"logging",
       {{"client",
         {{"argument", "-Dlog4j.configurationFile=${path}"},
          {"file",
           [&] {
             // Built in a lambda called on the spot, because the id has to be added to the
             // reference inside the literal.
             Value f = file_ref("/v1/objects/log/client-1.12.xml", "<Configuration/>\n");
             f["id"] = "client-1.12.xml";
             return f;
           }()},
          {"type", "log4j2-xml"}}}}},
  };
  // Without a size or digest, only a real archive passes for a whole jar.
  put("/libraries/com/example/plain/2.0/plain-2.0.jar",
      make_zip({{"plain.class", bytes_of("plain", 120)}}));

  // The two META-INF entries fall under the legacy library's exclude rule, while the libraries at
  // the root and in sub/ do not.
  std::string natives_zip = make_zip({{"META-INF/", ""},
                                      {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"},
                                      {"liblwjgl.so", bytes_of("liblwjgl", 500)},
                                      {"sub/x.so", bytes_of("x", 50)}});
  // The older document shape: arguments in one string, and natives found through classifiers. For
  // windows, ${arch} becomes 64 to reach the key natives-windows-64. There is no javaVersion and
  // no releaseTime.
  Value legacy = {
      {"id", "1.7.10"},
      {"type", "release"},
      {"mainClass", "net.minecraft.client.main.Main"},
      {"minecraftArguments", "--username ${auth_player_name} --version ${version_name}"},
      {"assets", "legacy"},
      {"assetIndex", asset_index("legacy", {"lang/en_US.lang", "sounds/b.ogg"}, true)},
      {"downloads", {{"client", file_ref(client_path("1.7.10"), bytes_of("client-1.7.10", 2048))}}},
      {"libraries",
       {{{"name", "org.lwjgl.lwjgl:lwjgl-platform:2.9.1"},
         {"natives", {{"linux", "natives-linux"}, {"windows", "natives-windows-${arch}"}}},
         {"extract", {{"exclude", {"META-INF/"}}}},
         {"downloads",
          {{"classifiers",
            {{"natives-linux",
              artifact(
                  "org/lwjgl/lwjgl/lwjgl-platform/2.9.1/lwjgl-platform-2.9.1-natives-linux.jar",
                  natives_zip)},
             {"natives-windows-64", {{"sha1", "22"}, {"size", 3}, {"url", B + "/nowhere"}}}}}}}}}},
  };

  Value entries = Value::array();
  for (const Value* doc : {&modern, &legacy}) {
    std::string id = (*doc)["id"];
    std::string text = add_json(version_path(id), *doc);
    // The legacy document has no releaseTime, so its entry takes the 2014 default; the modern one
    // passes its own on.
    entries.push_back({{"id", id},
                       {"type", "release"},
                       {"url", B + version_path(id)},
                       {"time", "2023-06-12T13:25:51+00:00"},
                       {"releaseTime", doc->value("releaseTime", "2014-06-26T00:00:00+00:00")},
                       {"sha1", sha1_hex(text)},
                       {"complianceLevel", 1}});
  }
  add_json(kManifest,
           {{"latest", {{"release", "1.20.1"}, {"snapshot", "1.20.1"}}}, {"versions", entries}});

  // Inherits from 1.20.1 and names asm 9.7 where the parent has 9.6, so merging the two meets one
  // library in two versions. The spaces inside the JVM argument belong to its value; splitting on
  // them would break it.
  Value profile = {
      {"id", "fabric-loader-0.14.22-1.20.1"},
      {"inheritsFrom", "1.20.1"},
      {"type", "release"},
      {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"},
      {"arguments",
       {{"game", Value::array()}, {"jvm", {"-DFabricMcEmu= net.minecraft.client.main.Main "}}}},
      {"libraries",
       {[&] {
          std::string content = bytes_of("fabric-loader", 800);
          // Digest and size stand beside the name here, not under downloads, and url is a
          // repository root to which the Maven path is added.
          Value lib = {{"name", "net.fabricmc:fabric-loader:0.14.22"},
                       {"url", B + "/maven/"},
                       {"sha1", sha1_hex(content)},
                       {"size", content.size()}};
          put("/maven/net/fabricmc/fabric-loader/0.14.22/fabric-loader-0.14.22.jar", content);
          return lib;
        }(),
        [&] {
          std::string content = bytes_of("asm97", 310);
          // This root has no trailing slash and the one above does; both must lead to files under
          // /maven/.
          Value lib = {{"name", "org.ow2.asm:asm:9.7"},
                       {"url", B + "/maven"},
                       {"sha1", sha1_hex(content)},
                       {"size", content.size()}};
          put("/maven/org/ow2/asm/asm/9.7/asm-9.7.jar", content);
          return lib;
        }()}}};
  add_json(fabric_profile_path("1.20.1", "0.14.22"), profile);

  // The Java runtime: one manifest serves both components.
  auto runtime_file = [&](const std::string& name, std::string content, bool exe) {
    // The raw and lzma downloads share one reference to plain bytes, so a client that picks lzma
    // and decodes it finds no LZMA stream.
    Value raw = file_ref("/runtime/" + name, std::move(content));
    return Value{
        {"type", "file"}, {"executable", exe}, {"downloads", {{"raw", raw}, {"lzma", raw}}}};
  };
  // Covers the entry kinds an installer meets. The LICENSE link resolves to
  // legal/java.base/LICENSE inside the runtime, while escape leads two levels above the runtime's
  // root. conf has no files below it, so it exists only if directory entries are created
  // themselves.
  Value files = {
      {"bin", {{"type", "directory"}}},
      {"bin/java", runtime_file("bin/java", java_script(), true)},
      {"lib/libjli.so", runtime_file("lib/libjli.so", bytes_of("jli", 400), false)},
      {"release",
       runtime_file("release", "JAVA_VERSION=\"17.0.8\"\nIMPLEMENTOR=\"Test\"\n", false)},
      {"legal/java.base/LICENSE", runtime_file("legal/LICENSE", "license\n", false)},
      {"legal/java.desktop/LICENSE", {{"type", "link"}, {"target", "../java.base/LICENSE"}}},
      {"escape", {{"type", "link"}, {"target", "../../outside"}}},
      {"conf", {{"type", "directory"}}},
      {"zero",
       {{"type", "file"},
        {"downloads", {{"raw", {{"sha1", ""}, {"size", 0}, {"url", B + "/runtime/zero"}}}}}}},
  };
  // Stored although empty, so the request gets an empty 200 answer and not a 404.
  put("/runtime/zero", "");
  std::string manifest_text = add_json("/v1/packages/runtime/manifest.json", {{"files", files}});
  Value entry = {
      {{"availability", {{"group", 1}, {"progress", 100}}},
       {"manifest",
        {{"sha1", sha1_hex(manifest_text)},
         {"size", manifest_text.size()},
         {"url", B + "/v1/packages/runtime/manifest.json"}}},
       {"version", {{"name", kRuntimeName}, {"released", "2023-07-18T00:00:00+00:00"}}}}};
  // Both components lead to the same manifest, so jre-legacy also yields 17.0.8. Platforms with an
  // empty object offer no runtime at all.
  Value platform = {{"java-runtime-gamma", entry}, {"jre-legacy", entry}};
  add_json(kRuntimeIndex, {{"gamecore", Value::object()},
                           {"linux", platform},
                           {"windows-x64", platform},
                           {"mac-os", Value::object()}});

  // The loader services, in their own shapes. Fabric's list for 1.20.1 has
  // a beta above the release it recommends (0.14.22, whose profile is served
  // above), a row that doesn't say whether it is stable, one with a null
  // mark, and two elements that don't read as loaders.
  put("/fabric/v2/versions/loader/1.20.1", R"([
  {"loader": {"separator": ".", "build": 2, "maven": "net.fabricmc:fabric-loader:0.15.0-beta.2",
              "version": "0.15.0-beta.2", "stable": false},
   "intermediary": {"maven": "net.fabricmc:intermediary:1.20.1", "version": "1.20.1", "stable": true}},
  {"loader": {"separator": ".", "build": 21, "maven": "net.fabricmc:fabric-loader:0.14.21",
              "version": "0.14.21"}},
  {"loader": {"separator": ".", "build": 22, "maven": "net.fabricmc:fabric-loader:0.14.22",
              "version": "0.14.22", "stable": true}},
  {"loader": {"version": 14, "stable": true}},
  {"intermediary": {"version": "1.20.1", "stable": true}},
  {"loader": {"separator": ".", "build": 9, "maven": "net.fabricmc:fabric-loader:0.14.9",
              "version": "0.14.9", "stable": null}}
])");
  // These rows have no stable mark, so a beta shows only in its version text. The order isn't by
  // version either: 0.20.2, the highest release, comes last, after a beta of 0.21.0.
  put("/quilt/v3/versions/loader/1.20.1", R"([
  {"loader": {"separator": ".", "build": 2, "maven": "org.quiltmc:quilt-loader:0.19.2",
              "version": "0.19.2"}},
  {"loader": {"separator": ".", "build": 3, "maven": "org.quiltmc:quilt-loader:0.21.0-beta.3",
              "version": "0.21.0-beta.3"}},
  {"loader": {"separator": ".", "build": 2, "maven": "org.quiltmc:quilt-loader:0.20.2",
              "version": "0.20.2"}}
])");
  // Mixes good rows with an array, a row without a version and a null mark, so a reader has to
  // check the shape of each row.
  put("/fabric/v2/versions/game", R"([
  {"version": "23w31a", "stable": false},
  {"version": "1.20.1", "stable": true},
  ["1.19.4", true],
  {"stable": true},
  {"version": "1.19", "stable": null},
  {"version": "1.14", "stable": true}
])");
  put("/quilt/v3/versions/game", R"([
  {"version": "23w31a", "stable": false},
  {"version": "1.20.1", "stable": true},
  ["1.20"]
])");
  // Full versions start with the game version, and the 1.7.10 one ends with it as well.
  put(std::string(kForgeFiles) + "/maven-metadata.json", R"({
  "1.20.1": ["1.20.1-47.1.0", "1.20.1-47.2.0", "1.20.1-47.3.0"],
  "1.7.10": ["1.7.10-10.13.4.1614-1.7.10"]
})");
  // Promotions leave out the game version: 47.2.0 must be joined to 1.20.1 to match the metadata.
  // For 1.7.10 that join lacks the trailing -1.7.10, so it isn't an exact match. Recommended and
  // latest differ for 1.20.1.
  put(std::string(kForgeFiles) + "/promotions_slim.json", R"({
  "homepage": "https://files.minecraftforge.net/net/minecraftforge/forge/",
  "promos": {
    "1.7.10-latest": "10.13.4.1614",
    "1.7.10-recommended": "10.13.4.1614",
    "1.20.1-latest": "47.3.0",
    "1.20.1-recommended": "47.2.0"
  }
})");
  // The game version is folded into the number: 20.4.237 is for 1.20.4 and 21.1.1 for 1.21.1.
  // Parts need comparing as numbers, since as text 80 would sort above 237.
  put(kNeoForgeVersions, R"({
  "isSnapshot": false,
  "versions": ["20.1.3", "20.1.4-beta", "20.4.80-beta", "20.4.237", "21.1.1"]
})");
}

}  // namespace quarn::testing
