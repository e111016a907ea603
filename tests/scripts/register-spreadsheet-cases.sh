#!/usr/bin/env bash
# scripts/register-spreadsheet: the spreadsheet class is registered (server:
# the path of xdg-open) only while xdg-mime names a default program for .xlsx
# files, and removed again when it names none.
#   register-spreadsheet-cases.sh SCRIPT BUILD_DIR
set -euo pipefail
script=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VANDREL_REGISTRY="$work/registry"
mkdir -p "$work/bin" "$VANDREL_REGISTRY"
cat >"$work/bin/xdg-open" <<'SH'
#!/bin/sh
exit 0
SH
chmod +x "$work/bin/xdg-open"
# The fake xdg-mime answers what $work/answer holds.
cat >"$work/bin/xdg-mime" <<SH
#!/bin/sh
[ "\$1 \$2 \$3" = "query default application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" ] || exit 1
cat "$work/answer"
SH
chmod +x "$work/bin/xdg-mime"
export PATH="$work/bin:/usr/bin:/bin"
fail() { echo "FAIL: $*" >&2; exit 1; }
registered() { grep -qi 'Excel.Application.9\\CLSID' "$VANDREL_REGISTRY/hkcr.reg" 2>/dev/null; }

echo sheets.desktop >"$work/answer"
"$script" "$build"
registered || fail "not registered with a default program"
grep -q "@=\"$work/bin/xdg-open\"" "$VANDREL_REGISTRY/hkcr.reg" || fail "LocalServer32 is not the path of xdg-open"
"$script" "$build"
registered || fail "a second run lost the registration"

: >"$work/answer"
"$script" "$build"
! registered || fail "still registered without a default program"
grep -qi 'LocalServer32' "$VANDREL_REGISTRY/hkcr.reg" && fail "the class's server entry is left"
"$script" "$build"
echo ok
