#!/usr/bin/env bash
# Installs the Debian packages the build, the game, its tests and its
# packaging need, and only those that are missing. Every package a step uses
# is named here, so a machine that installs no recommended packages has them.
#   tools/install_deps.sh          everything (`make run`, `make test`, `make deb`)
#   tools/install_deps.sh --game   only what the game itself builds with (-DZARVEL_TESTS=OFF)
set -e
# the game: compiler, CMake, pkg-config, Allegro 4, zlib, nettle (the keyed hash) and Python 3 (the build's scripts)
game="build-essential cmake pkg-config python3 liballegro4-dev zlib1g-dev nettle-dev"
# the tests and benchmarks: GoogleTest, Google Benchmark, Boost (benchmarks' reference),
# a virtual X server and its tools for the end-to-end tests, clang's fuzzer runtime,
# the install test's validators, network namespaces for the network tests
tests="libgtest-dev libbenchmark-dev libboost-graph-dev
       xvfb xauth xdotool imagemagick x11-utils
       clang libclang-rt-14-dev
       desktop-file-utils man-db appstream iproute2"
# the Debian packages (`make deb`)
packaging="debhelper dpkg-dev fakeroot lintian"
case "${1:-}" in
    --game) packages="$game" ;;
    *)      packages="$game $tests $packaging" ;;
esac
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
