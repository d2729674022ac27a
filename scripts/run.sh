#!/usr/bin/env bash
# Lays out the portable folder (tool, Quor/, Profile/) and starts the window.
set -euo pipefail
build=${1:-build}
portable="$build/portable"
mkdir -p "$portable/Quor" "$portable/Profile"
cp -f "$build/app/quor-tool" "$build/cli/quor-backup" "$portable/"
if [ ! -e "$portable/Quor/chrome" ]; then
    browser=$(command -v chromium || command -v google-chrome || true)
    if [ -n "$browser" ]; then
        # The portable browser folder: a launcher for the installed browser.
        printf '#!/bin/sh\nexec %q "$@"\n' "$browser" > "$portable/Quor/chrome"
        chmod 755 "$portable/Quor/chrome"
    fi
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
    echo "Start the window under a virtual display instead:" >&2
    echo "    xvfb-run -a $portable/quor-tool" >&2
    exit 1
fi
exec "$portable/quor-tool"
