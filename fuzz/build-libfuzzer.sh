#!/usr/bin/env bash
# Builds the real libFuzzer targets with clang, ASan and UBSan into build-fuzz/.
# Run one with e.g.: build-fuzz/fuzz/fuzz_text fuzz/corpus/text -max_total_time=600
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARO_FUZZ=ON -DLUMARO_SANITIZE=ON \
  -DLUMARO_BUILD_GUI=OFF -DLUMARO_BUILD_TESTS=OFF -DLUMARO_BUILD_BENCH=OFF
cmake --build "$root/build-fuzz" --target "${@:-all}"
