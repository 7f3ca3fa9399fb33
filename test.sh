#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (database tests against a throwaway
# PostgreSQL server that ctest starts and stops itself).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# Qt wants a private runtime directory; without one it warns in every test.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d /tmp/kv-runtime.XXXXXX)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
