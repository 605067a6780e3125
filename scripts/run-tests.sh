#!/usr/bin/env bash
# Installs what is missing, builds, starts the test PostgreSQL server on
# loopback and runs the whole test suite with CTest.
#   USWS_SANITIZE=1 scripts/run-tests.sh   # Debug build with ASan + UBSan
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

if [ "${USWS_SANITIZE:-0}" = "1" ]; then
  build=build-asan
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DUSWS_SANITIZE=ON
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  build=build
  cmake -S . -B "$build" -G Ninja
fi
cmake --build "$build" -j"$(nproc)"

pgdir=""
cupsdir=""
cleanup() {
  if [ -n "$pgdir" ]; then
    scripts/start-test-postgres.sh stop "$pgdir" || true
    rm -rf "$pgdir"
  fi
  if [ -n "$cupsdir" ]; then
    scripts/start-test-cups.sh stop "$cupsdir" || true
    rm -rf "$cupsdir"
  fi
}
trap cleanup EXIT
if [ -x scripts/start-test-postgres.sh ]; then
  pgdir=$(mktemp -d /tmp/usws-pg.XXXXXX)
  eval "$(scripts/start-test-postgres.sh start "$pgdir")"
fi
# The print queue of the printing test (CUPS on loopback, one PDF queue).
if [ -x scripts/start-test-cups.sh ]; then
  cupsdir=$(mktemp -d /tmp/usws-cups.XXXXXX)
  eval "$(scripts/start-test-cups.sh start "$cupsdir")"
fi

ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
