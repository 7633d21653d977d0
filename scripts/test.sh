#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The window tests need a
# display, so the whole suite runs under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The Linux launcher's entry, as desktop environments read it.
desktop-file-validate packaging/linux/corvane.desktop
scripts/build.sh
xvfb-run --auto-servernum --server-args='-screen 0 1280x1024x24' \
  ctest --test-dir build --output-on-failure "$@"
