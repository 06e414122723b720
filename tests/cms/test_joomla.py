#!/usr/bin/env python3
"""Joomla module packages as the command line exports them, for both manifest generations.

For each export: the manifest is well-formed, names the module after its main file and lists
exactly the files and folders of the package; the package installs by the host's rules (a
listed item that is missing, or listed twice, stops the install); the installed PHP passes
`php -l`; and the module, run under a stand-in host, adds its style sheet and prints markup
whose addresses all lead to installed files."""
import html.parser
import json
import os
import shutil
import subprocess
import tempfile
import urllib.parse
import xml.etree.ElementTree as ElementTree
import zipfile

import cmstest

checks = cmstest.Checks()

VARIANTS = [
    # (label, JoomlaType, suffix, extra settings)
    ("1.5 defaults", "1.5", "1", []),
    ("2.5 defaults", "2.5", "1", []),
    ("2.5 suffix 7, no tooltips, thumbnails, scripts, sound", "2.5", "7",
     ["GallerySuffix=7", "ShowTooltips=false", "Thumbnails=true", "enableTouch=true",
      "ieSupport=true", "SoundEnable=true"]),
    ("1.5 no tooltips, no thumbnails", "1.5", "1", ["ShowTooltips=false", "Thumbnails=false"]),
]
PICTURES = ["sea.jpg", "sky.jpg", "dune.png"]


class Addresses(html.parser.HTMLParser):
    """Collects the src and href values of a piece of markup."""

    def __init__(self):
        super().__init__()
        self.values = []

    def handle_starttag(self, tag, attrs):
        self.values += [v for k, v in attrs if k in ("src", "href") and v is not None]


def local_path(site, url):
    """The installed file an address of the stand-in site leads to, or None."""
    if not url.startswith("/site/"):
        return None
    return os.path.join(site, urllib.parse.unquote(url[len("/site/"):]))


def install(archive, root, manifest, site, label):
    """Installs the package the way the host does; returns the module's folder or None."""
    files = manifest.find("files")
    module = None
    items = []
    for element in files:
        items.append((element.tag, element.text.strip()))
        if element.tag == "filename" and element.get("module"):
            module = element.get("module")
    if not checks.check(module, "%s: the manifest names the module's main file" % label):
        return None
    target = os.path.join(site, "modules", module)
    os.makedirs(target)
    names = archive.namelist()
    for tag, item in items:
        source = root + item
        if tag == "filename":
            if not checks.check(source in names, "%s: listed file %s is in the package" % (label, item)):
                return None
            destination = os.path.join(target, item)
            if not checks.check(not os.path.exists(destination), "%s: %s is listed once" % (label, item)):
                return None
            os.makedirs(os.path.dirname(destination), exist_ok=True)
            with open(destination, "wb") as out:
                out.write(archive.read(source))
        else:
            below = [n for n in names if n.startswith(source + "/")]
            if not checks.check(below, "%s: listed folder %s is in the package" % (label, item)):
                return None
            if not checks.check(not os.path.exists(os.path.join(target, item)),
                                "%s: folder %s is listed once" % (label, item)):
                return None
            os.makedirs(os.path.join(target, item))
            for name in below:
                destination = os.path.join(target, name[len(root):])
                if name.endswith("/"):
                    os.makedirs(destination, exist_ok=True)
                else:
                    os.makedirs(os.path.dirname(destination), exist_ok=True)
                    with open(destination, "wb") as out:
                        out.write(archive.read(name))
    return target


def check_variant(work, label, joomla_type, suffix, settings):
    package = cmstest.export(work, "s" + str(len(os.listdir(work))), PICTURES, "joomla",
                             ["JoomlaType=" + joomla_type, "GalleryName=Dunes & <Sea>"] + settings)
    checks.check(os.path.basename(package) == "mod_lumarail%s.zip" % suffix,
                 "%s: package name" % label, package)
    root = "mod_lumarail/"
    name = "mod_pemberlin" + suffix
    with zipfile.ZipFile(package) as archive:
        names = archive.namelist()
        checks.check(all(n.startswith(root) for n in names), "%s: one top folder" % label, names)
        try:
            manifest = ElementTree.fromstring(archive.read(root + name + ".xml"))
        except (KeyError, ElementTree.ParseError) as error:
            checks.check(False, "%s: manifest %s.xml is well-formed" % (label, name), error)
            return
        expected_root = ("install", "1.5.0") if joomla_type == "1.5" else ("extension", "2.5")
        checks.check((manifest.tag, manifest.get("version")) == expected_root,
                     "%s: manifest format" % label, (manifest.tag, manifest.get("version")))
        checks.check(manifest.get("type") == "module", "%s: manifest type" % label)
        checks.check(manifest.findtext("name") == name, "%s: module name" % label,
                     manifest.findtext("name"))

        files = manifest.find("files")
        listed_files = sorted(e.text.strip() for e in files if e.tag == "filename")
        listed_folders = sorted(e.text.strip() for e in files if e.tag == "folder")
        checks.check([e.tag for e in files if e.tag not in ("filename", "folder")] == [],
                     "%s: the file list holds only files and folders" % label)
        main = [e for e in files if e.get("module")]
        checks.check(len(main) == 1 and main[0].get("module") == name
                     and main[0].text.strip() == name + ".php",
                     "%s: the main file is named after the module" % label)
        checks.check(listed_files == sorted([name + ".php", "index.html", "iframe-index.html"]),
                     "%s: listed files" % label, listed_files)
        checks.check(listed_folders == sorted(["tmpl"] + ["index_files/lumr_%s%s" % (f, suffix) for f in
                                                          ("engine", "images", "thumb", "tooltips")]),
                     "%s: listed folders" % label, listed_folders)
        # Exactly: everything in the package is the manifest or lies in a listed item.
        for entry in names:
            relative = entry[len(root):].rstrip("/")
            covered = (relative in ("", name + ".xml") or relative in listed_files
                       or any(relative == f or relative.startswith(f + "/") or f.startswith(relative + "/")
                              for f in listed_folders))
            checks.check(covered, "%s: package entry %s is listed" % (label, entry))

        site = os.path.join(work, "site-" + str(len(os.listdir(work))))
        target = install(archive, root, manifest, site, label)
        if not target:
            return

    for php_file in (os.path.join(target, name + ".php"), os.path.join(target, "tmpl", "default.php")):
        message = cmstest.php_lint(php_file)
        checks.check(message is None, "%s: php -l %s" % (label, os.path.relpath(php_file, site)), message)
    with open(os.path.join(target, "tmpl", "index.html"), encoding="utf-8") as blank:
        checks.check("<body></body>" in blank.read(), "%s: tmpl/index.html is a blank page" % label)

    host = subprocess.run([cmstest.php(), os.path.join(cmstest.HERE, "joomla_host.php"), site, name],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
    if not checks.check(host.returncode == 0, "%s: the module runs in the host" % label,
                        host.stdout + host.stderr):
        return
    page = json.loads(host.stdout)
    checks.check(page["problems"] == [], "%s: no PHP warnings" % label, page["problems"])
    engine = "/site/modules/%s/index_files/lumr_engine%s/" % (name, suffix)
    checks.check(page["styleSheets"] == [engine + "style.css"], "%s: style sheet added" % label,
                 page["styleSheets"])
    checks.check(any("[if IE]" in t and engine + "ie.css" in t for t in page["customTags"]),
                 "%s: old-browser style sheet added" % label, page["customTags"])
    # The scripts are added exactly when the export wrote them.
    engine_dir = os.path.join(target, "index_files", "lumr_engine" + suffix)
    touch = os.path.isfile(os.path.join(engine_dir, "gestures.js"))
    old_browsers = os.path.isfile(os.path.join(engine_dir, "ie.js"))
    if "enableTouch=true" in settings:
        checks.check(touch and old_browsers, "%s: the export wrote both scripts" % label)
    checks.check(page["scripts"] == ([engine + "gestures.js"] if touch else []),
                 "%s: touch script added when exported" % label, page["scripts"])
    checks.check(any(engine + "ie.js" in t for t in page["customTags"]) == old_browsers,
                 "%s: old-browser script added when exported" % label, page["customTags"])

    markup = page["markup"]
    checks.check('class="lumrow%s ' % suffix in markup, "%s: slider markup printed" % label, markup[:300])
    checks.check(markup.count(" img slide\"") == len(PICTURES), "%s: one item per picture" % label)
    checks.check("$" not in markup, "%s: no unfilled parameter in the markup" % label)
    checks.check("Dunes &amp; &lt;Sea&gt;" in markup and "<Sea>" not in markup,
                 "%s: the gallery name is escaped" % label)
    parser = Addresses()
    parser.feed(markup)
    local = [v for v in parser.values if not v.startswith(("http://", "https://"))]
    checks.check(len(local) >= len(PICTURES), "%s: the markup has picture addresses" % label, local)
    for value in local:
        path = local_path(site, value)
        checks.check(path and os.path.isfile(path), "%s: %s leads to an installed file" % (label, value))
    for url in page["styleSheets"] + page["scripts"]:
        path = local_path(site, url)
        checks.check(path and os.path.isfile(path), "%s: %s leads to an installed file" % (label, url))


def main():
    work = tempfile.mkdtemp(prefix="lumarail-joomla-")
    try:
        sound = os.path.join(work, "tune.mp3")
        with open(sound, "wb") as out:
            out.write(b"ID3 not really music")
        for label, joomla_type, suffix, settings in VARIANTS:
            if "SoundEnable=true" in settings:
                settings = settings + ["SoundFileName=" + sound]
            check_variant(work, label, joomla_type, suffix, settings)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    checks.finish()


main()
