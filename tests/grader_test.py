#!/usr/bin/env python3
"""The grader recipe on a folder of submissions: relalg-check's JSON document through
tools/grader/grade.py into Gradescope's and PrairieLearn's results files.

    python3 tests/grader_test.py RELALG RELALG_CHECK
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GRADE = os.path.join(ROOT, "tools", "grader", "grade.py")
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
        self.assertIn("did you mean 'Student'?", by_name["dani.relalg"]["output"])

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


if __name__ == "__main__":
    GraderRecipe.relalg, GraderRecipe.check = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
