"""The sharing service under abuse and after accidents: password guessing over many sign-in
pages, uploads whose worker was killed, names that are both a file and a folder, and password
hashes this Python cannot check."""

import json
import os
import signal
import subprocess
import sys
import time

import pytest

from test_service import (code_of, hashed, new_slider, sign_in, signed_in_client, upload,
                          write_config)

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))

import lumashare.app  # noqa: E402
import lumashare.store  # noqa: E402
from lumashare import config as configuration  # noqa: E402
from lumashare import create_app  # noqa: E402
from lumashare.__main__ import main as admin  # noqa: E402

SERVICE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


@pytest.fixture
def checks(monkeypatch):
    """Counts the password checks the service runs (each costs a large fraction of a second)."""
    calls = []
    real = lumashare.app.check_password_hash

    def counted(digest, password):
        calls.append(password)
        return real(digest, password)

    monkeypatch.setattr(lumashare.app, "check_password_hash", counted)
    return calls


def client_at(app, address):
    client = app.test_client()
    client.environ_base["REMOTE_ADDR"] = address
    return client


def later(monkeypatch, seconds):
    real = time.time
    monkeypatch.setattr(time, "time", lambda: real() + seconds)


def test_guessing_over_many_sign_in_pages_is_stopped(tmp_path, checks, monkeypatch):
    """50 wrong passwords over 5 sign-in pages, each page and each try from another address:
    only the first five are checked, and the right password then gets nowhere either."""
    app = create_app(str(write_config(tmp_path)))
    statuses = []
    for page in range(5):
        opener = client_at(app, f"10.0.{page}.1")
        reply = opener.get("/?call=sliders_new").get_json()
        for attempt in range(10):
            guesser = client_at(app, f"10.1.{page}.{attempt + 1}")
            answer = sign_in(guesser, reply, "alice", f"guess {page} {attempt}")
            statuses.append(answer.status_code)
            if answer.status_code == 429:
                assert 1 <= int(answer.headers["Retry-After"]) <= 15 * 60
                assert b"Try again in" in answer.data
    assert statuses == [401] * 5 + [429] * 45
    assert len(checks) == 5

    victim = client_at(app, "10.9.9.9")
    reply = victim.get("/?call=sliders_new").get_json()
    assert sign_in(victim, reply).status_code == 429
    status = "/authorize/status?code=" + code_of(reply["authorization_status"])
    assert victim.get(status).get_json()["ready"] is False
    assert len(checks) == 5
    # Another user is not held up by it.
    assert sign_in(victim, reply, "bob", "builder").status_code == 200

    # Once the failures have left the window the right password works again.
    later(monkeypatch, 15 * 60 + 1)
    victim = client_at(app, "10.9.9.9")
    reply = victim.get("/?call=sliders_new").get_json()
    assert sign_in(victim, reply).status_code == 200


def test_one_address_spraying_user_names_is_stopped(tmp_path, checks):
    app = create_app(str(write_config(tmp_path, sign_in_failures_per_address=8)))
    client = client_at(app, "2001:db8:1:2::5")
    reply = client.get("/?call=sliders_new").get_json()
    # Unknown names cost a check as well (so that timing does not tell who exists).
    for n in range(8):
        assert sign_in(client, reply, f"user{n}", "password").status_code == 401
    assert sign_in(client, reply, "user9", "password").status_code == 429
    # The neighbour in the same /64 is the same client; another network is not.
    neighbour = client_at(app, "2001:db8:1:2::77")
    assert sign_in(neighbour, reply).status_code == 429
    assert len(checks) == 8
    other = client_at(app, "2001:db8:1:3::5")
    assert sign_in(other, other.get("/?call=sliders_new").get_json()).status_code == 200


def test_a_right_password_clears_the_user_name_s_failures(tmp_path):
    app = create_app(str(write_config(tmp_path, sign_in_failures_per_user=3)))
    for _ in range(2):
        client = app.test_client()
        reply = client.get("/?call=sliders_new").get_json()
        assert sign_in(client, reply, "alice", "typo").status_code == 401
        assert sign_in(client, reply, "alice", "typo").status_code == 401
        assert sign_in(client, reply).status_code == 200


def test_sign_in_pages_per_address_are_limited(tmp_path, monkeypatch):
    app = create_app(str(write_config(tmp_path, sign_ins_per_address=3)))
    client = client_at(app, "192.0.2.7")
    for _ in range(3):
        assert client.get("/?call=sliders_new").get_json()["facebook_authorize"]
    refused = client.get("/?call=sliders_new")
    assert refused.status_code == 429
    assert refused.get_json()["error"].startswith("Too many")
    assert "facebook_authorize" not in refused.get_json()
    assert 1 <= int(refused.headers["Retry-After"]) <= 15 * 60
    assert client_at(app, "192.0.2.8").get("/?call=sliders_new").status_code == 200
    # A signed-in client creating sliders opens no sign-in page and is not limited.
    signed = signed_in_client(app)
    for _ in range(5):
        assert new_slider(signed) > 0
    later(monkeypatch, 15 * 60 + 1)
    assert client.get("/?call=sliders_new").status_code == 200


def test_the_record_of_recent_sign_ins_is_bounded(tmp_path, monkeypatch):
    """Full, it refuses new sign-ins rather than forgetting failures."""
    monkeypatch.setattr(lumashare.store, "MAX_RECENT_ROWS", 6)
    app = create_app(str(write_config(tmp_path, sign_in_failures_per_user=2)))
    for n in range(2):
        client = client_at(app, f"203.0.113.{n + 1}")
        reply = client.get("/?call=sliders_new").get_json()
        assert sign_in(client, reply, "alice", "wrong").status_code == 401
    # 2 pages and 2 x 2 failures: the record is full.
    newcomer = client_at(app, "203.0.113.50")
    refused = newcomer.get("/?call=sliders_new")
    assert refused.status_code == 429 and "too many sign-ins" in refused.get_json()["error"]
    db = lumashare.store.Store(app.config["LUMASHARE"]).connect()
    assert db.execute("SELECT COUNT(*) FROM recent").fetchone()[0] == 6
    db.close()


def test_the_limits_hold_across_worker_processes(tmp_path, checks):
    """Each worker process builds its own application; the counts live in the shared database."""
    path = str(write_config(tmp_path, sign_in_failures_per_user=4))
    workers = [create_app(path), create_app(path)]
    statuses = []
    for n in range(8):
        client = client_at(workers[n % 2], f"198.51.100.{n + 1}")
        reply = client.get("/?call=sliders_new").get_json()
        statuses.append(sign_in(client, reply, "alice", "wrong").status_code)
    assert statuses == [401] * 4 + [429] * 4
    assert len(checks) == 4


# -- Uploads whose worker died ----------------------------------------------------------------

SLOW_UPLOADER = r"""
import os, sys, time
sys.path.insert(0, sys.argv[1])
from lumashare import config
from lumashare.store import Store
store = Store(config.load(sys.argv[2]))
db = store.connect()

class Stalled:
    sent = 0
    def read(self, n):
        if self.sent >= 3000:
            time.sleep(3600)
        self.sent += 3000
        return b"s" * 3000

store.store_file(db, store.slider(db, int(sys.argv[3])), "stalled.jpg", Stalled())
"""


def temporaries(folder):
    return [name for name in os.listdir(folder) if name.startswith(".upload-")]


def test_an_upload_killed_midway_counts_while_it_lives_and_is_cleaned_at_start(tmp_path):
    path = write_config(tmp_path)  # 4096 bytes a file, 10000 a slider
    app = create_app(str(path))
    client = signed_in_client(app)
    slider_id = new_slider(client)
    assert upload(client, slider_id, "index.html", b"p" * 4000).status_code == 200
    folder = os.path.join(app.config["LUMASHARE"]["data_dir"], "sliders", str(slider_id))

    uploader = subprocess.Popen([sys.executable, "-c", SLOW_UPLOADER, SERVICE, str(path),
                                 str(slider_id)])
    try:
        deadline = time.time() + 30
        while not temporaries(folder):
            assert uploader.poll() is None and time.time() < deadline, "no upload in progress"
            time.sleep(0.05)
        # Its first bytes are written at once (unless buffered).
        while (os.path.getsize(os.path.join(folder, temporaries(folder)[0])) < 3000
               and time.time() < deadline):
            time.sleep(0.05)
        # A worker starting meanwhile leaves the live upload alone...
        create_app(str(path))
        assert len(temporaries(folder)) == 1
        # ...and the 3000 bytes on their way count: 4000 + 3000 + 4096 is over 10000.
        over = upload(client, slider_id, "big.jpg", b"b" * 4096)
        assert over.status_code == 413 and "10000" in over.get_json()["error"]
        assert upload(client, slider_id, "small.jpg", b"s" * 2000).status_code == 200
    finally:
        uploader.send_signal(signal.SIGKILL)
        uploader.wait()
    # Killed, the worker leaves its temporary behind, until the service starts again.
    assert len(temporaries(folder)) == 1
    create_app(str(path))
    assert temporaries(folder) == []
    assert sorted(os.listdir(folder)) == ["index.html", "small.jpg"]
    assert upload(client, slider_id, "big.jpg", b"b" * 4000).status_code == 200


# -- Names that are a file and a folder at once -----------------------------------------------

@pytest.mark.parametrize("first,second,reason", [
    ("a", "a/b.css", "a is a file"),
    ("x/y", "x/y/z/w.css", "x/y is a file"),
    ("a/b.css", "a", "folder of that name"),
    ("x/y/z.css", "x/y", "folder of that name"),
])
def test_a_file_and_a_folder_of_one_name_are_refused(service_app, first, second, reason):
    app, config = service_app
    client = signed_in_client(app)
    slider_id = new_slider(client)
    assert upload(client, slider_id, first, b"first").status_code == 200
    refused = upload(client, slider_id, second, b"second")
    assert refused.status_code == 400
    assert reason in refused.get_json()["error"] and second in refused.get_json()["error"]
    folder = os.path.join(config["data_dir"], "sliders", str(slider_id))
    with open(os.path.join(folder, first), "rb") as f:
        assert f.read() == b"first"
    assert [name for _, _, names in os.walk(folder) for name in names
            if name.startswith(".upload-")] == []


@pytest.fixture
def service_app(tmp_path):
    app = create_app(str(write_config(tmp_path)))
    return app, app.config["LUMASHARE"]


# -- Password hashes --------------------------------------------------------------------------

def werkzeug_checks(digest):
    try:
        lumashare.app.check_password_hash(digest, "")
        return True
    except Exception:
        return False


# A hash as a newer Werkzeug makes by default (scrypt); it is unusable where the installed one
# or this Python's hashlib lacks scrypt.
SCRYPT = ("scrypt:32768:8:1$VHmH0Jx6bq0RoeNP$6f8b2b6b0f0d6c4a5b9d3e8f7a1c2d3e4f5a6b7c8d9e0f1a2b"
          "3c4d5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d"
          "7e8f9")


@pytest.mark.parametrize("bad", [
    pytest.param(SCRYPT, marks=pytest.mark.skipif(werkzeug_checks(SCRYPT),
                                                  reason="this Python checks scrypt hashes")),
    "pbkdf2:sha3_1024:600000$salt$00ff",
    "pbkdf2:sha256:many$salt$00ff",
    # Checkable, but each sign-in would hold a worker for minutes or take gigabytes.
    "pbkdf2:sha256:2000000000$salt$00ff",
    "scrypt:1048576:64:1$salt$00ff",
])
def test_a_hash_this_python_cannot_check_fails_the_start(tmp_path, capsys, bad):
    path = write_config(tmp_path)
    text = path.read_text().replace(f'bob = "{hashed("builder")}"', f'bob = "{bad}"')
    path.write_text(text)
    with pytest.raises(configuration.ConfigError, match="password hash of bob cannot be checked"):
        create_app(str(path))
    assert admin(["--config", str(path), "check"]) == 2
    assert "bob" in capsys.readouterr().err


def test_a_usable_configuration_passes_the_check(tmp_path, capsys):
    assert admin(["--config", str(write_config(tmp_path)), "check"]) == 0
    assert "usable" in capsys.readouterr().out


def test_the_server_does_not_start_with_an_uncheckable_hash(tmp_path):
    path = write_config(tmp_path)
    path.write_text(path.read_text().replace(f'bob = "{hashed("builder")}"',
                                             'bob = "pbkdf2:sha3_1024:600000$salt$00ff"'))
    started = subprocess.run(["/bin/sh", os.path.join(SERVICE, "run.sh"), str(path),
                              "127.0.0.1:0"], env=dict(os.environ, LUMASHARE_WORKERS="1"),
                             capture_output=True, text=True, timeout=120)
    assert started.returncode != 0
    assert "password hash of bob cannot be checked" in started.stdout + started.stderr


def test_the_limits_hold_in_the_running_service(tmp_path):
    """gunicorn with two worker processes of several threads each, over HTTP: parallel wrong
    passwords on one user name get no more checks than the limit allows."""
    import concurrent.futures
    import http.cookiejar
    import urllib.error
    import urllib.parse
    import urllib.request

    from servicerunner import RunningService

    def opener():
        return urllib.request.build_opener(urllib.request.ProxyHandler({}),
                                           urllib.request.HTTPCookieProcessor(
                                               http.cookiejar.CookieJar()))

    def status(open_, url, form=None):
        data = urllib.parse.urlencode(form).encode() if form else None
        try:
            with open_.open(url, data, timeout=60) as reply:
                return reply.status, dict(reply.headers), reply.read()
        except urllib.error.HTTPError as error:
            return error.code, dict(error.headers), error.read()

    with RunningService(str(tmp_path), {"alice": "wonderland"},
                        sign_in_failures_per_address=100) as service:
        browser = opener()
        _, _, body = status(browser, service.url + "/?call=sliders_new")
        code = code_of(json.loads(body)["facebook_authorize"])

        def guess(n):
            return status(opener(), service.url + "/authorize",
                          {"code": code, "user": "alice", "password": f"guess {n}"})

        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            replies = list(pool.map(guess, range(16)))
        statuses = sorted(reply[0] for reply in replies)
        assert statuses == [401] * 5 + [429] * 11
        assert all("Retry-After" in headers for s, headers, _ in replies if s == 429)
        right = status(browser, service.url + "/authorize",
                       {"code": code, "user": "alice", "password": "wonderland"})
        assert right[0] == 429
