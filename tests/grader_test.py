#!/usr/bin/env python3
"""The grader recipes: relalg-check's JSON document through tools/grader/grade.py into
Gradescope's and PrairieLearn's results files; the whole recipe of each platform run as written
in a temporary folder laid out as the platform lays out its own, with five kinds of submission
(right, wrong, a slip, empty, binary) and the tricks a submission may try; and every machine
format when the model answer cannot be used.

    python3 tests/grader_test.py RELALG RELALG_CHECK
"""
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GRADER = os.path.join(ROOT, "tools", "grader")
GRADE = os.path.join(GRADER, "grade.py")
TABLES = ("\nStudent(id int, name char(20), city char(12))\n"
          "1,'Kiss Anna','Szeged'\n2,'Nagy Bence','Budapest'\n3,'Toth Csilla','Szeged'\n")
SUBMISSIONS = {
    "anna.relalg": "project(select(Student, EQ(city,'Szeged')), name)",   # right
    "bela.relalg": "project(select(Student, EQ(city, 'Szeged')), name)",  # the space: no rows
    "cili.relalg": "project(Student, name)",                              # one row too many
    "dani.relalg": "project(select(Studnet, EQ(city,'Szeged')), name)",   # fails
}


class GraderRecipe(unittest.TestCase):
    relalg = check = None

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        folder = os.path.join(self.dir.name, "submissions")
        os.mkdir(folder)
        for name, query in SUBMISSIONS.items():
            with open(os.path.join(folder, name), "w") as out:
                out.write(query + "\n" + TABLES)
        self.files = sorted(os.path.join(folder, name) for name in SUBMISSIONS)
        model = os.path.join(self.dir.name, "model.txt")
        with open(model, "w") as out:
            out.write(SUBMISSIONS["anna.relalg"] + "\n" + TABLES)
        self.report = os.path.join(self.dir.name, "model-report.txt")
        subprocess.run([self.relalg, model, self.report], check=True, capture_output=True)

    def tearDown(self):
        self.dir.cleanup()

    def grade(self, grader, *check_args):
        check = subprocess.run([self.check, "--format=json", *check_args, *self.files],
                               capture_output=True, text=True)
        self.assertEqual(check.stderr, "")
        graded = subprocess.run([sys.executable, GRADE, grader], input=check.stdout,
                                capture_output=True, text=True, check=True)
        return json.loads(graded.stdout)

    def test_gradescope(self):
        results = self.grade("gradescope", "--expect", self.report)
        self.assertEqual(results["score"], 1.0)
        self.assertEqual(results["max_score"], 4.0)
        by_name = {os.path.basename(t["name"]): t for t in results["tests"]}
        self.assertEqual(by_name["anna.relalg"]["status"], "passed")
        self.assertEqual(by_name["bela.relalg"]["status"], "failed")
        self.assertIn("the space after the comma is part of the literal", by_name["bela.relalg"]["output"])
        self.assertIn("missing 'Kiss Anna'", by_name["bela.relalg"]["output"])
        self.assertIn("surplus 'Nagy Bence'", by_name["cili.relalg"]["output"])
        self.assertIn("no result to compare", by_name["dani.relalg"]["output"])
        self.assertIn("write Student", by_name["dani.relalg"]["output"])

    def test_prairielearn(self):
        results = self.grade("prairielearn", "--expect", self.report)
        self.assertTrue(results["gradable"])
        self.assertEqual(results["score"], 0.25)
        self.assertEqual([t["points"] for t in results["tests"]], [1.0, 0.0, 0.0, 0.0])
        self.assertEqual(results["message"], "1 of 4 queries pass")

    def test_model_input_grades_as_its_report_does(self):
        model = os.path.join(self.dir.name, "model.txt")
        for grader in ("gradescope", "prairielearn"):
            self.assertEqual(self.grade(grader, "--model", model),
                             self.grade(grader, "--expect", self.report))

    def test_without_a_model_answer_a_query_passes_when_it_runs(self):
        results = self.grade("gradescope")
        self.assertEqual([t["status"] for t in results["tests"]],
                         ["passed", "passed", "passed", "failed"])


with open(os.path.join(ROOT, "examples", "school.txt"), "rb") as school:
    TASK2_RIGHT = school.read()
SCHOOL_TABLES = TASK2_RIGHT.decode().split("\n", 1)[1]
TASK1 = {  # the five kinds of submission for task 1 of the sample configuration
    "right": b"project(select(Student, EQ(city,'Szeged')), name)\n",
    "wrong": b"project(select(Student, EQ(city,'Pecs')), name)\n",
    "slip": b"project(select(Student, EQ(city, 'Szeged')), name)\n",  # the space: no rows
    "empty": b"",
    "binary": b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10" + bytes(range(256)),
}


def task1_file(kind):
    text = TASK1[kind]
    return text + SCHOOL_TABLES.encode() if kind in ("right", "wrong", "slip") else text


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data.encode() if isinstance(data, str) else data)


class PlatformRecipes(unittest.TestCase):
    """tools/grader/gradescope and tools/grader/prairielearn, run as docs/grading.md says, in a
    temporary folder standing in for /autograder or /grade."""
    relalg = check = None

    def new_root(self):
        """A fresh folder standing in for the platform's root, for one run of a recipe."""
        self.root = tempfile.mkdtemp(prefix="relalg-grader-")
        self.addCleanup(shutil.rmtree, self.root)
        return self.root

    def report_of(self, input_text):
        """The report relalg writes for `input_text`."""
        with tempfile.TemporaryDirectory() as scratch:
            write(os.path.join(scratch, "in.txt"), input_text)
            subprocess.run([self.relalg, "in.txt", "out.txt"], cwd=scratch, capture_output=True)
            with open(os.path.join(scratch, "out.txt"), "rb") as report:
                return report.read()

    # Gradescope: the zip's files in source/, setup.sh run once, then run_autograder (which the
    # platform copies to /autograder/run_autograder) for the submission in submission/.
    def gradescope(self, submission, config=None, models=None):
        self.new_root()
        source = os.path.join(self.root, "source")
        shutil.copytree(os.path.join(GRADER, "gradescope"), source)
        shutil.copy(GRADE, source)
        shutil.copy(self.check, os.path.join(source, "relalg-check"))
        os.chmod(os.path.join(source, "relalg-check"), 0o644)  # as an archive may leave it
        self.configure(source, config, models)
        env = dict(os.environ, AUTOGRADER_ROOT=self.root)
        subprocess.run(["bash", os.path.join(source, "setup.sh")], env=env, check=True,
                       capture_output=True)
        shutil.copy(os.path.join(source, "run_autograder"), self.root)
        self.lay_out(os.path.join(self.root, "submission"), submission)
        subprocess.run([os.path.join(self.root, "run_autograder")], env=env, capture_output=True)
        with open(os.path.join(self.root, "results", "results.json"), encoding="utf-8") as file:
            return json.load(file)

    # PrairieLearn: serverFilesCourse/relalg/ (grade.sh, grade.py, relalg-check), the question's
    # tests/ in tests/, the student's files in student/, results in results/.
    def prairielearn(self, submission, config=None, models=None):
        self.new_root()
        course = os.path.join(self.root, "serverFilesCourse", "relalg")
        os.makedirs(course)
        for name in ("grade.sh",):
            shutil.copy(os.path.join(GRADER, "prairielearn", name), course)
        shutil.copy(GRADE, course)
        shutil.copy(self.check, os.path.join(course, "relalg-check"))
        tests = os.path.join(self.root, "tests")
        shutil.copytree(os.path.join(GRADER, "prairielearn", "tests"), tests)
        self.configure(tests, config, models)
        self.lay_out(os.path.join(self.root, "student"), submission)
        env = dict(os.environ, PL_GRADE_ROOT=self.root)
        subprocess.run([os.path.join(course, "grade.sh")], env=env, capture_output=True)
        with open(os.path.join(self.root, "results", "results.json"), encoding="utf-8") as file:
            return json.load(file)

    @staticmethod
    def configure(folder, config, models):
        for name, data in (models or {}).items():
            if isinstance(data, str) and data == "<folder>":
                os.makedirs(os.path.join(folder, name), exist_ok=True)
            else:
                write(os.path.join(folder, name), data)
        if config is not None:
            write(os.path.join(folder, "config.json"), json.dumps(config))

    def lay_out(self, folder, submission):
        os.makedirs(folder, exist_ok=True)
        for name, data in submission.items():
            if isinstance(data, tuple):  # ("link", target in the platform's root)
                os.symlink(os.path.join(self.root, data[1]), os.path.join(folder, name))
            else:
                write(os.path.join(folder, name), data)

    def test_gradescope_five_submissions(self):
        # Task 1 of the kind, task 2 right: each kind costs task 1 (1 point) alone.
        expected = {"right": 3.0, "wrong": 2.0, "slip": 2.0, "empty": 2.0, "binary": 2.0}
        for kind, score in expected.items():
            with self.subTest(kind):
                results = self.gradescope({"task1.txt": task1_file(kind),
                                           "task2.relalg": TASK2_RIGHT})
                self.assertEqual((results["score"], results["max_score"]), (score, 3.0))
                task1 = results["tests"][0]
                self.assertEqual(task1["name"], "1. The names of the students of Szeged")
                self.assertEqual(task1["status"], "passed" if kind == "right" else "failed")
                self.assertTrue(task1["output"].startswith("task1.txt"))  # not a full path
                self.assertNotIn(self.root, json.dumps(results))
                self.assertEqual(results["tests"][-1]["status"], "passed")
                visible = "\n".join(t["output"] for t in results["tests"]
                                    if t["visibility"] == "visible")
                self.assertNotIn("missing 'Kiss Anna'", visible)  # the expected rows are hidden
                if kind in ("wrong", "slip"):
                    rows = results["tests"][1]
                    self.assertEqual((rows["visibility"], rows["max_score"]), ("hidden", 0.0))
                    self.assertIn("missing 'Kiss Anna'", rows["output"])
                if kind == "wrong":
                    self.assertIn("surplus 'Szabo Dani'", task1["output"])
                if kind == "slip":
                    self.assertIn("the space after the comma is part of the literal",
                                  task1["output"])
                if kind in ("empty", "binary"):
                    self.assertIn("is empty" if kind == "empty" else "is not a text file",
                                  task1["output"])

    def test_prairielearn_five_submissions(self):
        expected = {"right": 1.0, "wrong": 2 / 3, "slip": 2 / 3, "empty": None, "binary": None}
        for kind, score in expected.items():
            with self.subTest(kind):
                results = self.prairielearn({"task1.relalg": task1_file(kind),
                                             "task2.relalg": TASK2_RIGHT})
                if score is None:  # not gradable: the attempt does not count
                    self.assertFalse(results["gradable"])
                    self.assertIn("task1.relalg " + ("is empty" if kind == "empty"
                                                     else "is not a text file"),
                                  results["message"])
                else:
                    self.assertTrue(results["gradable"])
                    self.assertAlmostEqual(results["score"], score)
                    self.assertEqual([t["max_points"] for t in results["tests"]], [1.0, 2.0])
                    self.assertTrue(results["tests"][0]["message"].startswith("task1.relalg: "))
                    self.assertNotIn("missing 'Kiss Anna'", json.dumps(results))

    def test_expected_rows_shown_when_the_teacher_says_so(self):
        with open(os.path.join(GRADER, "gradescope", "config.json"), encoding="utf-8") as file:
            config = json.load(file)
        config["expected_rows"] = "after_published"
        results = self.gradescope({"task1.txt": task1_file("wrong")}, config)
        self.assertEqual(results["tests"][1]["visibility"], "after_published")
        config["expected_rows"] = "visible"
        results = self.prairielearn({"task1.relalg": task1_file("wrong")}, config)
        self.assertIn("missing 'Kiss Anna'", results["tests"][0]["output"])

    def test_score_is_per_task_not_per_file(self):
        # Three copies of the right file, a scratch file: task 1 once, task 2 missing.
        results = self.gradescope({"task1.txt": task1_file("right"),
                                   "task1.relalg": task1_file("right"),
                                   "copy/task1.txt": task1_file("right"),
                                   "scratch.txt": task1_file("wrong")})
        self.assertEqual((results["score"], results["max_score"]), (1.0, 3.0))
        self.assertIn("task1.txt also answers this task and is not graded; only task1.relalg is",
                      results["tests"][0]["output"])
        self.assertIn("scratch.txt is not a file any task asks for: not graded", results["output"])
        self.assertIn("no file: submit it as task2.relalg or task2.txt",
                      results["tests"][-1]["output"])

    def test_no_file_at_all(self):
        for grader in (self.gradescope, self.prairielearn):
            with self.subTest(grader.__name__):
                results = grader({})
                self.assertEqual(results["score"], 0.0)
                message = results["output" if grader == self.gradescope else "message"]
                self.assertIn("No file was submitted: this assignment expects task1.", message)

    # The tricks: a file named as an option, a link to the model answer, a folder link.
    def test_file_names_are_never_options(self):
        config = {"tasks": [{"files": ["a.txt"], "model": "model.txt"}]}
        models = {"model.txt": task1_file("right")}
        # A wrong a.txt beside an empty "--model=a.txt": a.txt must not be compared with itself.
        results = self.gradescope({"a.txt": task1_file("wrong"), "--model=a.txt": ""},
                                  config, models)
        self.assertEqual(results["score"], 0.0)
        self.assertIn("--model=a.txt is not a file any task asks for", results["output"])
        # A task whose file is named "--tree.txt" is graded like any other.
        config = {"tasks": [{"files": ["--tree.txt"], "model": "model.txt"}]}
        results = self.gradescope({"--tree.txt": task1_file("right")}, config, models)
        self.assertEqual(results["score"], 1.0)
        self.assertTrue(results["tests"][0]["output"].startswith("--tree.txt: result matches"))

    def test_links_are_refused(self):
        config = {"tasks": [{"files": ["a.txt"], "model": "model.txt"}]}
        models = {"model.txt": task1_file("right")}
        results = self.gradescope({"a.txt": ("link", "source/model.txt"),
                                   "sub": ("link", "source")},
                                  config, models)
        self.assertEqual(results["score"], 0.0)
        self.assertIn("a.txt is a symbolic link: not graded", results["output"])
        self.assertIn("sub is a symbolic link: not graded", results["output"])

    def test_a_model_answer_that_cannot_be_used(self):
        failed_query = "project(Studnet, name)\n" + SCHOOL_TABLES
        cases = {  # task's model answer -> what the message names
            "folder": ({"model": "models"}, {"models": "<folder>"}, "cannot read"),
            "absent": ({"model": "absent.txt"}, {}, "cannot read"),
            "failing": ({"model": "bad.txt"}, {"bad.txt": failed_query}, "holds no result"),
            "report of a failed run": ({"expect": "bad-report.txt"},
                                       {"bad-report.txt": self.report_of(failed_query)},
                                       "bad-report.txt"),
        }
        for name, (model, models, reason) in cases.items():
            for grader in (self.gradescope, self.prairielearn):
                with self.subTest(name, grader=grader.__name__):
                    config = {"tasks": [{"files": ["task1.txt", "task1.relalg"], **model}]}
                    results = grader({"task1.txt": task1_file("right"),
                                      "task1.relalg": task1_file("right")}, config, models)
                    self.assertEqual(results["score"], 0.0)
                    message = results["output" if grader == self.gradescope else "message"]
                    self.assertIn("The autograder could not grade this submission", message)
                    self.assertIn(reason, message)
                    if grader == self.prairielearn:
                        self.assertFalse(results["gradable"])


class UnusableModelDocuments(unittest.TestCase):
    """Every machine format writes its one document when the model answer cannot be used or the
    command line is wrong: status 4 and the reason inside; the text output is as before."""
    check = None

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        write(os.path.join(self.dir.name, "a.txt"), task1_file("right"))
        os.mkdir(os.path.join(self.dir.name, "models"))

    def tearDown(self):
        self.dir.cleanup()

    def run_check(self, *args):
        return subprocess.run([self.check, *args], cwd=self.dir.name, capture_output=True,
                              text=True)

    def test_every_format(self):
        for model in (["--model", "models"], ["--expect", "absent.txt"]):
            text = self.run_check(*model, "a.txt")
            self.assertEqual((text.returncode, text.stdout), (4, ""))
            reason = text.stderr.removeprefix("relalg-check: ").rstrip("\n")
            for form in ("json", "sarif", "junit", "csv"):
                with self.subTest(form, model=model):
                    run = self.run_check("--format=" + form, *model, "--", "a.txt")
                    self.assertEqual((run.returncode, run.stderr), (4, text.stderr))
                    if form == "json":
                        document = json.loads(run.stdout)
                        self.assertEqual((document["status"], document["inputs"]), (4, []))
                        self.assertEqual(document["error"], {"message": reason, "file": model[1]})
                    elif form == "sarif":
                        invocation = json.loads(run.stdout)["runs"][0]["invocations"][0]
                        self.assertEqual(invocation["exitCode"], 4)
                        note = invocation["toolExecutionNotifications"][0]
                        self.assertEqual(note["message"]["text"], reason)
                    elif form == "junit":
                        error = ElementTree.fromstring(run.stdout).find("testsuite/testcase/error")
                        self.assertEqual(error.get("message"), reason)
                        self.assertEqual(error.get("type"), "unusable-model")
                    else:
                        rows = list(csv.reader(io.StringIO(run.stdout)))
                        self.assertEqual(rows[0][-1], "reason")
                        self.assertEqual(rows[1], [model[1], "unusable-model", "", "", "", "", "",
                                                   reason])

    def test_usage_problem_in_the_format_asked_for(self):
        run = self.run_check("--format=json", "--bogus", "a.txt")
        self.assertEqual(run.returncode, 4)
        self.assertEqual(json.loads(run.stdout)["error"]["message"],
                         "unknown option --bogus (try --help)")
        text = self.run_check("--bogus", "a.txt")
        self.assertEqual((text.returncode, text.stdout), (4, ""))

    def test_options_end_at_the_double_dash(self):
        write(os.path.join(self.dir.name, "--model=a.txt"), "")
        write(os.path.join(self.dir.name, "--tree"), task1_file("wrong"))
        run = self.run_check("--format=json", "--model", "a.txt", "--", "--model=a.txt", "--tree")
        document = json.loads(run.stdout)
        self.assertEqual([i["file"] for i in document["inputs"]], ["--model=a.txt", "--tree"])
        self.assertEqual([i["comparison"]["outcome"] for i in document["inputs"]],
                         ["fails", "differs"])
        self.assertNotIn("tree", document["inputs"][1])


class JunitSchemas(unittest.TestCase):
    """Both JUnit layouts against the schemas in schemas/, checked with xmllint (Debian's
    libxml2-utils): junit against Jenkins' schema, junit-ant against Ant's and Jenkins'."""
    check = None
    SCHEMAS = {"junit": ["junit-jenkins.xsd"], "junit-ant": ["junit-ant.xsd", "junit-jenkins.xsd"]}

    def setUp(self):
        if shutil.which("xmllint") is None:
            self.fail("xmllint is needed: apt-get install libxml2-utils")
        self.dir = tempfile.TemporaryDirectory()
        folder = self.dir.name
        write(os.path.join(folder, "model.txt"), task1_file("right"))
        for kind in ("right", "wrong", "slip"):
            write(os.path.join(folder, kind + ".txt"), task1_file(kind))
        write(os.path.join(folder, "fails.txt"), b"project(Studnet, name)\n" + SCHOOL_TABLES.encode())
        write(os.path.join(folder, "bytes \xff <&>.txt"), b"Stud\xffent\n" + SCHOOL_TABLES.encode())
        os.mkdir(os.path.join(folder, "models"))

    def tearDown(self):
        self.dir.cleanup()

    def document(self, *args):
        run = subprocess.run([self.check, *args], cwd=self.dir.name, capture_output=True)
        self.assertIn(run.returncode, (0, 1, 2, 3, 4))
        return run.stdout

    def invalid(self, document, schema):
        """xmllint's complaint about `document` against `schema`, or None when it is valid."""
        path = os.path.join(self.dir.name, "document.xml")
        write(path, document)
        run = subprocess.run(["xmllint", "--noout", "--schema",
                              os.path.join(ROOT, "schemas", schema), path],
                             capture_output=True, text=True)
        return None if run.returncode == 0 else run.stderr

    def test_every_run_validates(self):
        files = ["right.txt", "wrong.txt", "slip.txt", "fails.txt", "bytes \xff <&>.txt",
                 "absent.txt"]
        runs = [["--", *files], ["--model", "model.txt", "--", *files],
                ["--model", "models", "--", "right.txt"], ["--bogus", "right.txt"]]
        for form, schemas in self.SCHEMAS.items():
            for args in runs:
                document = self.document("--format=" + form, *args)
                root = ElementTree.fromstring(document)
                suite = root.find("testsuite")
                self.assertRegex(suite.get("timestamp"), r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")
                self.assertTrue(suite.get("hostname"))
                self.assertRegex(suite.get("time"), r"^\d+\.\d{3}$")
                self.assertTrue(all(case.get("time") for case in suite.iter("testcase")))
                properties = {p.get("name"): p.get("value") for p in suite.iter("property")}
                self.assertIn("relalg-check.version", properties)
                if "--model" in args:
                    self.assertEqual(properties["model"], args[1])
                for schema in schemas:
                    with self.subTest(form, schema=schema, args=args):
                        self.assertIsNone(self.invalid(document, schema))

    def test_layouts_differ_where_the_schemas_do(self):
        jenkins = self.document("--format=junit", "--", "slip.txt")
        ant = self.document("--format=junit-ant", "--", "slip.txt")
        # Jenkins' layout keeps each input's findings in its test case, which Ant's schema refuses.
        self.assertIn("<system-out>slip.txt:1:", jenkins.decode())
        self.assertIsNotNone(self.invalid(jenkins, "junit-ant.xsd"))
        self.assertIn("    <system-out>slip.txt:1:", ant.decode())
        # The schemas are not vacuous: without its timestamp the suite fails Ant's schema.
        self.assertIsNotNone(self.invalid(re.sub(rb' timestamp="[^"]*"', b"", ant),
                                          "junit-ant.xsd"))
        self.assertIsNotNone(self.invalid(ant.replace(b"<testcase ", b"<testcas ", 1)
                                          .replace(b"</testcase>", b"</testcas>", 1),
                                          "junit-jenkins.xsd"))


if __name__ == "__main__":
    GraderRecipe.relalg, GraderRecipe.check = sys.argv[1], sys.argv[2]
    PlatformRecipes.relalg = sys.argv[1]
    PlatformRecipes.check = UnusableModelDocuments.check = JunitSchemas.check = sys.argv[2]
    unittest.main(argv=sys.argv[:1])
