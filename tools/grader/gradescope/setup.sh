#!/usr/bin/env bash
# Gradescope runs this once, as root, when it builds the autograder's image from the zip
# (unpacked in /autograder/source). relalg-check is the statically linked build
# (cmake -DRELALG_STATIC=ON), so it needs no library of the image; grade.py needs Python 3.
set -eu
source=${AUTOGRADER_ROOT:-/autograder}/source
if ! command -v python3 >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3 >/dev/null
fi
# A zip made on some systems keeps no executable bits.
chmod 755 "$source/relalg-check" "$source/run_autograder"
"$source/relalg-check" --version
