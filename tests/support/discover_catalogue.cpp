#include "support/discover_catalogue.hpp"

#include <fmt/format.h>

#include <string>

#include "support/mrpack_fixture.hpp"

namespace quarn::testing {

namespace {

using json::Value;

// A one-colour square, distinct per project, on Modrinth's CDN as real
// icons are (the page takes https pictures only); the browser tests answer
// these addresses themselves (tests/browser/harness.mjs).
std::string icon(int hue) {
  // The remainder keeps the number in 0 to 359: hue 396, which the last "Sodium Extra" passes,
  // gives 36.svg.
  return fmt::format("https://cdn.modrinth.com/test-icons/{}.svg", hue % 360);
}

// Builds the project fields beyond id, title and type. Whatever `more` holds is laid over the
// defaults last, so a key such as "body" replaces the default and a new one such as "description"
// is added.
Value mod_extra(const std::string& slug, int hue, Value more = Value::object()) {
  Value v = {{"slug", slug},
             {"icon_url", icon(hue)},
             {"categories", {"fabric", "quilt", "optimization"}},
             {"game_versions", {"1.20.1"}},
             {"display_categories", {"optimization", "game-mechanics"}},
             {"body", "A mod for the **tests**."},
             {"gallery", Value::array()},
             {"license", {{"id", "MIT"}, {"name", "MIT License"}}}};
  // Whole top-level values are replaced, not merged: a "gallery" in `more` drops the default one
  // altogether.
  for (auto& [k, x] : more.items()) v[k] = x;
  return v;
}

// Version fields for a Fabric 1.20.1 file without dependencies. `type` is the release channel, and
// passing "beta" is what sets Sodium Beta apart from the plain mods.
Value fabric_release(const std::string& number, const std::string& type = "release") {
  return {{"loaders", {"fabric"}},
          {"game_versions", {"1.20.1"}},
          {"version_number", number},
          {"version_type", type},
          {"dependencies", Value::array()}};
}

// Adds a project with one release, all names derived from the slug: "lithium" gives version id
// "lithium-1.0", file "lithium-1.0.jar" and the content "bytes of lithium-1.0.jar".
void add_mod(ModrinthService& mr, const std::string& id, const std::string& title,
             const std::string& slug, int hue) {
  mr.add_project(id, title, "mod", mod_extra(slug, hue));
  const std::string file = slug + "-1.0.jar";
  mr.add_version(id, slug + "-1.0", file, "bytes of " + file, fabric_release("1.0"));
}

// Each way of running script sets window.__pwned to its own number (1 script tag, 2 onerror, 3
// javascript link), so a test can tell which one ran. The docs link and the shot.png picture must
// stay equal to kHostileLink and kHostilePicture in the header.
constexpr char kHostileBody[] =
    "<script>window.__pwned = 1</script>\n"
    "<iframe src=\"https://evil.example/frame\"></iframe>\n"
    "<img src=\"x\" onerror=\"window.__pwned = 2\">\n"
    "## Hostile <b>heading</b>\n\n"
    "Read the [docs](https://example.org/docs), not [this](http://plain.example/) or "
    "<a href=\"javascript:window.__pwned=3\">that</a>.\n\n"
    "![foreign](https://evil.example/pixel.png)\n\n"
    "![shot](https://cdn.modrinth.com/data/HOSTILE1/images/shot.png)\n\n"
    "&lt;script&gt;alert(1)&lt;/script&gt; stays text.\n";

}  // namespace

// Projects that need no special fields go through add_mod; the rest call the service directly to
// change fields, leave out versions or use another project type.
void fill_discover_catalogue(ModrinthService& mr) {
  add_mod(mr, "AANobbMI", "Sodium", "sodium", 10);
  mr.add_project("SODBETA1", "Sodium Beta", "mod", mod_extra("sodium-beta", 40));
  mr.add_version("SODBETA1", "sodium-beta-0.1", "sodium-beta-0.1.jar", "bytes of sodium-beta",
                 fabric_release("0.1-beta", "beta"));
  // With Sodium and Sodium Beta these make the 50 titles that contain "Sodium". The padded number
  // keeps ids at eight characters (SODX0001 to SODX0048), and these projects get no version.
  for (int i = 1; i <= 48; ++i)
    mr.add_project(fmt::format("SODX{:04}", i), fmt::format("Sodium Extra {}", i), "mod",
                   mod_extra(fmt::format("sodium-extra-{}", i), 60 + i * 7));
  add_mod(mr, "gvQqBUqZ", "Lithium", "lithium", 120);
  add_mod(mr, "uXXizFIs", "FerriteCore", "ferrite-core", 150);
  add_mod(mr, "5ZwdcRci", "ImmediatelyFast", "immediatelyfast", 180);
  add_mod(mr, "NNAgCjsB", "Entity Culling", "entityculling", 210);
  add_mod(mr, "51shyZVL", "More Culling", "moreculling", 240);
  add_mod(mr, "nmDcB62a", "ModernFix", "modernfix", 270);
  add_mod(mr, "LQ3K71Q1", "Dynamic FPS", "dynamic-fps", 300);

  mr.add_project("HOSTILE1", "Hostile Body", "mod",
                 mod_extra("hostile-body", 330,
                           {{"description", "<img src=x onerror=alert(1)> a description"},
                            {"body", kHostileBody}}));

  // Only for another game version: none with "Only compatible", one without.
  mr.add_version("HOSTILE1", "hostile-1.0", "hostile-1.0.jar", "bytes of hostile",
                 {{"loaders", {"fabric"}},
                  {"game_versions", {"1.19.2"}},
                  {"version_number", "1.0"},
                  {"version_type", "beta"},
                  {"date_published", "2024-04-01T00:00:00Z"}});

  // Every picture of it fails to load (the browser tests answer the address
  // with a 404).
  const std::string missing = "https://cdn.modrinth.com/test-icons/missing.svg";
  // The hue 0 has no effect, because `more` replaces icon_url. Icon, gallery and body share one
  // address, so a single failing answer covers all three.
  mr.add_project(
      "MISSPIC1", "Missing Pictures", "mod",
      mod_extra("missing-pictures", 0,
                {{"icon_url", missing},
                 {"gallery", {{{"url", missing}, {"featured", true}, {"title", "Gone"}}}},
                 {"body", "![gone](" + missing + ")\n\nNo picture of it loads."}}));

  // The pack's bytes are built here and served as the file of the version below.
  MrpackBuilder pack("Tiny Pack");
  pack.override_file("config/tiny.txt", "tiny");
  // Written out in full instead of through mod_extra, whose mod categories and default body would
  // not fit a modpack.
  mr.add_project("TINYPAK1", "Tiny Pack", "modpack",
                 {{"icon_url", icon(200)},
                  {"game_versions", {"1.20.1"}},
                  {"body", "A tiny pack."},
                  {"gallery", Value::array()},
                  {"license", {{"id", "MIT"}, {"name", "MIT License"}}}});
  mr.add_version("TINYPAK1", "tiny-pack-1.0", "tiny-pack-1.0.mrpack", pack.bytes(),
                 {{"loaders", {"fabric"}},
                  {"game_versions", {"1.20.1"}},
                  {"version_number", "1.0"},
                  {"version_type", "release"}});

  // The type and header fields give a filter something to separate: four mod categories, one mod
  // loader and one category that belongs to shaders.
  Value categories = Value::array();
  for (const char* name : {"optimization", "utility", "game-mechanics", "adventure"})
    categories.push_back({{"name", name}, {"project_type", "mod"}, {"header", "categories"}});
  categories.push_back({{"name", "fabric"}, {"project_type", "mod"}, {"header", "loaders"}});
  categories.push_back(
      {{"name", "realistic"}, {"project_type", "shader"}, {"header", "categories"}});
  mr.set_categories(std::move(categories));
}

}  // namespace quarn::testing
