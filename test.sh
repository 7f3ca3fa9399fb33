#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in build/ as the programs ship,
# then in build-sanitize/ under AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer,
# where any report fails the run. Database tests run against a throwaway PostgreSQL server that
# ctest starts and stops itself.
#
#   ./test.sh                    both suites
#   ./test.sh --plain            the plain suite only
#   ./test.sh --sanitizers       the sanitizer suite only
#
# Further arguments go to ctest, e.g. ./test.sh --plain -R test_app
set -euo pipefail
cd "$(dirname "$0")"

suites=(plain sanitizers)
case "${1:-}" in
  --plain) suites=(plain); shift ;;
  --sanitizers) suites=(sanitizers); shift ;;
esac

export QT_QPA_PLATFORM=offscreen
source scripts/private_runtime_dir.sh

for suite in "${suites[@]}"; do
  if [ "$suite" = plain ]; then
    echo "== The plain suite (build/)"
    ./scripts/setup.sh
    (cd build && ctest --output-on-failure -j "$(nproc)" "$@")
  else
    echo "== The sanitizer suite (build-sanitize/)"
    ./scripts/setup.sh --sanitizers
    scripts/run_sanitized_tests.sh build-sanitize "$@"
  fi
done
