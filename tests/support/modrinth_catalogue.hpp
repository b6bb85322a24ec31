#pragma once
// The Modrinth catalogue the content tests share, filled into a
// ModrinthService as Modrinth sends it: several files per version with
// primary flags, sha1 and sha512 (one file without sha512), a version with
// no files, and dependencies by project id, by version id only and by file
// name only. Listings are newest first, as below (first line newest).
//
//   Glow (mod)            glow-1.4.3-quilt   quilt 1.21.1, its file has no sha512
//                         glow-1.4.3-fabric  fabric 1.21.1, a non-primary file
//                                            first; needs Loom API (by id);
//                                            optional and embedded deps
//                         glow-1.4.3-forge   forge 1.21.1, needs basis-2.0-forge
//                                            (by version id only)
//                         glow-1.4.2         fabric 1.20.1 (release), needs Loom API
//   Loom API (mod)        loom-api-0.102.0   fabric, quilt 1.21.1; two files,
//                                            neither primary
//                         loom-api-0.92.0    fabric 1.20.1
//   Nightfall (mod)       nightfall-2.0.0-beta.3, nightfall-2.0.0-alpha.1
//                                            fabric 1.21.1: only betas/alphas
//   Twin A, Twin B (mod)  twin-a-1.0, twin-b-1.0 fabric 1.21.1, each needs the other
//   Shade (mod)           shade-3.1 fabric 1.21.1: incompatible with Glow;
//                                            needs a file known by nothing, and
//                                            "shade-core.jar" by an unknown
//                                            version id
//   Basis (mod)           basis-2.0-forge    forge 1.21.1 only
//   Ember (mod)           ember-0.5 fabric 1.21.1: needs Basis (by id) and
//                                            "basis-core.jar" (file name only)
//   Hollow (mod)          hollow-1.0 fabric 1.21.1 with an empty file list
//   Soft Light (pack)     soft-light-1.2 (1.20.4), soft-light-1.1 (1.20.1):
//                                            never 1.21.1
//   Bare Pack (pack)      no versions
//   Lumen Shaders (shader) lumen-1.0 iris, optifine 1.21.1
//
// A project's slug is its lowercased title with "-" for spaces ("glow",
// "loom-api", "soft-light"). A file's bytes are "bytes of {file name}".

#include <string>

#include "support/modrinth_service.hpp"

namespace quarn::testing {

namespace catalogue {

inline constexpr char kGlow[] = "GLOW0001";
inline constexpr char kLoomApi[] = "LOOMAPI1";
inline constexpr char kNightfall[] = "NIGHTFL1";
inline constexpr char kTwinA[] = "TWINA001";
inline constexpr char kTwinB[] = "TWINB001";
inline constexpr char kShade[] = "SHADE001";
inline constexpr char kBasis[] = "BASIS001";
inline constexpr char kEmber[] = "EMBER001";
inline constexpr char kHollow[] = "HOLLOW01";
inline constexpr char kSoftLight[] = "SOFTLIT1";
inline constexpr char kBarePack[] = "BAREPAK1";
inline constexpr char kLumen[] = "LUMEN001";

inline constexpr char kGlowQuilt[] = "glow-1.4.3-quilt";
inline constexpr char kGlowFabric[] = "glow-1.4.3-fabric";
inline constexpr char kGlowForge[] = "glow-1.4.3-forge";
inline constexpr char kGlowOld[] = "glow-1.4.2";
inline constexpr char kLoomApiNew[] = "loom-api-0.102.0";
inline constexpr char kLoomApiOld[] = "loom-api-0.92.0";
inline constexpr char kNightfallBeta[] = "nightfall-2.0.0-beta.3";
inline constexpr char kNightfallAlpha[] = "nightfall-2.0.0-alpha.1";
inline constexpr char kTwinAVersion[] = "twin-a-1.0";
inline constexpr char kTwinBVersion[] = "twin-b-1.0";
inline constexpr char kShadeVersion[] = "shade-3.1";
inline constexpr char kBasisForge[] = "basis-2.0-forge";
inline constexpr char kEmberVersion[] = "ember-0.5";
inline constexpr char kHollowVersion[] = "hollow-1.0";
inline constexpr char kSoftLightNew[] = "soft-light-1.2";
inline constexpr char kSoftLightOld[] = "soft-light-1.1";
inline constexpr char kLumenVersion[] = "lumen-1.0";

// "bytes of {file name}": what the service serves for a catalogue file.
std::string file_bytes(const std::string& file_name);

}  // namespace catalogue

void fill_catalogue(ModrinthService& modrinth);

}  // namespace quarn::testing
