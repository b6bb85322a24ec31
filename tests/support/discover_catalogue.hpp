#pragma once
// What the browser tests of Discover, Performance and the home's quick start
// find on the loopback Modrinth, beside the content tests' catalogue:
//
//   "sodium" search       50 hits: Sodium, Sodium Beta and 48 "Sodium Extra N"
//   Sodium                sodium-0.5.3, Fabric 1.20.1: a clean one-file plan
//   Sodium Beta           only a beta for Fabric 1.20.1: a plan with a warning
//   Lithium, FerriteCore, ImmediatelyFast, Entity Culling, More Culling,
//   ModernFix, Dynamic FPS
//                         one Fabric 1.20.1 release each, by their slugs
//   Hostile Body          a body of scripts, frames, handlers, an http and a
//                         javascript link, a foreign picture and an escaped
//                         script, and one https link and one CDN picture
//   Tiny Pack (modpack)   tiny-pack-1.0: a Fabric 1.20.1 .mrpack with one
//                         override file
//   categories            a few for mods and one for shaders
//
// Every icon is a data URL: the page's policy shows no loopback picture.

#include "support/modrinth_service.hpp"

namespace quarn::testing {

inline constexpr char kHostileLink[] = "https://example.org/docs";
inline constexpr char kHostilePicture[] = "https://cdn.modrinth.com/data/HOSTILE1/images/shot.png";

// A grey square on Modrinth's CDN, which the browser tests answer themselves
// (tests/browser/harness.mjs): the page takes https pictures only.
inline constexpr char kPlainIcon[] = "https://cdn.modrinth.com/test-icons/plain.svg";

void fill_discover_catalogue(ModrinthService& modrinth);

}  // namespace quarn::testing
