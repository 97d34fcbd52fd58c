#!/usr/bin/env python3
"""Grades relalg submissions for Gradescope and PrairieLearn with relalg-check.

Per task (what the recipes in tools/grader/gradescope and tools/grader/prairielearn run):

    grade.py gradescope --config config.json --submission DIR --results results.json
    grade.py prairielearn --config config.json --submission DIR --results results.json

config.json names each task's file(s) and model answer (see docs/grading.md):

    {"tasks": [{"name": "1. Students of Szeged", "files": ["task1.relalg", "task1.txt"],
                "model": "task1-model.txt", "points": 1}],
     "expected_rows": "hidden"}

A task scores when its file's result matches the model answer ("model", an input file that
relalg-check evaluates; or "expect", a report relalg wrote); without either, when relalg runs it
without an error. A missing file, a second file for the same task, a file no task names, a
symbolic link or anything else that is not a regular file inside DIR is a message, never points.
An empty or binary file is not graded: on PrairieLearn the submission is then not gradable (it
does not cost an attempt), on Gradescope the task scores 0 with a message. The expected rows a
result lacks are shown to the student only as "expected_rows" says: on Gradescope a test
visibility ("hidden", the default, "after_due_date", "after_published" or "visible") of a
0-point test that lists them; on PrairieLearn "visible" lists them and anything else leaves them
out. Whatever happens, RESULTS gets a results file: a model answer that cannot be used, say, is
reported in it (and on PrairieLearn makes the submission not gradable).

One JSON document of relalg-check, one test per input (for scripts of your own):

    relalg-check --format=json --model model.txt -- FILE... | grade.py gradescope > results.json

Standard library only.
"""
import argparse
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile

SHOWN_ROWS = 10
GRADESCOPE_VISIBILITIES = ("hidden", "after_due_date", "after_published", "visible")
BINARY_PROBE = 8192  # bytes looked at for a NUL, as text tools tell a binary file


class GraderProblem(Exception):
    """Something the teacher has to mend (the configuration, the model answer, the binary)."""


# --- one relalg-check document ----------------------------------------------------------------

def finding_lines(input_):
    lines = []
    for finding in input_.get("findings", []):
        where = f"{input_['file']}:{finding['line']}:{finding['column']}"
        code = f" [{finding['id']}]" if finding.get("id") else ""
        lines.append(f"{where}: {finding['severity']}: {finding['message']}{code}")
        lines.extend(f"  note: {note}" for note in finding["notes"])
    return lines


def judge(input_, show_missing=True):
    """(passed, message, output, missing rows) for one input of the document; the missing rows
    are in the output only with `show_missing`."""
    if not input_["readable"]:
        return False, "the file cannot be read", "", []
    lines = finding_lines(input_)
    comparison = input_.get("comparison")
    missing = []
    if comparison is not None:
        passed = comparison["outcome"] == "matches"
        message = comparison["message"].split("\n")[0]
        missing = [f"missing {row}" for row in comparison["missing"][:SHOWN_ROWS]]
        if show_missing:
            lines.extend(missing)
        lines.extend(f"surplus {row}" for row in comparison["surplus"][:SHOWN_ROWS])
    else:
        passed = input_["relalgStatus"] == 0
        message = "runs" if passed else "relalg fails on this query"
        if passed and input_["warnings"]:
            message += f", with {input_['warnings']} warning(s)"
    return passed, message, "\n".join([message] + lines), missing


def document_problem(document):
    """Why a relalg-check document graded nothing, or None."""
    if document.get("version") != 1:
        return "not a relalg-check JSON document of version 1"
    if "error" in document:
        return "relalg-check: " + document["error"]["message"]
    return None


def gradescope_per_input(document, points):
    tests, earned = [], 0.0
    for input_ in document["inputs"]:
        passed, _, output, _ = judge(input_)
        score = points if passed else 0.0
        earned += score
        tests.append({"name": input_["file"], "score": score, "max_score": points,
                      "status": "passed" if passed else "failed", "output": output})
    total = points * len(tests)
    return {"score": earned, "max_score": total, "tests": tests,
            "output": f"{sum(t['status'] == 'passed' for t in tests)} of {len(tests)} queries pass"}


def prairielearn_per_input(document, points):
    tests, earned = [], 0.0
    for input_ in document["inputs"]:
        passed, message, output, _ = judge(input_)
        score = points if passed else 0.0
        earned += score
        tests.append({"name": input_["file"], "points": score, "max_points": points,
                      "message": message, "output": output})
    total = points * len(tests)
    return {"gradable": True, "score": earned / total if total else 0.0,
            "message": f"{sum(t['points'] == points for t in tests)} of {len(tests)} queries pass",
            "tests": tests}


# --- the submission folder --------------------------------------------------------------------

def walk_submission(root):
    """(regular files, refused) under `root`, as paths relative to it: a symbolic link (to a file or
    a folder), or anything else that is not a regular file or a folder, is refused and not
    followed, so nothing outside `root` is ever read."""
    files, refused = [], []
    real_root = os.path.realpath(root)
    for folder, subfolders, names in os.walk(root, followlinks=False):
        for name in sorted(subfolders):
            if os.path.islink(os.path.join(folder, name)):
                refused.append((os.path.relpath(os.path.join(folder, name), root), "a symbolic link"))
        subfolders[:] = sorted(d for d in subfolders if not os.path.islink(os.path.join(folder, d)))
        for name in sorted(names):
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            mode = os.lstat(path).st_mode
            if stat.S_ISLNK(mode):
                refused.append((relative, "a symbolic link"))
            elif not stat.S_ISREG(mode):
                refused.append((relative, "not a regular file"))
            elif os.path.commonpath([real_root, os.path.realpath(path)]) != real_root:
                refused.append((relative, "outside the submission"))
            else:
                files.append(relative)
    return files, refused


def unfit_for_grading(path):
    """Why the file at `path` cannot be graded (empty, binary), or None."""
    with open(path, "rb") as file:
        head = file.read(BINARY_PROBE)
    if not head.strip() and os.path.getsize(path) <= BINARY_PROBE:
        return "is empty"
    if b"\0" in head:
        return "is not a text file (it holds binary data)"
    return None


# --- grading tasks ----------------------------------------------------------------------------

def load_config(path):
    try:
        with open(path, encoding="utf-8") as file:
            config = json.load(file)
    except (OSError, ValueError) as error:
        raise GraderProblem(f"cannot read the configuration {path}: {error}")
    tasks = config.get("tasks")
    if not isinstance(tasks, list) or not tasks:
        raise GraderProblem(f"{path} names no task (\"tasks\": [...])")
    base = os.path.dirname(os.path.abspath(path))
    for number, task in enumerate(tasks, 1):
        task.setdefault("name", f"Task {number}")
        task.setdefault("points", 1.0)
        files = task.get("files") or ([task["file"]] if "file" in task else [])
        if not files:
            raise GraderProblem(f"{path}: task {task['name']!r} names no file (\"files\": [...])")
        task["files"] = files
        for key in ("model", "expect"):
            if key in task:
                task[key] = os.path.join(base, task[key])
    config.setdefault("expected_rows", "hidden")
    config.setdefault("timeout", 60)
    return config


def find_task_file(task, files):
    """(the file graded for `task`, the other files that also claim it)."""
    wanted = {name.lower() for name in task["files"]}
    found = [f for f in files if os.path.basename(f).lower() in wanted]
    # The shallowest first, then in the order the task names them.
    order = [name.lower() for name in task["files"]]
    found.sort(key=lambda f: (f.count(os.sep), order.index(os.path.basename(f).lower()), f))
    return (found[0] if found else None), found[1:]


def run_check(checker, task, submission, relative, timeout):
    """relalg-check's document for one file of the submission, run in the submission folder so
    that it names the file as the student does. File names follow "--", so none is an option."""
    model = []
    if "model" in task:
        model = ["--model", task["model"]]
    elif "expect" in task:
        model = ["--expect", task["expect"]]
    try:
        run = subprocess.run([checker, "--format=json", *model, "--", relative], cwd=submission,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, f"checking took longer than {timeout} s"
    except OSError as error:
        raise GraderProblem(f"cannot run {checker}: {error}")
    try:
        document = json.loads(run.stdout.decode("utf-8", "replace"))
    except ValueError:
        raise GraderProblem(f"{checker} wrote no document (status {run.returncode}): "
                            + run.stderr.decode("utf-8", "replace").strip())
    problem = document_problem(document)
    if problem:
        raise GraderProblem(f"task {task['name']!r}: {problem}")
    return document["inputs"][0], None


class TaskResult:
    def __init__(self, task):
        self.task = task
        self.points = float(task["points"])
        self.earned = 0.0
        self.message = ""
        self.output = ""
        self.missing = []   # the expected rows the result lacks, shown as the setting says
        self.unfit = None   # why the file cannot be graded (empty, binary)


def grade_task(task, files, submission, checker, config):
    result = TaskResult(task)
    chosen, others = find_task_file(task, files)
    notes = [f"{other} also answers this task and is not graded; only {chosen} is"
             for other in others]
    if chosen is None:
        result.message = "no file: submit it as " + " or ".join(task["files"])
        result.output = result.message
        return result
    result.unfit = unfit_for_grading(os.path.join(submission, chosen))
    if result.unfit:
        result.message = f"{chosen} {result.unfit}: nothing to grade"
        result.output = "\n".join([result.message] + notes)
        return result
    input_, failure = run_check(checker, task, submission, chosen, config["timeout"])
    if failure:
        result.message = f"{chosen}: {failure}"
        result.output = "\n".join([result.message] + notes)
        return result
    passed, message, output, missing = judge(input_, show_missing=False)
    result.earned = result.points if passed else 0.0
    result.message = f"{chosen}: {message}"
    result.output = "\n".join([f"{chosen}: {output}"] + notes)
    result.missing = missing
    return result


def grade_submission(config, submission, checker):
    """(task results, lines about the submission as a whole)."""
    files, refused = walk_submission(submission)
    lines = [f"{path} is {why}: not graded" for path, why in refused]
    results = [grade_task(task, files, submission, checker, config) for task in config["tasks"]]
    named = {name.lower() for task in config["tasks"] for name in task["files"]}
    # Files no task names are mentioned, except hidden ones that archivers add (.DS_Store).
    lines += [f"{path} is not a file any task asks for: not graded" for path in files
              if os.path.basename(path).lower() not in named
              and not os.path.basename(path).startswith(".")]
    if not files and not refused:
        expected = ", ".join(name for task in config["tasks"] for name in task["files"][:1])
        lines.insert(0, f"No file was submitted: this assignment expects {expected}.")
    return results, lines


def summary(results):
    passed = sum(r.earned == r.points for r in results)
    return f"{passed} of {len(results)} tasks pass"


def gradescope_results(results, lines, config):
    visibility = config["expected_rows"]
    if visibility not in GRADESCOPE_VISIBILITIES:
        raise GraderProblem(f"expected_rows must be one of {', '.join(GRADESCOPE_VISIBILITIES)}")
    tests = []
    for r in results:
        tests.append({"name": r.task["name"], "score": r.earned, "max_score": r.points,
                      "status": "passed" if r.earned == r.points else "failed",
                      "output": r.output, "visibility": "visible"})
        if r.missing:
            tests.append({"name": f"{r.task['name']}: expected rows the result lacks",
                          "score": 0.0, "max_score": 0.0, "output": "\n".join(r.missing),
                          "visibility": visibility})
    return {"score": sum(r.earned for r in results),
            "max_score": sum(r.points for r in results),
            "output": "\n".join([summary(results)] + lines),
            "visibility": "visible", "stdout_visibility": "hidden", "tests": tests}


def prairielearn_results(results, lines, config):
    unfit = [r for r in results if r.unfit]
    if unfit:
        return {"gradable": False,
                "message": "; ".join(r.message for r in unfit)
                           + ". This submission is not graded and does not count.",
                "score": 0.0, "tests": []}
    show = config["expected_rows"] == "visible"
    tests = [{"name": r.task["name"], "points": r.earned, "max_points": r.points,
              "message": r.message,
              "output": "\n".join([r.output] + (r.missing if show else []))} for r in results]
    total = sum(r.points for r in results)
    return {"gradable": True, "score": sum(r.earned for r in results) / total if total else 0.0,
            "message": "\n".join([summary(results)] + lines), "tests": tests}


def problem_results(grader, problem):
    """The results file when the grader itself cannot grade: the student is told it is not their
    doing; on PrairieLearn the submission does not count."""
    text = f"The autograder could not grade this submission: {problem}. Please tell your teacher."
    if grader == "gradescope":
        return {"score": 0.0, "output": text, "tests": []}
    return {"gradable": False, "message": text, "score": 0.0, "tests": []}


def usable_checker(path):
    """`path` if it can be run; an archive or a copy may lose the executable bit, so then a copy
    of it that can."""
    found = shutil.which(path) or (path if os.path.isfile(path) else None)
    if found is None:
        raise GraderProblem(f"relalg-check not found at {path}")
    if os.access(found, os.X_OK):
        return found
    copy = os.path.join(tempfile.mkdtemp(prefix="relalg-check-"), "relalg-check")
    shutil.copyfile(found, copy)
    os.chmod(copy, 0o755)
    return copy


def default_checker():
    beside = os.path.join(os.path.dirname(os.path.abspath(__file__)), "relalg-check")
    return beside if os.path.isfile(beside) else "relalg-check"


def grade_tasks(args):
    try:
        config = load_config(args.config)
        checker = usable_checker(args.relalg_check or config.get("relalg_check")
                                 or default_checker())
        if not os.path.isdir(args.submission):
            raise GraderProblem(f"no submission folder {args.submission}")
        results, lines = grade_submission(config, args.submission, checker)
        render = gradescope_results if args.grader == "gradescope" else prairielearn_results
        return render(results, lines, config)
    except GraderProblem as problem:
        print(f"grade.py: {problem}", file=sys.stderr)
        return problem_results(args.grader, str(problem))
    except Exception as error:  # still a results file, never an empty one
        print(f"grade.py: {error!r}", file=sys.stderr)
        return problem_results(args.grader, f"the grader failed ({type(error).__name__})")


def grade_document(args):
    text = sys.stdin.read() if args.document == "-" else open(args.document, encoding="utf-8").read()
    try:
        document = json.loads(text)
        problem = document_problem(document)
    except ValueError:
        problem = "relalg-check wrote no JSON document"
    if problem:
        print(f"grade.py: {problem}", file=sys.stderr)
        return problem_results(args.grader, problem)
    per_input = gradescope_per_input if args.grader == "gradescope" else prairielearn_per_input
    return per_input(document, args.points)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("grader", choices=["gradescope", "prairielearn"])
    parser.add_argument("document", nargs="?", default="-",
                        help="relalg-check's JSON document, without --config (default: standard "
                             "input)")
    parser.add_argument("--config", help="the tasks and their model answers (grades per task)")
    parser.add_argument("--submission", help="the folder of the student's files (with --config)")
    parser.add_argument("--results", help="where to write the results file (default: standard "
                                          "output)")
    parser.add_argument("--relalg-check", help="the relalg-check to run (default: the one beside "
                                               "grade.py, else the one on PATH)")
    parser.add_argument("--points", type=float, default=1.0,
                        help="points per input file, without --config")
    args = parser.parse_args()
    if args.config and not args.submission:
        parser.error("--config needs --submission")
    results = grade_tasks(args) if args.config else grade_document(args)
    text = json.dumps(results, indent=2, ensure_ascii=False) + "\n"
    if args.results:
        with open(args.results, "w", encoding="utf-8") as out:
            out.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
