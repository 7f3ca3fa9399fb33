#!/usr/bin/env bash
# Runs a program of the build as the user nobody, for tests of file permissions that root would
# pass whatever the modes. Must be started as root.
#
#   run_unprivileged.sh PROGRAM [ARGS...]
#
# The build may lie where nobody cannot go (under /root, say), so the program and the libraries
# it takes from its own directory are copied to a fresh directory that nobody can read.
set -euo pipefail

program=$1
shift
bin_dir=$(cd "$(dirname "$program")" && pwd)
work=$(mktemp -d /tmp/kv-unprivileged.XXXXXX)
trap 'rm -rf "$work"' EXIT

cp "$program" "$work/"
ldd "$program" | awk -v dir="$bin_dir/" 'index($3, dir) == 1 { print $3 }' | xargs -r cp -t "$work"
chmod -R a+rX "$work"
# Qt's private runtime directory, owned by the user it runs as.
mkdir -m 700 "$work/runtime"
chown nobody "$work/runtime"

cd "$work"
runuser -u nobody -- env LD_LIBRARY_PATH="$work" XDG_RUNTIME_DIR="$work/runtime" HOME="$work" \
  "$work/$(basename "$program")" "$@"
