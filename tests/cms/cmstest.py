"""Shared pieces of the content-management package tests: the program's command line, test
pictures, ZIP listings and a small check counter that fails the run at the end."""
import os
import shutil
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.abspath(os.path.join(HERE, "..", ".."))
TEMPLATES = os.path.join(SOURCE_DIR, "resources", "templates")
PICTURES = os.path.join(SOURCE_DIR, "tests", "data", "pictures")


class Checks:
    """Counts checks; a failed one is reported at once and fails the run at the end."""

    def __init__(self):
        self.failed = 0
        self.passed = 0

    def check(self, condition, message, detail=None):
        if condition:
            self.passed += 1
        else:
            self.failed += 1
            print("FAIL: %s" % message)
            if detail:
                print("      %s" % str(detail).replace("\n", "\n      "))
        return condition

    def finish(self):
        print("%d checks passed, %d failed" % (self.passed, self.failed))
        sys.exit(1 if self.failed else 0)


def program():
    path = os.environ.get("LUMARAIL_PROGRAM", "")
    if not path or not os.access(path, os.X_OK):
        sys.exit("LUMARAIL_PROGRAM does not name the lumarail program: %r" % path)
    return path


def run(args, **kwargs):
    """Runs a command; a failure stops the test with its output."""
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            timeout=kwargs.pop("timeout", 120), **kwargs)
    if result.returncode != 0:
        sys.exit("command failed (%d): %s\n%s%s" % (result.returncode, " ".join(args),
                                                   result.stdout, result.stderr))
    return result.stdout


def pictures(folder, names):
    """Copies the fixture pictures under the given names (the suffix picks the format)."""
    os.makedirs(folder, exist_ok=True)
    for name in names:
        source = "alpha.png" if name.lower().endswith(".png") else "wide.jpg"
        shutil.copy(os.path.join(PICTURES, source), os.path.join(folder, name))
    return folder


def export(work, name, picture_names, package_type, settings=(), out=None):
    """Makes a project from pictures and exports it; returns the produced package's path."""
    pics = pictures(os.path.join(work, name + "-pictures"), picture_names)
    project = os.path.join(work, name + ".lumrp")
    args = [program(), "new", project, pics]
    for setting in settings:
        args += ["--set", setting]
    run(args)
    out = out or os.path.join(work, name + "-out")
    produced = run([program(), "export", project, "--type", package_type, "--out", out]).strip()
    if not os.path.isfile(produced):
        sys.exit("the export printed %r, which is no file" % produced)
    return produced


def zip_names(path):
    with zipfile.ZipFile(path) as archive:
        return archive.namelist()


def php():
    path = shutil.which("php")
    if not path:
        sys.exit("php is missing: install the test packages (scripts/install-deps.sh --tests)")
    return path


def php_lint(path):
    """Returns None when PHP accepts the file, else its message."""
    result = subprocess.run([php(), "-l", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, timeout=60)
    return None if result.returncode == 0 else result.stdout.strip()
