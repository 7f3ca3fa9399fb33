#!/usr/bin/env bash
# Builds the viewer (installing what is missing), starts the demo database and its live feeder,
# then runs the viewer from the repository root, where config.ini points at the demo database.
# Arguments are handed to the viewer's Qt application (e.g. -platform xcb).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
tools/demo/demo_db.sh start
source scripts/private_runtime_dir.sh
./build/bin/appFrame "$@"
