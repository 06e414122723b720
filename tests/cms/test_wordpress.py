#!/usr/bin/env python3
"""The WordPress plugin in a real WordPress, as its users run it.

Starts a private database server on a socket in a temporary folder (no networking), installs
the system's WordPress into it with a configuration of its own, uploads a package exported by
the command line as a plugin and activates it, then, in later requests, shows the sliders with
the shortcode, installs more through the plugin's upload code and through a plugin
replacement, refuses crafted archives and unauthorised admin actions, and finally deletes the
plugin and checks that nothing of it is left. The database is stopped and the temporary
folder removed at the end, also on failure."""
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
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
    """Runs one PHP phase; its check lines count with the test's own."""
    print("--- %s" % name)
    sys.stdout.flush()
    result = subprocess.run([cmstest.php(), os.path.join(PHASES, name + ".php")], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    print(result.stdout.rstrip())
    lines = result.stdout.splitlines()
    checks.passed += sum(1 for line in lines if line.startswith("ok - "))
    checks.failed += sum(1 for line in lines if line.startswith("FAIL: "))
    return result.returncode == 0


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
        hostile = os.path.join(root, "hostile")
        crafted_archives(hostile)

        content = os.path.join(root, "wp-content")
        for sub in ("plugins", "mu-plugins", "uploads"):
            os.makedirs(os.path.join(content, sub))
        shutil.copy(os.path.join(PHASES, "guard.php"), os.path.join(content, "mu-plugins"))

        database.start()
        env = dict(os.environ, LR_WP_SOCKET=database.socket, LR_WP_CONTENT=content,
                   LR_WP_PACKAGE=first, LR_WP_PACKAGE1=first, LR_WP_PACKAGE2=second,
                   LR_WP_PACKAGE3=third, LR_WP_HOSTILE=hostile, LR_WP_ROOT=root,
                   LR_WP_SNAPSHOT=os.path.join(root, "options-before.json"))
        for name in ("install", "activate", "checks", "uninstall"):
            if not checks.check(phase(name, env, checks), "phase %s ends well" % name):
                break
        checks.check(not os.path.exists("/tmp/lumarail-test-escaped.css"),
                     "no file was written at an absolute path")
    finally:
        database.stop()
        shutil.rmtree(root, ignore_errors=True)
    checks.finish()


main()
