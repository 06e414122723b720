#!/usr/bin/env python3
"""The WordPress plugin in a real WordPress, as its users run it.

Starts a private database server on a socket in a temporary folder (no networking), installs
the system's WordPress into it with a configuration of its own, uploads a package exported by
the command line as a plugin and activates it, serves the site over HTTP on 127.0.0.1 and
loads a post showing the slider with everything its page and style sheets refer to, then, in
later requests, shows the sliders with the shortcode, installs more through the plugin's upload code and through a plugin
replacement, refuses crafted archives and unauthorised admin actions, and finally deletes the
plugin and checks that nothing of it is left. The database is stopped and the temporary
folder removed at the end, also on failure."""
import html
import json
import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request
import zipfile

import cmstest

WORDPRESS = "/usr/share/wordpress"
PHASES = os.path.join(cmstest.HERE, "wordpress")

SLIDER = ('<!-- Name: Crafted  -->\n<div class="lumrow%ID% autoplay">'
          '<img src="%URL%images/a.jpg" alt=""></div>\n')
STYLE = ".lumrow%ID% { margin: 0; }\n"


def require_tools():
    missing = [tool for tool in ("php", "mariadbd", "mariadb-install-db", "mariadb")
               if not shutil.which(tool)]
    if not os.path.isfile(os.path.join(WORDPRESS, "wp-settings.php")):
        missing.append(WORDPRESS)
    if missing:
        sys.exit("missing %s: install the test packages (scripts/install-deps.sh --tests)"
                 % ", ".join(missing))


def write_zip(path, entries):
    """entries: (name, text) pairs, or (name, text, unix mode) for special entries."""
    with zipfile.ZipFile(path, "w") as archive:
        for entry in entries:
            info = zipfile.ZipInfo(entry[0])
            if len(entry) > 2:
                info.create_system = 3
                info.external_attr = entry[2] << 16
            archive.writestr(info, entry[1])


def crafted_archives(folder):
    os.makedirs(folder)
    good = [("lumarail/install/slider.html", SLIDER), ("lumarail/install/style.css", STYLE)]
    write_zip(os.path.join(folder, "traversal.zip"),
              good + [("lumarail/install/../../../../escaped.css", STYLE)])
    write_zip(os.path.join(folder, "absolute.zip"), good + [("/tmp/lumarail-test-escaped.css", STYLE)])
    write_zip(os.path.join(folder, "backslash.zip"),
              good + [("lumarail\\install\\..\\..\\..\\..\\escaped.css", STYLE)])
    write_zip(os.path.join(folder, "drive.zip"), good + [("C:/escaped.css", STYLE)])
    write_zip(os.path.join(folder, "symlink.zip"),
              good + [("lumarail/install/images/link-escaped.jpg", "/etc/passwd", stat.S_IFLNK | 0o777)])
    write_zip(os.path.join(folder, "no-slider.zip"), [("lumarail/install/style.css", STYLE)])
    # An archive of an install folder alone, with files a slider never needs.
    write_zip(os.path.join(folder, "scripts.zip"), [
        ("slider.html", SLIDER), ("style.css", STYLE), ("images/a.jpg", "not a picture"),
        ("evil.php", "<?php echo 'run';"), ("images/x.phtml", "<?php echo 'run';"),
        (".htaccess", "AddHandler php-script .jpg"), ("images/.hidden.jpg", "x")])
    with open(os.path.join(folder, "not-a-zip.zip"), "w") as out:
        out.write("plain text")
    # As older exports made it: the caption font's file named with the id placeholder.
    write_zip(os.path.join(folder, "old-font.zip"), [
        ("lumarail/install/slider.html", SLIDER),
        ("lumarail/install/style.css", STYLE + '@font-face { font-family: "lr-font-%ID%"; '
         'src: url("lr-font-%ID%-400.woff2") format("woff2"); }\n'),
        ("lumarail/install/lr-font-%ID%-400.woff2", "wOF2")])


class Database:
    """A private database server, reachable only through its socket."""

    def __init__(self, root):
        self.root = root
        self.socket = os.path.join(root, "mysqld.sock")
        self.process = None
        self.user = ["--user=root"] if os.geteuid() == 0 else []

    def start(self):
        data = os.path.join(self.root, "data")
        cmstest.run(["mariadb-install-db", "--no-defaults", "--datadir=" + data,
                     "--auth-root-authentication-method=normal", "--skip-test-db"] + self.user,
                    timeout=120)
        self.log = open(os.path.join(self.root, "mariadbd.log"), "w")
        self.process = subprocess.Popen(
            ["mariadbd", "--no-defaults", "--datadir=" + data, "--socket=" + self.socket,
             "--skip-networking", "--pid-file=" + os.path.join(self.root, "mariadbd.pid"),
             "--tmpdir=" + self.root, "--innodb-buffer-pool-size=16M", "--skip-name-resolve",
             "--innodb-flush-log-at-trx-commit=0"] + self.user,
            stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.time() + 60
        while time.time() < deadline:
            if self.process.poll() is not None:
                break
            probe = subprocess.run(["mariadb", "--no-defaults", "--socket=" + self.socket,
                                    "-uroot", "-e", "SELECT 1"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if probe.returncode == 0:
                cmstest.run(["mariadb", "--no-defaults", "--socket=" + self.socket, "-uroot",
                             "-e", "CREATE DATABASE wordpress CHARACTER SET utf8mb4"])
                return
            time.sleep(0.2)
        with open(os.path.join(self.root, "mariadbd.log")) as log:
            sys.exit("the database server did not start:\n" + log.read()[-3000:])

    def stop(self):
        if not self.process or self.process.poll() is not None:
            return
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


def phase(name, env, checks):
    """Runs one PHP phase; its check lines count with the test's own. Returns whether it ended
    well, and its output."""
    print("--- %s" % name)
    sys.stdout.flush()
    result = subprocess.run([cmstest.php(), os.path.join(PHASES, name + ".php")], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    print(result.stdout.rstrip())
    lines = result.stdout.splitlines()
    checks.passed += sum(1 for line in lines if line.startswith("ok - "))
    checks.failed += sum(1 for line in lines if line.startswith("FAIL: "))
    return result.returncode == 0, result.stdout


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Site:
    """The test site served over HTTP by PHP's built-in server, on 127.0.0.1 only."""

    def __init__(self, root, url, env):
        self.url = url
        self.log = open(os.path.join(root, "php-server.log"), "w")
        address = urllib.parse.urlsplit(url).netloc
        self.process = subprocess.Popen(
            [cmstest.php(), "-S", address, "-t", WORDPRESS, os.path.join(PHASES, "serve.php")],
            env=env, stdout=self.log, stderr=subprocess.STDOUT)
        # Never through a proxy of the environment: the site is on this computer.
        self.opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        deadline = time.time() + 30
        while self.process.poll() is None and time.time() < deadline:
            try:
                socket.create_connection(address.split(":"), timeout=1).close()
                return
            except OSError:
                time.sleep(0.1)
        self.stop()
        sys.exit("the PHP web server did not start")

    def get(self, url):
        """(status, body, content type) of one address."""
        try:
            with self.opener.open(url, timeout=60) as reply:
                return reply.status, reply.read(50 * 1024 * 1024), reply.headers.get_content_type()
        except urllib.error.HTTPError as error:
            return error.code, b"", ""

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


HTML_ADDRESS = re.compile(r"""\s(?:src|href|poster)\s*=\s*(["'])(.*?)\1""", re.I | re.S)
HTML_SRCSET = re.compile(r"""\ssrcset\s*=\s*(["'])(.*?)\1""", re.I | re.S)
CSS_ADDRESS = re.compile(r"""url\(\s*(["']?)(.*?)\1\s*\)|@import\s+(["'])(.*?)\3""", re.I | re.S)


def html_addresses(text):
    found = [html.unescape(match[1]) for match in HTML_ADDRESS.findall(text)]
    for match in HTML_SRCSET.findall(text):
        found += [item.split()[0] for item in html.unescape(match[1]).split(",") if item.split()]
    # Style blocks and style attributes of the page.
    return found + css_addresses(text)


def css_addresses(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return [html.unescape(m[1] or m[3]) for m in CSS_ADDRESS.findall(text)]


def check_served_slider(site, page_url, checks):
    """Loads the post that shows slider 1 as a browser would, and every address on the site
    that the page and its style sheets refer to."""
    status, body, _ = site.get(page_url)
    page = body.decode("utf-8", "replace")
    if not checks.check(status == 200 and 'class="lumrow1 ' in page,
                        "the post with slider 1 is served over HTTP", (status, page[:500])):
        return
    origin = urllib.parse.urlsplit(site.url).netloc
    slider_folder = site.url + "/wp-content/uploads/lumarail/1/"
    pending = [(urllib.parse.urljoin(page_url, address), page_url)
               for address in html_addresses(page)]
    seen, elsewhere, failed = set(), set(), []
    while pending:
        url, referrer = pending.pop(0)
        url = urllib.parse.urldefrag(url)[0]
        parts = urllib.parse.urlsplit(url)
        if parts.scheme not in ("http", "https") or url in seen:
            continue
        seen.add(url)
        if parts.netloc != origin:
            elsewhere.add((url, referrer))
            continue
        status, body, content_type = site.get(url)
        if status != 200:
            failed.append("%d %s (from %s)" % (status, url, referrer))
            continue
        if content_type == "text/css" or parts.path.endswith(".css"):
            pending += [(urllib.parse.urljoin(url, address), url)
                        for address in css_addresses(body.decode("utf-8", "replace"))]
    fetched = sorted(seen - {url for url, _ in elsewhere})
    print("fetched %d addresses of the site" % len(fetched))
    checks.check(not failed, "every address of the slider's page and its style sheets answers 200",
                 "\n".join(failed))
    # WordPress adds a version query to the addresses it queues.
    in_slider = [url.split("?")[0] for url in fetched if url.startswith(slider_folder)]
    for name in ("style.css", "ie.css", "gestures.js", "tune.mp3"):
        checks.check(slider_folder + name in in_slider, "the page refers to the slider's " + name,
                     "\n".join(in_slider))
    checks.check(any(re.search(r"/lr-font-[^/]*\.woff2$", url) for url in in_slider),
                 "the slider's style sheet refers to its caption font", "\n".join(in_slider))
    checks.check(len([url for url in in_slider if "/images/" in url]) >= 3,
                 "the page refers to the slide pictures", "\n".join(in_slider))
    # The slider itself loads nothing from other sites (its credit link is a link, no load).
    loads = [url for url, referrer in elsewhere if referrer.startswith(slider_folder)]
    checks.check(not loads, "the slider's style sheets load nothing from elsewhere", loads)


def stop_on_signal(signum, _frame):
    # Turned into an exit, so that the clean-up below still stops the server.
    sys.exit("stopped by signal %d" % signum)


def main():
    require_tools()
    signal.signal(signal.SIGTERM, stop_on_signal)
    signal.signal(signal.SIGINT, stop_on_signal)
    checks = cmstest.Checks()
    root = tempfile.mkdtemp(prefix="lumarail-wp-")
    database = Database(root)
    try:
        work = os.path.join(root, "exports")
        os.makedirs(work)
        sound = os.path.join(work, "tune.mp3")
        with open(sound, "wb") as out:
            out.write(b"ID3 not really music")
        first = cmstest.export(work, "first", ["sea.jpg", "sky.jpg", "dune.png"], "wordpress", [
            'GalleryName=Sea & <Sky> "2"', "GallerySuffix=3", "enableTouch=true", "ieSupport=true",
            "SoundEnable=true", "SoundFileName=" + sound])
        second = cmstest.export(work, "second", ["one.jpg", "two.jpg"], "wordpress",
                                ["GalleryName=Second", "ShowTooltips=false"])
        third = cmstest.export(work, "third", ["x.jpg"], "wordpress", ["GalleryName=Third"])
        checks.check(all(os.path.basename(p) == "lumarail.zip" for p in (first, second, third)),
                     "the exports are named lumarail.zip")
        # Only the plugin knows the id, and it fills it in file contents.
        named = [n for n in cmstest.zip_names(first) if "%ID%" in n or "%URL%" in n]
        checks.check(not named, "no file name in the package carries a placeholder", named)
        hostile = os.path.join(root, "hostile")
        crafted_archives(hostile)

        content = os.path.join(root, "wp-content")
        for sub in ("plugins", "mu-plugins", "uploads", "themes"):
            os.makedirs(os.path.join(content, sub))
        shutil.copy(os.path.join(PHASES, "guard.php"), os.path.join(content, "mu-plugins"))
        shutil.copytree(os.path.join(PHASES, "theme"),
                        os.path.join(content, "themes", "frame-test"))

        database.start()
        # The site's address is fixed at installation: the port is chosen first.
        url = "http://127.0.0.1:%d" % free_port()
        env = dict(os.environ, LR_WP_SOCKET=database.socket, LR_WP_CONTENT=content, LR_WP_URL=url,
                   LR_WP_PACKAGE=first, LR_WP_PACKAGE1=first, LR_WP_PACKAGE2=second,
                   LR_WP_PACKAGE3=third, LR_WP_HOSTILE=hostile, LR_WP_ROOT=root,
                   LR_WP_SNAPSHOT=os.path.join(root, "options-before.json"))
        for name in ("install", "activate", "front", "checks", "uninstall"):
            ended_well, output = phase(name, env, checks)
            if not checks.check(ended_well, "phase %s ends well" % name):
                break
            if name == "front":
                address = re.search(r"^URL (\S+)$", output, re.M)
                site = Site(root, url, env)
                try:
                    check_served_slider(site, address.group(1) if address else url, checks)
                finally:
                    site.stop()
        checks.check(not os.path.exists("/tmp/lumarail-test-escaped.css"),
                     "no file was written at an absolute path")
    finally:
        database.stop()
        shutil.rmtree(root, ignore_errors=True)
    checks.finish()


main()
