#!/usr/bin/env bash
# A PrairieLearn external grader's command: the student's files are in /grade/student, the
# question's model answer in /grade/tests (model.txt, an input file, or model-report.txt, a report
# relalg wrote), and the results go to /grade/results/results.json.
set -uo pipefail
shopt -s nullglob
mkdir -p /grade/results
files=(/grade/student/*.relalg /grade/student/*.txt)
if [[ -f /grade/tests/model.txt ]]; then
  model=(--model /grade/tests/model.txt)
else
  model=(--expect /grade/tests/model-report.txt)
fi
relalg-check --format=json "${model[@]}" "${files[@]}" \
  > /grade/results/check.json
python3 /grade/serverFilesCourse/grade.py prairielearn /grade/results/check.json \
  > /grade/results/results.json
