#!/usr/bin/env bash
# Every logging category of the project names its default level, so its debug
# output stays off until QT_LOGGING_RULES switches it on (Qt's own default
# writes every category's debug output).
#   quiet-categories.sh SOURCE
set -uo pipefail
cd "$1" || exit 1
found=$(grep -rnE --include='*.cpp' --include='*.h' 'Q_LOGGING_CATEGORY\(' \
          platform outside vexaclas tolvadb vandrel tools)
[ -n "$found" ] || { echo "FAILED: no logging category found; is the pattern still right?"; exit 1; }
loud=$(grep -vE 'Q_LOGGING_CATEGORY\([^,]+,[^,]+,[[:space:]]*Qt(Info|Warning|Critical|Fatal)Msg\)' <<<"$found")
if [ -n "$loud" ]; then
  echo "FAILED: categories without a default level above debug:"
  echo "$loud"
  exit 1
fi
echo "all categories are quiet: $(wc -l <<<"$found")"
