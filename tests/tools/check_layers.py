#!/usr/bin/env python3
"""Checks the layering of src/: which of our headers each layer includes, and which libraries
each layer links (as recorded by CMake in BUILD/layers/<layer>.links)."""
import pathlib
import re
import sys

# Layer -> the layers whose headers it may include (itself included).
ALLOWED = {
    "core": {"core"},
    "net": {"net", "core"},
    "targets": {"targets", "core", "net"},
    "export": {"export", "core"},
    "htmleditor": {"htmleditor", "core", "export"},
    "ui": {"ui", "core", "net", "targets", "export", "htmleditor"},
    "app": {"app", "core", "net", "targets", "export", "htmleditor", "ui"},
}
BELOW_UI = ("core", "net", "targets", "export")
WIDGET_MODULES = re.compile(r"Qt5?::(Widgets|WebKitWidgets)|Qt5(Widgets|WebKitWidgets)")
WIDGET_INCLUDES = re.compile(r'#\s*include\s*<(QtWidgets/|QtWebKitWidgets/|QWidget>|QApplication>|QMessageBox>|QDialog>|QMainWindow>)')
INCLUDE = re.compile(r'#\s*include\s*"([a-z]+)/')
# Desktop-bound Gui classes: a widget-free layer must run in the command line and in workers,
# where pixmaps and icons cannot exist and nothing may open a browser.
DESKTOP_CLASSES = re.compile(r'\b(QPixmap|QIcon|QDesktopServices)\b')
# The list model keeps the placeholder picture for rows without a thumbnail.
DESKTOP_ALLOWED = {("core/imagelistmodel.h", "QPixmap"), ("core/imagelistmodel.cpp", "QPixmap")}


def faults_in(src, links):
    faults = []
    for layer, allowed in ALLOWED.items():
        folder = src / layer
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                m = INCLUDE.search(line)
                if m and m.group(1) in ALLOWED and m.group(1) not in allowed:
                    faults.append(f"{path}:{number}: {layer} includes {m.group(1)}/")
                if layer in BELOW_UI and WIDGET_INCLUDES.search(line):
                    faults.append(f"{path}:{number}: {layer} includes a widget header")
                if layer in BELOW_UI:
                    relative = path.relative_to(src).as_posix()
                    for name in DESKTOP_CLASSES.findall(line):
                        if (relative, name) not in DESKTOP_ALLOWED:
                            faults.append(f"{path}:{number}: {layer} uses {name}")
    for layer in BELOW_UI:
        record = links / f"{layer}.links"
        if not record.exists():
            if (src / layer).is_dir() and any((src / layer).glob("*.cpp")):
                faults.append(f"{record}: no link record for {layer}")
            continue
        for lib in record.read_text().split():
            if WIDGET_MODULES.search(lib):
                faults.append(f"lumarail_{layer} links {lib}")
            m = re.match(r"lumarail_(\w+)$", lib)
            if m and m.group(1) in ALLOWED and m.group(1) not in ALLOWED[layer]:
                faults.append(f"lumarail_{layer} links lumarail_{m.group(1)}")
    return faults


def self_test():
    """The check must see planted faults: an engine file reaching the targets, and a widget-free
    layer using an icon."""
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp) / "src"
        links = pathlib.Path(tmp) / "layers"
        (src / "export").mkdir(parents=True)
        (src / "core").mkdir()
        links.mkdir()
        (src / "export" / "planted.cpp").write_text('#include "targets/localfilemanager.h"\n')
        (src / "core" / "planted.cpp").write_text("QIcon icon;\n")
        (src / "core" / "imagelistmodel.cpp").write_text("QPixmap placeholder;\n")
        (links / "export.links").write_text("lumarail_core lumarail_targets\n")
        (links / "core.links").write_text("Qt5::Gui\n")
        found = faults_in(src, links)
    expected = ["export includes targets/", "core uses QIcon", "lumarail_export links lumarail_targets"]
    missing = [e for e in expected if not any(e in f for f in found)]
    if missing or len(found) != len(expected):
        print("layering self-test: expected", expected, "found", found)
        return 1
    print("layering self-test: planted faults found")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    faults = faults_in(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering fault(s)")
        return 1
    print("layering: no faults")
    return 0


if __name__ == "__main__":
    sys.exit(main())
