#!/usr/bin/env bash
# Installs the web UI's packages (npm ci) unless those in web/node_modules
# are newer than web/package.json and web/package-lock.json. npm ci remakes
# node_modules whole, and the web build, which depends on what it leaves,
# would then run again; setup and the build both run this, so a first run
# installs once and a run with nothing changed not at all.
#   scripts/web_packages.sh [NPM]
set -euo pipefail
cd "$(dirname "$0")/../web"
npm=${1:-npm}
# npm ci writes this last, from the lock file it installed.
installed=node_modules/.package-lock.json
if [[ $installed -nt package-lock.json && $installed -nt package.json ]]; then
  exit 0
fi
"$npm" ci --no-audit --no-fund
