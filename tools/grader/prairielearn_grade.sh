#!/usr/bin/env bash
# A PrairieLearn external grader's command: the student's files are in /grade/student, the
# question's model report in /grade/tests, and the results go to /grade/results/results.json.
set -uo pipefail
shopt -s nullglob
mkdir -p /grade/results
files=(/grade/student/*.relalg /grade/student/*.txt)
relalg-check --format=json --expect /grade/tests/model-report.txt "${files[@]}" \
  > /grade/results/check.json
python3 /grade/serverFilesCourse/grade.py prairielearn /grade/results/check.json \
  > /grade/results/results.json
