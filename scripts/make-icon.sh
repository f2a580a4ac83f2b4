#!/bin/sh
# Renders the application icon's 256 px PNG from its SVG (needs rsvg-convert, Debian's
# librsvg2-bin). The PNG is kept in the repository, so building needs neither.
set -eu
cd "$(dirname "$0")/../packaging"
rsvg-convert -w 256 -h 256 org.strandel.Strandel.svg -o org.strandel.Strandel.png
