#!/usr/bin/env bash
# Installs the Debian packages the project needs (only when some are missing), then configures
# and builds into ./build, or with --sanitizers into ./build-sanitize with AddressSanitizer and
# UndefinedBehaviorSanitizer. CMAKE_BUILD_PARALLEL_LEVEL=N limits the build to N parallel jobs
# (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
sanitize=OFF
case "${1:-}" in
  "") ;;
  --sanitizers) build_dir=build-sanitize; sanitize=ON ;;
  *) echo "usage: $0 [--sanitizers]" >&2; exit 2 ;;
esac

packages=(build-essential cmake ninja-build pkg-config qtbase5-dev libqt5svg5-dev
          libqcustomplot-dev libspdlog-dev libpq-dev libgtest-dev libgmock-dev
          libpng-dev libboost-stacktrace-dev postgresql postgresql-client xvfb xauth locales)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    sudo_cmd=()
  elif command -v sudo >/dev/null; then
    sudo_cmd=(sudo)
  else
    echo "Missing packages and no sudo: install them as root, then run this again:" >&2
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
      -DKV_SANITIZE="$sanitize"
cmake --build "$build_dir"
