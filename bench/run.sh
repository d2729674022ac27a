#!/usr/bin/env bash
# make bench: the side-by-side benchmark against the 7z command line.
# Extra options for bench/run.py go in BENCH_ARGS (see bench/run.py --help).
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
# shellcheck disable=SC2086
exec python3 bench/run.py --build "$build" ${BENCH_ARGS:-}
