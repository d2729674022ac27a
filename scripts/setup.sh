#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Usage: scripts/setup.sh [base|test|bench|fuzz]...
set -euo pipefail

base=(build-essential cmake ninja-build pkg-config qt6-base-dev p7zip-full)
test=(libgtest-dev libgmock-dev xvfb xauth desktop-file-utils chromium python3)
bench=(gnuplot-nox time)
fuzz=(clang libclang-rt-14-dev)

wanted=("${base[@]}")
for profile in "$@"; do
    case "$profile" in
        base) ;;
        test) wanted+=("${test[@]}") ;;
        bench) wanted+=("${test[@]}" "${bench[@]}") ;;
        fuzz) wanted+=("${fuzz[@]}") ;;
        *) echo "setup.sh: unknown profile '$profile'" >&2; exit 2 ;;
    esac
done

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root or install sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
