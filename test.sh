#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (database tests against a throwaway
# PostgreSQL server that ctest starts and stops itself).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
