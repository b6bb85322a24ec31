/*
 * Runs the minisign command-line tool as a child process to make a key pair and to sign files, and
 * hands the results back as plain text or base64. The constructor has to succeed first, because
 * signing reads the secret key file it wrote. Keys, signatures and the tool's log all live in one
 * folder.
 */
#include "support/minisign_fixture.hpp"

#include <stdexcept>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "util/base64.hpp"

namespace quarn::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void run_minisign(const std::vector<std::string>& argv, const fs::path& log) {
  ChildProcess tool(argv, {}, log);
  auto status = tool.wait_for(60s);
  if (status != 0) throw std::runtime_error("minisign failed: " + read_text(log));
}

}  // namespace

MinisignFixture::MinisignFixture(const fs::path& dir)
    : dir_(dir), public_key_(dir / "key.pub"), secret_key_(dir / "key.key") {
  fs::create_directories(dir);
  // -W leaves the secret key without a password, so no prompt can stall the test, and -f replaces
  // a pair already in the folder.
  run_minisign(
      {"minisign", "-G", "-W", "-f", "-p", public_key_.string(), "-s", secret_key_.string()},
      dir / "minisign.log");
}

std::string MinisignFixture::public_key_text() const {
  return read_text(public_key_);
}

std::string MinisignFixture::public_key_base64() const {
  return base64_encode(public_key_text());
}

std::string MinisignFixture::sign(const fs::path& file, bool legacy,
                                  const std::string& trusted_comment) const {
  // Named after the last part of the path alone: "a/x.jar" and "b/x.jar" share "x.jar.minisig",
  // and the later signing overwrites it.
  const fs::path signature = dir_ / (file.filename().string() + ".minisig");
  std::vector<std::string> argv{"minisign",           "-S", "-W",           "-s",
                                secret_key_.string(), "-m", file.string(),  "-x",
                                signature.string(),   "-t", trusted_comment};
  if (legacy) argv.push_back("-l");
  run_minisign(argv, dir_ / "minisign.log");
  return read_text(signature);
}

std::string MinisignFixture::feed_signature(const fs::path& file, bool legacy) const {
  return base64_encode(sign(file, legacy));
}

fs::path update_probe_program() {
  return QUARN_UPDATE_PROBE;
}

}  // namespace quarn::testing
