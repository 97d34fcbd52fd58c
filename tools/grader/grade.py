#!/usr/bin/env python3
"""Turns relalg-check's JSON document into an autograder's results file.

    relalg-check --format=json --model model.txt SUBMISSION... | grade.py gradescope
    relalg-check --format=json --model model.txt SUBMISSION... | grade.py prairielearn

(--expect model-report.txt, a report relalg wrote, in place of --model model.txt works too.)
Each input file is one test worth one point (--points to change): it passes when its result
matches the model answer (with --model or --expect), or, without a model answer, when relalg runs it
without an error. A test's output lists the file's findings with their notes, and for a result
that differs the first missing and surplus rows. The score is the share of points earned.

Gradescope reads results.json (score, tests with score/max_score/status/output); PrairieLearn's
external graders write results.json with gradable, score between 0 and 1, message and tests with
points/max_points. Standard library only.
"""
import argparse
import json
import sys

SHOWN_ROWS = 10


def finding_lines(input_):
    lines = []
    for finding in input_.get("findings", []):
        where = f"{input_['file']}:{finding['line']}:{finding['column']}"
        code = f" [{finding['id']}]" if finding.get("id") else ""
        lines.append(f"{where}: {finding['severity']}: {finding['message']}{code}")
        lines.extend(f"  note: {note}" for note in finding["notes"])
    return lines


def judge(input_):
    """(passed, message, output) for one input of the document."""
    if not input_["readable"]:
        return False, "the file cannot be read", ""
    lines = finding_lines(input_)
    comparison = input_.get("comparison")
    if comparison is not None:
        passed = comparison["outcome"] == "matches"
        message = comparison["message"].split("\n")[0]
        for label, rows in (("missing", comparison["missing"]), ("surplus", comparison["surplus"])):
            lines.extend(f"{label} {row}" for row in rows[:SHOWN_ROWS])
    else:
        passed = input_["relalgStatus"] == 0
        message = "runs" if passed else "relalg fails on this query"
        if passed and input_["warnings"]:
            message += f", with {input_['warnings']} warning(s)"
    return passed, message, "\n".join([message] + lines)


def gradescope(document, points):
    tests, earned = [], 0.0
    for input_ in document["inputs"]:
        passed, _, output = judge(input_)
        score = points if passed else 0.0
        earned += score
        tests.append({"name": input_["file"], "score": score, "max_score": points,
                      "status": "passed" if passed else "failed", "output": output})
    total = points * len(tests)
    return {"score": earned, "max_score": total, "tests": tests,
            "output": f"{sum(t['status'] == 'passed' for t in tests)} of {len(tests)} queries pass"}


def prairielearn(document, points):
    tests, earned = [], 0.0
    for input_ in document["inputs"]:
        passed, message, output = judge(input_)
        score = points if passed else 0.0
        earned += score
        tests.append({"name": input_["file"], "points": score, "max_points": points,
                      "message": message, "output": output})
    total = points * len(tests)
    return {"gradable": True, "score": earned / total if total else 0.0,
            "message": f"{sum(t['points'] == points for t in tests)} of {len(tests)} queries pass",
            "tests": tests}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("grader", choices=["gradescope", "prairielearn"])
    parser.add_argument("document", nargs="?", default="-",
                        help="relalg-check's JSON document (default: standard input)")
    parser.add_argument("--points", type=float, default=1.0, help="points per input file")
    args = parser.parse_args()
    text = sys.stdin.read() if args.document == "-" else open(args.document, encoding="utf-8").read()
    document = json.loads(text)
    if document.get("version") != 1:
        sys.exit("grade.py: not a relalg-check JSON document of version 1")
    results = (gradescope if args.grader == "gradescope" else prairielearn)(document, args.points)
    json.dump(results, sys.stdout, indent=2, ensure_ascii=False)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
