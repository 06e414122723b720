"""Publishing to our own sharing service from the command line, end to end on 127.0.0.1:
the authorisation round, the upload of every file (compared byte for byte with a local
export of the same project), the link, the stored token and the configuration errors."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "service", "tests"))

from servicerunner import RunningService  # noqa: E402

PROGRAM = os.environ.get("LUMARAIL_PROGRAM", "lumarail")
PICTURES = os.path.join(ROOT, "tests", "data", "pictures")


def files_below(folder):
    found = {}
    for directory, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(directory, name)
            if not name.startswith(".upload-"):
                found[os.path.relpath(path, folder)] = path
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


class EndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="lumarail-share-")
        cls.service = RunningService(os.path.join(cls.work), {"alice": "wonderland"})
        cls.project = os.path.join(cls.work, "slider.lumrp")
        cls.run_program("new", cls.project, os.path.join(PICTURES, "wide.jpg"),
                        os.path.join(PICTURES, "alpha.png"),
                        os.path.join(PICTURES, "exif-rotate90.jpg"),
                        "--size", "480x270", "--set", "ShowTooltips=true")
        cls.local = os.path.join(cls.work, "local")
        cls.run_program("export", cls.project, "--type", "file", "--out", cls.local)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def environment(cls, config="config", **extra):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                   XDG_CONFIG_HOME=os.path.join(cls.work, config), BROWSER="true")
        # No desktop: the opener then takes $BROWSER, so no real browser ever starts; no
        # session bus, so the token goes to the test's own settings, never a real keyring.
        for key in ("LUMARAIL_SHARE_SERVICE", "LUMARAIL_SHARE_TOKEN", "DISPLAY", "WAYLAND_DISPLAY",
                    "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                    "GNOME_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(key, None)
        env.update(extra)
        return env

    @classmethod
    def run_program(cls, *args, env=None, check=True):
        result = subprocess.run([PROGRAM, *args], env=env or cls.environment(),
                                capture_output=True, text=True, timeout=300)
        if check and result.returncode != 0:
            raise AssertionError(f"{args}: {result.returncode}\n{result.stderr}")
        return result

    def publish_signing_in(self, env):
        """Publishes, answering the sign-in page the way the user's browser would."""
        # The desktop's opener hands the address to $BROWSER, here a recorder.
        opened = os.path.join(self.work, "opened.txt")
        recorder = os.path.join(self.work, "browser.sh")
        with open(recorder, "w") as f:
            f.write(f'#!/bin/sh\necho "$1" >> "{opened}"\n')
        os.chmod(recorder, 0o755)
        env = dict(env, BROWSER=recorder)
        process = subprocess.Popen(
            [PROGRAM, "export", self.project, "--type", "facebook", "--service", self.service.url],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        address = None
        errors = []
        for line in process.stderr:
            errors.append(line)
            match = re.search(r"authorise publishing in your browser: (\S+)", line)
            if match:
                address = match.group(1)
                break
        self.assertIsNotNone(address, "".join(errors))
        self.assertTrue(address.startswith(self.service.url + "/authorize?code="))
        if shutil.which("xdg-open"):
            for _ in range(100):
                if os.path.exists(opened) and address in open(opened).read():
                    break
                time.sleep(0.1)
            self.assertEqual(open(opened).read().split(), [address])
        page = urllib.request.urlopen(address, timeout=30).read().decode()
        self.assertIn('type="password"', page)
        code = urllib.parse.parse_qs(urllib.parse.urlsplit(address).query)["code"][0]
        form = urllib.parse.urlencode({"code": code, "user": "alice",
                                       "password": "wonderland"}).encode()
        done = urllib.request.urlopen(self.service.url + "/authorize", form, timeout=30).read()
        self.assertIn(b"You are signed in", done)
        out, rest = process.communicate(timeout=300)
        self.assertEqual(process.returncode, 0, "".join(errors) + rest)
        return out.strip().splitlines()[-1]

    def slider_folder(self, link):
        code = link.rstrip("/").rsplit("/", 1)[-1]
        number = 0
        alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
        for c in reversed(code):
            number = number * 62 + alphabet.index(c)
        return os.path.join(self.service.data, "sliders", str(number))

    def check_slider(self, link):
        self.assertRegex(link, "^" + re.escape(self.service.url) + r"/s/[0-9a-zA-Z]+/$")
        uploaded = files_below(self.slider_folder(link))
        local = files_below(self.local)
        # The shared slider is the local one without its instruction and iframe pages.
        expected = {name for name in local if not re.match(r"(howto|iframe)-", name)}
        self.assertEqual(set(uploaded), expected)
        self.assertGreater(len(expected), 8)
        for name in sorted(expected):
            self.assertEqual(read(uploaded[name]), read(local[name]), name)
            # What visitors get at the link is the same again.
            path = "" if name == "lumarail.html" else urllib.parse.quote(name)
            with urllib.request.urlopen(link + path, timeout=30) as reply:
                self.assertEqual(reply.read(), read(local[name]), name)
                content_type = reply.headers["Content-Type"]
            extension = os.path.splitext(name)[1]
            wanted = {".html": "text/html", ".css": "text/css", ".jpg": "image/jpeg",
                      ".png": "image/png", ".js": "text/javascript"}.get(extension)
            if wanted:
                self.assertTrue(content_type.startswith(wanted), (name, content_type))

    def test_publish_with_sign_in_then_with_the_stored_token(self):
        env = self.environment(config="signin")
        link = self.publish_signing_in(env)
        self.check_slider(link)

        # The renewed token was kept: the next publication needs no sign-in.
        again = self.run_program("export", self.project, "--type", "facebook",
                                 "--service", self.service.url, env=env)
        self.assertNotIn("authorise", again.stderr)
        second = again.stdout.strip()
        self.assertNotEqual(second, link)
        self.check_slider(second)

        # Revoked, it is refused and the sign-in comes back; Ctrl-C then ends the wait.
        self.service.admin("revoke-user", "alice")
        process = subprocess.Popen(
            [PROGRAM, "export", self.project, "--type", "facebook", "--service", self.service.url],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        for line in process.stderr:
            if "authorise publishing" in line:
                break
        process.send_signal(2)
        _, rest = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 130, rest)

    def test_token_from_the_environment(self):
        token = self.service.admin("issue-token", "alice").strip()
        env = self.environment(config="script", LUMARAIL_SHARE_TOKEN=token,
                               LUMARAIL_SHARE_SERVICE=self.service.url)
        result = self.run_program("export", self.project, "--type", "facebook", env=env)
        self.check_slider(result.stdout.strip())
        # A script's token is not written into the user's settings.
        settings = os.path.join(self.work, "script")
        for path in files_below(settings).values() if os.path.isdir(settings) else []:
            self.assertNotIn(token, open(path, errors="replace").read())

    def test_configuration_errors(self):
        cases = [
            ([], "No sharing service is configured"),
            (["--service", "http://share.example.org"], "https"),
            (["--service", "ftp://127.0.0.1/"], "not valid"),
        ]
        for extra, message in cases:
            with self.subTest(extra=extra):
                result = self.run_program("export", self.project, "--type", "facebook", *extra,
                                          env=self.environment(config="none"), check=False)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
        result = self.run_program("export", self.project, "--service", self.service.url,
                                  check=False)
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
