#pragma once
// A generated mirror of a game version the size of 1.20.1: 3,536 files of
// about 484 MB (the client jar, 40 libraries and 8 native archives, 3,486
// asset objects from a few hundred bytes to several megabytes, the log
// configuration), contents random, with the documents that name them: the
// version manifest, the version document and the asset index. The files are
// written once; the documents once per address they are served from, so one
// set of files can sit behind several servers (plain, TLS, HTTP/1.1 only).

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/fs.hpp"
#include "util/hash.hpp"
#include "util/json.hpp"

namespace quarn::bench {

class VersionMirror {
 public:
  struct File {
    std::string path;  // as served, from "/"
    std::uint64_t size = 0;
    std::string sha1;
  };

  explicit VersionMirror(std::filesystem::path root) : root_(std::move(root)) {}

  // Writes every game file under the root.
  void make_files() {
    client_ = add("/v1/objects/client.jar", 23'000'000);
    for (int i = 0; i < 40; ++i) {
      // Most libraries are small; a few (the engine, the codecs) are large.
      std::size_t size = i % 8 == 0 ? 2'500'000 + rng_() % 1'500'000 : 20'000 + rng_() % 600'000;
      libraries_.push_back(
          add(fmt::format("/libraries/com/bench/lib{}/1.{}/lib{}-1.{}.jar", i, i, i, i), size));
    }
    for (int i = 0; i < 8; ++i)
      natives_.push_back(
          add(fmt::format("/libraries/org/lwjgl/lwjgl-m{}/3.3.1/lwjgl-m{}-3.3.1-natives-linux.jar",
                          i, i),
              100'000 + rng_() % 600'000));
    for (int i = 0; i < 3486; ++i) {
      // Music of several megabytes, sounds of tens of kilobytes, textures
      // and language files of a few.
      std::size_t size = i % 58 == 0  ? 2'000'000 + rng_() % 5'000'000
                         : i % 2 == 0 ? 20'000 + rng_() % 150'000
                                      : 300 + rng_() % 12'000;
      std::string body = random_bytes(size);
      std::string hash = sha1_hex(body);
      assets_.push_back(put("/assets/" + hash.substr(0, 2) + "/" + hash, body, hash));
    }
    log_config_ = add("/v1/objects/client-1.12.xml", 900);
  }

  // Writes the documents that name the files at `base` ("scheme://host:port")
  // under `prefix` ("" or "/h2"), and returns the endpoint overrides that
  // point an install at them.
  json::Value write_documents(const std::string& base, const std::string& prefix) const {
    using json::Value;
    auto ref = [&](const File& f) {
      return Value{{"sha1", f.sha1}, {"size", f.size}, {"url", base + f.path}};
    };
    Value libraries = Value::array();
    for (std::size_t i = 0; i < libraries_.size(); ++i) {
      Value a = ref(libraries_[i]);
      a["path"] = libraries_[i].path.substr(std::string("/libraries/").size());
      libraries.push_back(
          {{"downloads", {{"artifact", a}}}, {"name", fmt::format("com.bench:lib{}:1.{}", i, i)}});
    }
    for (std::size_t i = 0; i < natives_.size(); ++i) {
      Value a = ref(natives_[i]);
      a["path"] = natives_[i].path.substr(std::string("/libraries/").size());
      libraries.push_back({{"downloads", {{"artifact", a}}},
                           {"name", fmt::format("org.lwjgl:lwjgl-m{}:3.3.1:natives-linux", i)},
                           {"rules", {{{"action", "allow"}, {"os", {{"name", "linux"}}}}}}});
    }
    Value objects = Value::object();
    for (std::size_t i = 0; i < assets_.size(); ++i)
      objects[asset_name(i)] = {{"hash", assets_[i].sha1}, {"size", assets_[i].size}};
    std::string index = Value{{"objects", objects}}.dump();
    write(prefix + "/v1/packages/index/5.json", index);
    Value logging = ref(log_config_);
    logging["id"] = "client-1.12.xml";
    Value version = {
        {"arguments",
         {{"game", {"--username", "${auth_player_name}", "--version", "${version_name}"}},
          {"jvm", {"-Djava.library.path=${natives_directory}", "-cp", "${classpath}"}}}},
        {"assetIndex",
         {{"id", "5"},
          {"sha1", sha1_hex(index)},
          {"size", index.size()},
          {"totalSize", 0},
          {"url", base + prefix + "/v1/packages/index/5.json"}}},
        {"assets", "5"},
        {"downloads", {{"client", ref(client_)}}},
        {"id", "1.20.1"},
        {"javaVersion", {{"component", "java-runtime-gamma"}, {"majorVersion", 17}}},
        {"libraries", libraries},
        {"logging",
         {{"client",
           {{"argument", "-Dlog4j.configurationFile=${path}"},
            {"file", logging},
            {"type", "log4j2-xml"}}}}},
        {"mainClass", "net.minecraft.client.main.Main"},
        {"type", "release"},
    };
    std::string doc = version.dump();
    write(prefix + "/v1/packages/version/1.20.1.json", doc);
    Value versions = Value::array();
    versions.push_back({{"id", "1.20.1"},
                        {"releaseTime", "2023-06-12T13:25:51+00:00"},
                        {"sha1", sha1_hex(doc)},
                        {"type", "release"},
                        {"url", base + prefix + "/v1/packages/version/1.20.1.json"}});
    write(prefix + "/mc/game/version_manifest_v2.json",
          Value{{"latest", {{"release", "1.20.1"}, {"snapshot", "1.20.1"}}}, {"versions", versions}}
              .dump());
    return Value{{"versionManifest", base + prefix},
                 {"libraries", base + "/libraries"},
                 {"resources", base + "/assets"}};
  }

  // Every game file the install downloads, in the order of its download
  // list (the client, the libraries, the asset objects by name, the log
  // configuration), so that a tool given this list meets the large files
  // where the install meets them.
  std::vector<File> files() const {
    std::vector<File> all{client_};
    all.insert(all.end(), libraries_.begin(), libraries_.end());
    all.insert(all.end(), natives_.begin(), natives_.end());
    std::vector<std::pair<std::string, std::size_t>> names;
    for (std::size_t i = 0; i < assets_.size(); ++i) names.emplace_back(asset_name(i), i);
    std::sort(names.begin(), names.end());
    for (const auto& [name, i] : names) all.push_back(assets_[i]);
    all.push_back(log_config_);
    return all;
  }
  std::uint64_t total_bytes() const {
    std::uint64_t n = 0;
    for (const auto& f : files()) n += f.size;
    return n;
  }

 private:
  static std::string asset_name(std::size_t i) {
    return fmt::format("minecraft/sounds/bench/{}.ogg", i);
  }
  std::string random_bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; i += 8) {
      std::uint64_t v = rng_();
      std::memcpy(&s[i], &v, std::min<std::size_t>(8, n - i));
    }
    return s;
  }
  void write(const std::string& path, const std::string& body) const {
    (void)write_atomic(root_ / path.substr(1), body, Durability::Cache);
  }
  File put(const std::string& path, const std::string& body, std::string sha1) {
    write(path, body);
    return {path, body.size(), std::move(sha1)};
  }
  File add(const std::string& path, std::size_t size) {
    std::string body = random_bytes(size);
    return put(path, body, sha1_hex(body));
  }

  std::filesystem::path root_;
  std::mt19937_64 rng_{1201};
  File client_, log_config_;
  std::vector<File> libraries_, natives_, assets_;
};

}  // namespace quarn::bench
