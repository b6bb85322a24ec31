#pragma once
// The seams between subsystems: each is where a lower subsystem reaches one
// built above it, declared by the lower one in its own folder and filled by
// the higher one's install step. install_subsystems fills every seam, each
// slot of it, before any command, task or loop runs; they are read-only
// after that.

#include <memory>

namespace quarn {

struct LoaderSeam;  // minecraft/install/loader_seam.hpp: the installer asks the mod loaders
struct ProofSeam;   // cosmetics/proof_seam.hpp: the cosmetics token asks the skins
struct ServerSeam;  // servers/server_seam.hpp: the presence and the memories ask the server list
struct MemorySeam;  // minecraft/launch/memory_seam.hpp: the launch tells the memories
struct MediaSeam;   // memories/media_seam.hpp: a saved memory asks the capture for its media

struct Seams {
  std::shared_ptr<const LoaderSeam> loaders;
  std::shared_ptr<const ProofSeam> proof;
  std::shared_ptr<const ServerSeam> servers;
  std::shared_ptr<const MemorySeam> memories;
  std::shared_ptr<const MediaSeam> media;
};

}  // namespace quarn
