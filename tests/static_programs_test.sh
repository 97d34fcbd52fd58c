#!/usr/bin/env bash
# The statically linked programs (cmake -DRELALG_STATIC=ON) as a grader's image runs them: ldd
# finds no dynamic part, and with an empty environment they give the reports of the examples, a
# comparison with a model answer, and the report of an input large enough that loading and
# printing run on two threads.
#
#   tests/static_programs_test.sh RELALG RELALG_CHECK
set -euo pipefail
relalg=$(realpath "$1")
check=$(realpath "$2")
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in "$relalg" "$check"; do
  said=$(ldd "$program" 2>&1 || true)
  if [[ $said != *"not a dynamic executable"* ]]; then
    echo "FAIL: ldd $program: $said"
    exit 1
  fi
done

cd "$work"
for example in "$source"/examples/*.txt; do
  name=$(basename "$example" .txt)
  env -i "$relalg" "$example" "$name.report" >/dev/null
  cmp "$name.report" "$source/examples/$name.expected"
done
env -i "$check" --format=json --model "$source/examples/school.txt" -- "$source/examples/school.txt" \
  > school.json
grep -q '"outcome": "matches"' school.json

# 200,000 rows (about 5 MB): loading and the report are split between two threads.
rows=200000
{
  echo "select(R, GT(id,0))"
  echo
  echo "R(id int, name char(20))"
  seq 1 "$rows" | sed "s/.*/&,'name &'/"
} > large.txt
env -i "$relalg" large.txt large.report >/dev/null
# The report: the query line, the echo of R, then the result, which holds every row again.
expected=$(( 2 * rows ))
got=$(grep -c "'name " large.report)
if [[ $got -ne $expected ]]; then
  echo "FAIL: the large report holds $got row lines, expected $expected"
  exit 1
fi
tail -n 1 large.report | grep -qx "$rows,'name $rows'"
echo "static programs: ldd finds no dynamic part; examples, comparison and two threads pass"
