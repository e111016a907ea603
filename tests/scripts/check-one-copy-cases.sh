#!/usr/bin/env bash
# Cases of scripts/check-one-copy on small builds made here: a program and a
# library that both hold one counter (a strong object, or the file-static
# state of a namespace), and the same pair with the counter in the library
# alone.
#   check-one-copy-cases.sh SCRIPT
set -uo pipefail
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# expect NAME EXIT PATTERN LIBRARY_SOURCE PROGRAM_SOURCE: builds lib/libcase.so
# and bin/case from the two sources, runs the check and compares; the cases
# build and run side by side, each saying in NAME.result what failed.
expect() {
  local name=$1 want=$2 pattern=$3 build=$tmp/$1
  mkdir -p "$build/lib" "$build/bin"
  # The program always calls the library, so that it loads it.
  printf '%s\nint library() { return 0; }\n' "$4" >"$build/lib.cpp"
  printf 'int library();\n%s\n' "$5" >"$build/main.cpp"
  (
    if ! c++ -shared -fPIC -o "$build/lib/libcase.so" "$build/lib.cpp" ||
       ! c++ -o "$build/bin/case" "$build/main.cpp" -L"$build/lib" -lcase -Wl,-rpath,"$build/lib"; then
      echo "FAILED $name: the case does not build"
      exit
    fi
    out=$("$script" "$build" 2>&1)
    rc=$?
    if [ "$rc" -ne "$want" ] || ! grep -q -- "$pattern" <<<"$out"; then
      echo "FAILED $name: exit $rc (want $want), output: $out"
    fi
  ) >"$tmp/$name.result" 2>&1 &
}

expect one-copy 0 "one copy: 1 programs and 1 shared libraries checked" \
'namespace platform { int counter; int next() { return ++counter; } }' \
'namespace platform { int next(); } int main() { return platform::next() - 1 + library(); }'
expect strong-twice 1 "bin/case loads bin/case and lib/libcase.so, which both define 2 functions or objects" \
'namespace platform { int counter; int next() { return ++counter; } }' \
'namespace platform { int counter; int next() { return ++counter; } } int main() { return platform::next() - 1 + library(); }'
expect static-state-twice 1 "platform::(anonymous namespace)::counter" \
'namespace platform { namespace { int counter; } int next() { return ++counter; } }' \
'namespace platform { namespace { int counter; } int mine() { return ++counter; } int next(); }
int main() { return platform::next() + platform::mine() - 2; }'
expect function-local-twice 1 "platform::next()::counter" \
'namespace platform { int next() { static int counter; return ++counter; } }' \
'namespace platform { int next() { static int counter; return ++counter; } } int main() { return platform::next() - 1 + library(); }'
expect lambda-local-twice 1 "platform::(anonymous namespace)::step()::{lambda()#1}::operator()() const::counter" \
'namespace platform { namespace { int step() { return [] { static int counter; return ++counter; }(); } }
int next() { return step(); } }' \
'namespace platform { namespace { int step() { return [] { static int counter; return ++counter; }(); } }
int mine() { return step(); } int next(); } int main() { return platform::next() + platform::mine() - 2; }'

wait
cat "$tmp"/*.result
if grep -q FAILED "$tmp"/*.result; then
  failures=1
fi
if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "check-one-copy: all cases pass"
