#!/usr/bin/env bash
# Runs ctest in a build made with AddressSanitizer and UndefinedBehaviorSanitizer and fails on
# any sanitizer report. Reports go to files, so that one from a process whose end no test checks
# (a program a test starts, a test listing) fails the run too; they are printed at the end.
#
#   scripts/run_sanitized_tests.sh BUILD_DIR [ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$1
shift

reports=$(mktemp -d /tmp/kv-sanitizer-reports.XXXXXX)
trap 'rm -rf "$reports"' EXIT
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
# Leaks of Qt's offscreen platform plugin, named one by one; the project's own are all reported.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"

status=0
(cd "$build_dir" && ctest --output-on-failure -j "$(nproc)" "$@") || status=$?

shopt -s nullglob
found=("$reports"/*)
if [ ${#found[@]} -gt 0 ]; then
  for report in "${found[@]}"; do
    echo "---- sanitizer report $(basename "$report")"
    cat "$report"
  done
  echo "The sanitizer suite failed: ${#found[@]} report(s) above." >&2
  exit 1
fi
echo "No sanitizer report."
exit "$status"
