#!/usr/bin/env bash
# Small valid archives for the fuzzer to start from, made with the 7z command
# line: plain, solid, encrypted (headers too), split and self-extracting.
# Each stays well below the fuzzer's input limit (fuzz/run.sh, -max_len).
set -euo pipefail
out=${1:?usage: make_seeds.sh SEED_DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd) # the archives are made from inside the tree below
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/Default/Cache" "$work/tree/empty"
printf 'history' > "$work/tree/Default/History"
printf '{"bookmarks": []}' > "$work/tree/Default/Bookmarks"
head -c 3000 /dev/urandom > "$work/tree/Default/Cache/data_1"
: > "$work/tree/empty.txt"
ln -s Default/History "$work/tree/link"
cd "$work/tree"
7z a -bd -t7z -ms=off "$out/plain.7z" . >/dev/null
7z a -bd -t7z -ms=on -mx=9 "$out/solid.7z" . >/dev/null
7z a -bd -t7z -pfuzz -mhe=on "$out/encrypted.7z" . >/dev/null
7z a -bd -t7z -m0=PPMd "$out/ppmd.7z" . >/dev/null
7z a -bd -t7z -v2k "$work/split.7z" . >/dev/null
cp "$work/split.7z.001" "$out/split-first-volume.7z"
# A self-extractor with a small stand-in stub: an ELF header and padding up
# to where the locator looks, then the archive. The packaged stub is about
# 490 KB, too large to mutate quickly.
{ printf '\177ELF'; head -c 70000 /dev/zero; cat "$out/plain.7z"; } > "$out/sfx-small.exe"
