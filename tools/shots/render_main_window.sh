#!/usr/bin/env bash
# Builds the viewer and renders the README's pictures of the main window (light and dark, default
# size, sixteen tags with synthetic data) offscreen into docs/.
set -euo pipefail
cd "$(dirname "$0")/../.."
./scripts/setup.sh
mkdir -p docs
source scripts/private_runtime_dir.sh
QT_QPA_PLATFORM=offscreen ./build/bin/main_window_shots docs
