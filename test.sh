#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (database tests against a throwaway
# PostgreSQL server that ctest starts and stops itself).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
source scripts/private_runtime_dir.sh
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
