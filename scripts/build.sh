#!/usr/bin/env bash
# Installs what is missing, then configures and builds Lumaro into build/.
# The compiler's output goes to build/build.log and is shown only on failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
mkdir -p "$root/build"
log="$root/build/build.log"
if [[ ! -f "$root/build/build.ninja" ]]; then
  echo "lumaro: configuring and building (this takes a few minutes the first time; log: build/build.log)" >&2
  if ! cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
fi
if ! cmake --build "$root/build" "$@" > "$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "lumaro: the build failed; the whole log is in build/build.log" >&2
  exit 1
fi
