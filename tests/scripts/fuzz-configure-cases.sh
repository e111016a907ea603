#!/usr/bin/env bash
# Configures the source tree with tests and benchmarks off and fuzzing on: with
# clang every fuzz target is generated; another compiler is refused with a
# message naming clang.
#   fuzz-configure-cases.sh CMAKE SOURCE
set -uo pipefail
cmake=$1
source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
options=(-G Ninja -DVANDREL_BUILD_TESTS=OFF -DVANDREL_BUILD_BENCH=OFF -DVANDREL_BUILD_FUZZ=ON)

if command -v clang++ >/dev/null && command -v clang >/dev/null; then
  if ! out=$(CC=clang CXX=clang++ "$cmake" -S "$source" -B "$tmp/clang" "${options[@]}" 2>&1); then
    echo "FAILED clang: configure failed: $out"
    failures=$((failures + 1))
  else
    targets=$("$cmake" --build "$tmp/clang" --target help 2>&1)
    for src in "$source"/tests/fuzz/fuzz_*.cpp; do
      name=$(basename "$src" .cpp)
      if ! grep -q "^$name:" <<<"$targets"; then
        echo "FAILED clang: no target $name"
        failures=$((failures + 1))
      fi
    done
  fi
else
  echo "clang is not installed: the clang case is skipped"
fi

if command -v gcc >/dev/null && command -v g++ >/dev/null; then
  out=$(CC=gcc CXX=g++ "$cmake" -S "$source" -B "$tmp/gcc" "${options[@]}" 2>&1)
  rc=$?
  if [ "$rc" -eq 0 ] || ! grep -q "VANDREL_BUILD_FUZZ needs clang" <<<"$out"; then
    echo "FAILED gcc: exit $rc (want a refusal), output: $out"
    failures=$((failures + 1))
  fi
fi

[ "$failures" -eq 0 ] && echo "all cases passed"
exit $(( failures > 0 ))
