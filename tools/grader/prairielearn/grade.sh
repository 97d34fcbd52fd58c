#!/usr/bin/env bash
# A PrairieLearn external grader's entry point (the question's externalGradingOptions.entrypoint,
# see info.json here). PrairieLearn puts the student's files in /grade/student, the question's
# tests/ folder (config.json and the model answers) in /grade/tests, and the course's
# serverFilesCourse/relalg/ (this script, grade.py and relalg-check) in
# /grade/serverFilesCourse/relalg; grade.py writes /grade/results/results.json, whatever happens.
# PL_GRADE_ROOT stands in for /grade (a test runs the recipe in a temporary folder).
set -u
root=${PL_GRADE_ROOT:-/grade}
mkdir -p "$root/results"
here="$root/serverFilesCourse/relalg"
# The relalg-check of a custom image (Dockerfile here) on PATH, else the one shipped beside.
checker=$(command -v relalg-check || echo "$here/relalg-check")
exec python3 "$here/grade.py" prairielearn \
  --config "$root/tests/config.json" \
  --relalg-check "$checker" \
  --submission "$root/student" \
  --results "$root/results/results.json"
