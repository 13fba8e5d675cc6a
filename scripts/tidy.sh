#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy: bugprone) over the engine's sources
# and the engine headers they include; fails when it finds anything.
#   bash scripts/tidy.sh                 every engine source
#   bash scripts/tidy.sh src/model/X.cpp just these files
# Needs build/compile_commands.json (bash scripts/build.sh writes it). JOBS sets
# how many files are checked at once (default 2); it takes several minutes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
engine_dirs=(platform model formats layout editing)
if ! command -v clang-tidy > /dev/null; then
  echo "tidy: clang-tidy is missing (bash scripts/setup.sh installs it)" >&2
  exit 2
fi
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "tidy: $build/compile_commands.json is missing; run bash scripts/build.sh first" >&2
  exit 2
fi
cd "$root"
if (($# > 0)); then
  files=("$@")
else
  files=()
  for d in "${engine_dirs[@]}"; do files+=(src/"$d"/*.cpp); done
fi
dirs="$(IFS='|'; echo "${engine_dirs[*]}")"
printf '%s\n' "${files[@]}" |
  xargs -P "${JOBS:-2}" -I{} clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
    --header-filter="^$root/src/($dirs)/" {}
