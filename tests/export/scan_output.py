#!/usr/bin/env python3
"""Scans an export for text that escaped its context.

Usage: scan_output.py FOLDER... MARKER

Every file below each FOLDER (and every entry of a ZIP archive there) is read with a parser of its
language. MARKER is a word the hostile values carry; it may appear as text (escaped) but never
as markup, code or a name:
  - HTML: no element or attribute named MARKER, no event-handler attribute, no script element
    with inline code that names MARKER;
  - XML: must parse; no element or attribute named MARKER;
  - PHP: `php -l` passes and no code token (T_STRING) is MARKER;
  - JavaScript and CSS: MARKER does not occur outside comments and string literals, and no
    comment is left open;
  - every path (file and archive entry) stays inside FOLDER and does not name MARKER.
Prints one line per fault and exits 1 if there was any.
"""
import html.parser
import hashlib
import io
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

faults = []
php_files = []


def fault(name, text):
    faults.append("%s: %s" % (name, text))


class HtmlScan(html.parser.HTMLParser):
    def __init__(self, name, marker):
        super().__init__(convert_charrefs=True)
        self.name, self.marker = name, marker
        self.in_script = False

    def handle_starttag(self, tag, attrs):
        if tag == self.marker:
            fault(self.name, "element <%s>" % tag)
        for key, _value in attrs:
            if key == self.marker or key.startswith("on"):
                fault(self.name, "attribute %s on <%s>" % (key, tag))
        self.in_script = tag == "script"

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        self.in_script = False

    def handle_endtag(self, tag):
        self.in_script = False

    def handle_data(self, data):
        if self.in_script and self.marker in data:
            fault(self.name, "script code names the marker")


def strip_code(text, name, css):
    """Code without comments and string literals (a small lexer: enough for our files)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                fault(name, "a comment is left open")
                return "".join(out)
            i = end + 2
        elif not css and text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif c in "\"'" or (c == "`" and not css):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


PHP_CHECK = r"""
foreach (array_slice($argv, 2) as $path) {
    try {
        $tokens = token_get_all(file_get_contents($path), TOKEN_PARSE);
    } catch (ParseError $e) {
        echo "$path: does not parse: ", $e->getMessage(), "\n";
        continue;
    }
    foreach ($tokens as $t)
        if (is_array($t) && $t[0] == T_STRING && $t[1] === $argv[1])
            echo "$path: PHP code calls the marker\n";
}
"""


def check_php(files, marker, tmp):
    """`php -l` on each distinct file (remembered by content across runs), then one token
    check of all of them."""
    if not files:
        return
    cache = os.path.join(tmp, "lint-cache")
    os.makedirs(cache, exist_ok=True)
    paths = []
    for name, data in files:
        digest = hashlib.sha1(data).hexdigest()
        path = os.path.join(tmp, digest + ".php")
        with open(path, "wb") as f:
            f.write(data)
        paths.append((name, path))
        remembered = os.path.join(cache, digest)
        if not os.path.exists(remembered):
            lint = subprocess.run(["php", "-l", path], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True, timeout=60)
            with open(remembered, "w") as f:
                f.write("" if lint.returncode == 0 else lint.stdout.strip() or "failed")
        with open(remembered) as f:
            message = f.read()
        if message:
            fault(name, "php -l: " + message)
    result = subprocess.run(["php", "-r", PHP_CHECK, marker] + [p for _n, p in paths],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=120)
    names = {p: n for n, p in paths}
    for line in result.stdout.splitlines():
        path, _, text = line.partition(": ")
        fault(names.get(path, path), text)
    if result.returncode != 0:
        fault("php", "the token check failed: " + result.stdout)


def scan(name, data, marker, tmp):
    base = os.path.basename(name).lower()
    if marker in name:
        fault(name, "a file name carries the marker")
    ext = os.path.splitext(base)[1]
    if ext in (".png", ".jpg", ".gif", ".webp", ".eot", ".ttf", ".woff", ".woff2", ".svg", ".txt",
               ".zip"):
        return
    text = data.decode("utf-8", errors="strict") if ext != ".php" else data.decode("utf-8", "replace")
    if ext in (".html", ".htm"):
        parser = HtmlScan(name, marker)
        parser.feed(text)
        parser.close()
    elif ext == ".xml":
        try:
            root = ElementTree.fromstring(data)
        except ElementTree.ParseError as error:
            fault(name, "XML does not parse: %s" % error)
            return
        for element in root.iter():
            if element.tag == marker or marker in element.attrib:
                fault(name, "XML element or attribute named after the marker")
    elif ext == ".php":
        php_files.append((name, data))
    elif ext in (".js", ".css"):
        if marker in strip_code(text, name, ext == ".css"):
            fault(name, "the marker is code")


def main():
    marker = sys.argv[-1]
    folders = [os.path.realpath(f) for f in sys.argv[1:-1]]
    tmp = os.path.join(os.path.dirname(folders[0]), "scan-tmp")
    os.makedirs(tmp, exist_ok=True)
    for folder in folders:
        count = 0
        for root, _dirs, files in os.walk(folder):
            for f in files:
                path = os.path.join(root, f)
                rel = os.path.relpath(path, os.path.dirname(folder))
                if not os.path.realpath(path).startswith(folder + os.sep):
                    fault(rel, "outside the output folder")
                with open(path, "rb") as fh:
                    data = fh.read()
                scan(rel, data, marker, tmp)
                count += 1
                if f.endswith(".zip"):
                    with zipfile.ZipFile(io.BytesIO(data)) as archive:
                        for entry in archive.namelist():
                            clean = os.path.normpath(entry)
                            if entry.startswith("/") or clean.startswith(".."):
                                fault(rel + "!" + entry, "entry outside the archive")
                            if not entry.endswith("/"):
                                scan(rel + "!" + entry, archive.read(entry), marker, tmp)
                                count += 1
        if count == 0:
            fault(folder, "nothing was exported")
    check_php(php_files, marker, tmp)
    for line in faults:
        print(line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
