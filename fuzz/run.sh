#!/usr/bin/env bash
# make fuzz: builds the archive fuzzer with clang and runs it for a bounded
# time (FUZZ_SECONDS, default 120). Crashers land in fuzz/crashers/ and are
# replayed first on every run, so a found fault stays fixed. Any crash, leak,
# timeout or write outside the extraction folder fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-120}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUOR_SANITIZERS=ON -DQUOR_FUZZ=ON -DQUOR_BUILD_APP=OFF -DQUOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target quor_archive_fuzzer
fuzzer="$build/fuzz/quor_archive_fuzzer"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p fuzz/crashers "$build/corpus"
rm -rf "$build/seeds"
fuzz/make_seeds.sh "$build/seeds"
if compgen -G "fuzz/crashers/*" >/dev/null; then
    echo "Replaying the kept crashers"
    "$fuzzer" fuzz/crashers/*
fi
"$fuzzer" -max_total_time="$seconds" -max_len=131072 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix=fuzz/crashers/ "$build/corpus" "$build/seeds"
