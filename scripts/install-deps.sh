#!/bin/sh
# Installs what Strandel needs on Debian 12 / Ubuntu 22.04 or later.
#   scripts/install-deps.sh          build and run
#   scripts/install-deps.sh --test   also the test tools (GoogleTest, Benchmark, a headless X session,
#                                    clang-format)
#   scripts/install-deps.sh --bench  also Conky, the peer bench/measure_vs_conky.py measures against
set -eu

build="cmake g++ make pkg-config qt6-base-dev qt6-qpa-plugins qt6-multimedia-dev qt6-image-formats-plugins
       libxss-dev libxcb-shape0-dev libxcb-xfixes0-dev libxcb-xinput-dev libx11-dev libx11-xcb-dev libexif-dev libexiv2-dev"
test="libgtest-dev libgmock-dev libbenchmark-dev xvfb openbox xcompmgr hsetroot xdotool imagemagick
      x11-utils wmctrl trayer x11-xserver-utils python3 clang-format"
# The fuzz targets' compiler, its libFuzzer and sanitizer run-times, and the symbolizer (tests/fuzz).
test="$test clang-14 libclang-rt-14-dev llvm-14"

packages=$build
# The desktop's validators for the installed menu entry and metainfo.
test="$test desktop-file-utils appstream"
[ "${1:-}" = "--test" ] && packages="$packages $test"
[ "${1:-}" = "--bench" ] && packages="$packages $test conky-std"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
