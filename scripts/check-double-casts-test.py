#!/usr/bin/env python3
"""Tests of scripts/check-double-casts: which casts it finds in a snippet, and its exit status on a small
tree made in a temporary folder."""
import importlib.machinery
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-double-casts")
_loader = importlib.machinery.SourceFileLoader("check_double_casts", CHECKER)
_spec = importlib.util.spec_from_loader("check_double_casts", _loader)
checker = importlib.util.module_from_spec(_spec)
_loader.exec_module(checker)


class FindingsTest(unittest.TestCase):
    def test_casts_of_a_bare_double_are_found(self):
        cases = [
            "int32_t a = static_cast<int32_t>(id->get<double>());",
            "auto b = static_cast<int64_t>(reply[\"n\"].get<double>());",
            "int c = static_cast<int>(v.get<double>());",
            "long d = static_cast< long >( v.get< double >() );",
            "unsigned e = static_cast<unsigned int>(v.get<double>());",
            "size_t f = static_cast<std::size_t>(v.get<double>());",
            "int64_t g = static_cast<int64_t>(std::get<double>(data_));",
            "uint8_t h = static_cast<uint8_t>(obj.at(\"k\").get<double>());",
            # clang-format breaks long casts over lines
            "const int32_t value = id.is_number_integer()\n"
            "    ? static_cast<int32_t>(id.get<int64_t>())\n"
            "    : static_cast<int32_t>(\n          id.get<double>());",
        ]
        for text in cases:
            with self.subTest(text=text):
                self.assertEqual(len(checker.findings_in(text)), 1, text)

    def test_checked_reads_and_other_casts_are_left_alone(self):
        cases = [
            "auto a = core::Numbers::toInt32(id);",
            "float b = static_cast<float>(v.get<double>());",
            "double c = static_cast<double>(v.get<int64_t>());",
            "int d = static_cast<int>(std::lround(v.get<double>()));",
            "int e = static_cast<int>(v.get<double>() > 0 ? f(x) : g(y));",
            "int f = static_cast<int>(v.get<int>());",
            "// int g = static_cast<int>(v.get<double>());",
            "/* static_cast<int>(v.get<double>()) */",
            'const char* h = "static_cast<int>(v.get<double>())";',
            "int i = core::Numbers::clampFromDouble<int>(v.get<double>());",
        ]
        for text in cases:
            with self.subTest(text=text):
                self.assertEqual(checker.findings_in(text), [], text)

    def test_the_line_of_the_cast_is_reported(self):
        text = "// one\n\nint x = 0;\nint y = static_cast<int>(\n    v.get<double>());\n"
        self.assertEqual([line for line, _ in checker.findings_in(text)], [4])


class TreeTest(unittest.TestCase):
    def run_on(self, files):
        root = tempfile.mkdtemp(prefix="double-casts-")
        self.addCleanup(shutil.rmtree, root)
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)

    def test_a_cast_in_app_or_platform_fails_and_is_named(self):
        run = self.run_on({
            "app/a/A.cpp": "int a = core::Numbers::toInt32(v).value_or(0);\n",
            "platform/p/P.h": "\n\ninline int f(const Json& v) { return static_cast<int>(v.get<double>()); }\n",
        })
        self.assertEqual(run.returncode, 1)
        self.assertIn("platform/p/P.h:3:", run.stdout)
        self.assertNotIn("app/a/A.cpp", run.stdout)

    def test_other_folders_and_clean_trees_pass(self):
        run = self.run_on({
            "app/a/A.cpp": "int a = core::Numbers::toInt32(v).value_or(0);\n",
            "testing/t/T.cpp": "int t = static_cast<int>(v.get<double>());\n",
            "app/a/notes.txt": "static_cast<int>(v.get<double>())\n",
        })
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
