#!/usr/bin/env bash
# Fails when src/ has a catch-all ("catch (...)", "catch (const std::exception&)" and their
# spellings) that scripts/catch-allowlist.txt does not name. The list gives one line per
# allowed catch, "path: kind: why", so a file may hold as many as it has lines there; the
# count, not the line number, is compared, and a catch that moves within its file stays allowed.
# Run by ctest (catch_allowlist); usage: check-catches.sh [REPO_ROOT]
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"
list=scripts/catch-allowlist.txt
[[ -f $list ]] || { echo "check-catches: $list is missing" >&2; exit 2; }

# file:line:text of every catch-all, comments after // left out.
found=$(find src -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0 | sort -z |
  xargs -0 awk '{
      code = $0
      sub(/\/\/.*/, "", code)
      if (code ~ /catch[ \t]*\([ \t]*\.\.\.[ \t]*\)/ ||
          code ~ /catch[ \t]*\([ \t]*(const[ \t]+)?(::)?(std::)?exception([^A-Za-z0-9_]|$)/)
          printf "%s:%d:%s\n", FILENAME, FNR, $0
  }')

# Allowed count per file, from the list's "path: ..." lines (blank lines and # comments skipped).
declare -A allowed=()
while IFS= read -r entry; do
  [[ -z ${entry//[[:space:]]/} || $entry =~ ^[[:space:]]*# ]] && continue
  path=${entry%%:*}
  allowed[$path]=$(( ${allowed[$path]:-0} + 1 ))
done < "$list"

declare -A count=()
if [[ -n $found ]]; then
  while IFS= read -r hit; do
    path=${hit%%:*}
    count[$path]=$(( ${count[$path]:-0} + 1 ))
  done <<< "$found"
fi

status=0
for path in $(printf '%s\n' "${!count[@]}" "${!allowed[@]}" | sort -u); do
  have=${count[$path]:-0} may=${allowed[$path]:-0}
  (( have == may )) && continue
  status=1
  if (( have > may )); then
    echo "check-catches: $path has $have catch-all(s), $list allows $may:" >&2
    grep -F "$path:" <<< "$found" | sed 's/^/  /' >&2
    echo "  catch the specific type, or add a \"$path: kind: why\" line for a boundary," >&2
    echo "  a C callback, a thread hand-off or main() (README: failures in the core)." >&2
  else
    echo "check-catches: $list allows $may catch-all(s) in $path, $have found: remove the stale line(s)." >&2
  fi
done
(( status == 0 )) && echo "check-catches: $(grep -c . <<< "$found") catch-alls in src/, all on the allow-list"
exit $status
