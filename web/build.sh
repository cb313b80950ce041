#!/usr/bin/env bash
# Builds the page into build-web/ (or the folder given): installs Debian's
# Emscripten when it is missing, then configures web/ with emcmake and builds.
# Serve it with:  python3 -m http.server -d build-web 8000
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-web}"

# Debian's emcc needs acorn from node-acorn (web/CMakeLists.txt tells node
# where it is).
if ! command -v emcc >/dev/null || [ ! -d /usr/share/nodejs/acorn ]; then
  apt-get update -qq && apt-get install -y -qq emscripten node-acorn
fi

emcmake cmake -S "$root/web" -B "$out"
cmake --build "$out" -j2
