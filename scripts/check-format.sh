#!/usr/bin/env bash
# Checks that every C++ source of the repository is in the format .clang-format describes.
# With --fix it formats them instead. Prints the files that differ; exit 1 when any does.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
tool="$(command -v clang-format || command -v clang-format-14 || true)"
if [[ -z "$tool" ]]; then
  echo "check-format: clang-format is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(find src tests bench fuzz pdfengine -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
if [[ "${1:-}" == "--fix" ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$tool" -i
  exit 0
fi
# One run over all files; clang-format names each file that differs in its warnings.
out="$("$tool" --dry-run "${files[@]}" 2>&1 || true)"
mapfile -t bad < <(grep -oE '^[^:]+\.(cpp|h):[0-9]+:[0-9]+: (warning|error)' <<<"$out" | cut -d: -f1 | sort -u)
for f in "${bad[@]}"; do
  echo "check-format: $f differs from .clang-format (fix: scripts/check-format.sh --fix)"
done
((${#bad[@]} == 0))
