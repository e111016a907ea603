#!/usr/bin/env bash
# Configures copies of the source tree in which one listed folder has lost its
# CMakeLists.txt: the configure fails and names the folder, for a folder of the
# top-level list and for one of the program's libraries. The cases configure
# side by side.
#   missing-folder-cases.sh CMAKE SOURCE
set -uo pipefail
cmake=$1
source=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# case TOP FOLDER: TOP is copied as links, the rest of the tree linked whole;
# says what failed, if anything.
case_missing() {
  local top=$1 folder=$2 src=$tmp/src-${1//\//_}
  mkdir -p "$src"
  for entry in "$source"/* "$source"/.ci; do
    name=$(basename "$entry")
    case $name in build*|"$top") ;; *) ln -s "$entry" "$src/$name" ;; esac
  done
  cp -rs "$source/$top" "$src/$top"
  rm "$src/$folder/CMakeLists.txt"
  out=$("$cmake" -S "$src" -B "$src/build" -G Ninja -DVANDREL_BUILD_TESTS=OFF -DVANDREL_BUILD_BENCH=OFF 2>&1)
  rc=$?
  if [ "$rc" -eq 0 ] || ! grep -q "$folder holds no CMakeLists.txt" <<<"$out"; then
    echo "FAILED $folder: exit $rc (want a refusal naming the folder), output: $out"
  fi
}

case_missing platform platform/sheet >"$tmp/platform.out" &
case_missing vandrel vandrel/balances >"$tmp/vandrel.out" &
wait
cat "$tmp/platform.out" "$tmp/vandrel.out"
if grep -q FAILED "$tmp/platform.out" "$tmp/vandrel.out"; then
  exit 1
fi
echo "all cases passed"
