#!/usr/bin/env bash
# Sets up a Debian 12 machine for building Fern Warden: the system packages
# and the npm font package. Run as root (or with sudo available) from anywhere;
# safe to run again, and quick when everything is there.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev
    libxrandr-dev libxrender-dev libgl-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libbenchmark-dev libxsimd-dev
    woff2 python3 python3-fonttools xvfb xauth xdotool imagemagick
)
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cd "$root"
# Reinstalling the font package would touch its files and make the next build
# redo work, so it is installed only when missing or not the locked version.
npm ls --depth=0 >/dev/null 2>&1 || npm ci --no-audit --no-fund

