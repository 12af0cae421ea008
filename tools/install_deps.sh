#!/usr/bin/env bash
# Installs the Debian packages the build, the game and its tests need,
# and only those that are missing.
set -e
packages="build-essential cmake pkg-config liballegro4-dev zlib1g-dev libgtest-dev libbenchmark-dev
          xvfb xauth xdotool imagemagick x11-utils desktop-file-utils man-db
          clang libclang-rt-14-dev libboost-graph-dev nettle-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
