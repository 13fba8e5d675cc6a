#!/usr/bin/env bash
# Sets up, builds and starts Lumaro; arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$root/scripts/build.sh" --target lumaro
exec "$root/build/lumaro" "$@"
