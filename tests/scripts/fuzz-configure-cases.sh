#!/usr/bin/env bash
# Configures the source tree with tests and benchmarks off and fuzzing on: with
# clang every fuzz target is generated; another compiler is refused with a
# message naming clang. The two configure side by side.
#   fuzz-configure-cases.sh CMAKE SOURCE
set -uo pipefail
cmake=$1
source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
options=(-G Ninja -DVANDREL_BUILD_TESTS=OFF -DVANDREL_BUILD_BENCH=OFF -DVANDREL_BUILD_FUZZ=ON)

clang_case() {
  if ! out=$(CC=clang CXX=clang++ "$cmake" -S "$source" -B "$tmp/clang" "${options[@]}" 2>&1); then
    echo "FAILED clang: configure failed: $out"
    return
  fi
  targets=$("$cmake" --build "$tmp/clang" --target help 2>&1)
  for src in "$source"/tests/fuzz/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    if ! grep -q "^$name:" <<<"$targets"; then
      echo "FAILED clang: no target $name"
    fi
  done
}

gcc_case() {
  out=$(CC=gcc CXX=g++ "$cmake" -S "$source" -B "$tmp/gcc" "${options[@]}" 2>&1)
  rc=$?
  if [ "$rc" -eq 0 ] || ! grep -q "VANDREL_BUILD_FUZZ needs clang" <<<"$out"; then
    echo "FAILED gcc: exit $rc (want a refusal), output: $out"
  fi
}

if command -v clang++ >/dev/null && command -v clang >/dev/null; then
  clang_case >"$tmp/clang.out" &
else
  echo "clang is not installed: the clang case is skipped" >"$tmp/clang.out"
fi
if command -v gcc >/dev/null && command -v g++ >/dev/null; then
  gcc_case >"$tmp/gcc.out" &
else
  : >"$tmp/gcc.out"
fi
wait
cat "$tmp/clang.out" "$tmp/gcc.out"
if grep -q FAILED "$tmp/clang.out" "$tmp/gcc.out"; then
  exit 1
fi
echo "all cases passed"
