#!/usr/bin/env bash
# Runs one fuzz target with libFuzzer (clang, ASan+UBSan) for a number of seconds.
#   scripts/fuzz.sh receive_data 600
# Findings land in fuzz-out/<name>/; copy each one to fuzz/regressions/<name>/ once fixed.
# fuzz/dicts/<name>.dict, when there, gives libFuzzer the target's tokens.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?target name}
seconds=${2:-60}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQELU_LIBFUZZER=ON -DQELU_BUILD_BENCH=OFF -DQELU_SANITIZE=ON >/dev/null
cmake --build "$build" --target "fuzz_$name"
mkdir -p "fuzz-out/$name/corpus"
options=()
[ -f "fuzz/dicts/$name.dict" ] && options+=("-dict=fuzz/dicts/$name.dict")
seeds=()
[ -d "fuzz/seeds/$name" ] && seeds+=("fuzz/seeds/$name")
[ -d "fuzz/regressions/$name" ] && seeds+=("fuzz/regressions/$name")
"$build/bin/fuzz_$name" -max_total_time="$seconds" -artifact_prefix="fuzz-out/$name/" \
  -print_final_stats=1 "${options[@]}" "fuzz-out/$name/corpus" "${seeds[@]}"
