"""The sharing service through Flask's test client: the protocol round, sign-in, tokens, path
escapes and size limits."""

import io
import os
import re
import sys
import time

import pytest
from werkzeug.security import generate_password_hash

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))

from lumashare import config as configuration  # noqa: E402
from lumashare import create_app  # noqa: E402
from lumashare.__main__ import main as admin  # noqa: E402
from lumashare.store import base62, clean_name, from_base62  # noqa: E402

PUBLIC = "http://127.0.0.1:8750"


_hashes = {}


def hashed(password):
    # Hashing is slow on purpose; the tests share one hash per password.
    if password not in _hashes:
        _hashes[password] = generate_password_hash(password)
    return _hashes[password]


def write_config(folder, **overrides):
    users = overrides.pop("users", {"alice": "wonderland", "bob": "builder"})
    lines = [f'public_url = "{PUBLIC}"', 'data_dir = "data"']
    values = {"max_file_bytes": 4096, "max_slider_bytes": 10000, "max_files_per_slider": 5}
    values.update(overrides)
    lines += [f"{k} = {v}" for k, v in values.items()]
    lines.append("[users]")
    # Hashes only: the service refuses plain passwords in its configuration.
    lines += [f'{u} = "{hashed(p)}"' for u, p in users.items()]
    path = folder / "config.toml"
    path.write_text("\n".join(lines) + "\n")
    return path


@pytest.fixture
def service(tmp_path):
    path = write_config(tmp_path)
    app = create_app(str(path))
    app.testing = True
    return app, app.config["LUMASHARE"], path


def cookie(client, name):
    """A cookie the test client holds (werkzeug 2.2 and later differ here)."""
    if hasattr(client, "get_cookie"):
        found = client.get_cookie(name)
        return found.value if found else None
    return next((c.value for c in client.cookie_jar if c.name == name), None)


def code_of(address):
    return re.search(r"code=([^&]+)", address).group(1)


def sign_in(client, reply, user="alice", password="wonderland"):
    code = code_of(reply["facebook_authorize"])
    return client.post("/authorize", data={"code": code, "user": user, "password": password})


def signed_in_client(app, user="alice", password="wonderland"):
    client = app.test_client()
    first = client.get("/?call=sliders_new").get_json()
    assert sign_in(client, first, user, password).status_code == 200
    return client


def new_slider(client):
    reply = client.get("/?call=sliders_new").get_json()
    assert reply["error"] == "", reply
    return int(reply["slider_id"])


def upload(client, slider_id, name, data, *, field_name=None):
    form = {"action": "x", "uploaded": (io.BytesIO(data), field_name or name, "multipart/mixed")}
    if field_name is None:
        form["filename"] = name
    return client.post(f"/?call=upload&param={slider_id}", data=form,
                       content_type="multipart/form-data")


def test_protocol_round(service):
    app, config, _ = service
    client = app.test_client()

    first = client.get("/?call=sliders_new")
    reply = first.get_json()
    assert reply["error"]
    assert reply["facebook_authorize"].startswith(PUBLIC + "/authorize?code=")
    assert reply["authorization_status"].startswith(PUBLIC + "/authorize/status?code=")
    assert "HttpOnly" in first.headers["Set-Cookie"]
    status = "/authorize/status?code=" + code_of(reply["authorization_status"])
    assert client.get(status).get_json() == {"error": "", "ready": False}

    page = client.get("/authorize?code=" + code_of(reply["facebook_authorize"]))
    assert page.status_code == 200 and b'type="password"' in page.data
    assert "default-src 'none'" in page.headers["Content-Security-Policy"]
    assert sign_in(client, reply).status_code == 200
    assert client.get(status).get_json()["ready"] is True

    slider_id = new_slider(client)
    assert slider_id > 0
    files = {"index.html": b"<!doctype html><p>hi</p>",
             "index_files/lumr_engine1/style.css": b"p{}",
             "index_files/lumr_images1/1.jpg": b"\xff\xd8\xff binary \x00\r\n",
             "index_files/lumr_engine1/font.woff": b"wOFF"}
    for name, data in files.items():
        assert upload(client, slider_id, name, data).get_json() == {"error": ""}
    on_disk = os.path.join(config["data_dir"], "sliders", str(slider_id))
    for name, data in files.items():
        with open(os.path.join(on_disk, name), "rb") as f:
            assert f.read() == data

    code = base62(slider_id)
    assert app.test_client().get(f"/s/{code}/").status_code == 404  # not shared yet
    share = client.get(f"/?call=sliders_share&param={slider_id}").get_json()
    assert share == {"error": "", "link": f"{PUBLIC}/s/{code}/"}

    visitor = app.test_client()
    assert visitor.get(f"/s/{code}").status_code == 301
    page = visitor.get(f"/s/{code}/")
    assert page.data == files["index.html"]
    assert page.headers["Content-Type"] == "text/html; charset=utf-8"
    assert "sandbox" in page.headers["Content-Security-Policy"]
    assert page.headers["X-Content-Type-Options"] == "nosniff"
    for name, content_type in [("index_files/lumr_engine1/style.css", "text/css; charset=utf-8"),
                               ("index_files/lumr_images1/1.jpg", "image/jpeg"),
                               ("index_files/lumr_engine1/font.woff", "font/woff")]:
        got = visitor.get(f"/s/{code}/{name}")
        assert got.status_code == 200 and got.data == files[name]
        assert got.headers["Content-Type"] == content_type
    # The program's own spelling of the link, on the host "s." + the service's host.
    assert visitor.get(f"/{code}/", base_url="http://s.example.org").data == files["index.html"]
    assert visitor.get(f"/{code}/", base_url="http://example.org").status_code == 404


@pytest.mark.parametrize("name", [
    "../escape.html", "a/../../escape.html", "/etc/passwd", "//etc/passwd", "a//b.css",
    "a/./b.css", ".", "..", "", "a\\..\\b.css", "nul\x00.html", "line\nbreak.html",
    "x/" * 150 + "deep.css", "a" * 200 + ".css",
])
def test_path_escapes_are_refused(service, tmp_path, name):
    app, config, _ = service
    client = signed_in_client(app)
    slider_id = new_slider(client)
    reply = upload(client, slider_id, name, b"evil")
    assert reply.status_code == 400, name
    assert reply.get_json()["error"]
    # Nothing was written anywhere: not in the slider, not next to it, not in the data folder.
    written = [os.path.join(d, f) for d, _, fs in os.walk(tmp_path) for f in fs]
    assert not [w for w in written if open(w, "rb").read() == b"evil"]


def test_the_file_part_name_is_checked_too(service):
    app, _, _ = service
    client = signed_in_client(app)
    slider_id = new_slider(client)
    assert upload(client, slider_id, "../../x.html", b"evil", field_name="../../x.html") \
        .status_code == 400


def test_a_link_planted_in_the_slider_folder_leads_nowhere(service, tmp_path):
    app, config, _ = service
    client = signed_in_client(app)
    slider_id = new_slider(client)
    folder = os.path.join(config["data_dir"], "sliders", str(slider_id))
    os.makedirs(folder, exist_ok=True)
    outside = tmp_path / "outside"
    outside.mkdir()
    os.symlink(outside, os.path.join(folder, "link"))
    reply = upload(client, slider_id, "link/x.css", b"evil")
    assert reply.status_code == 400
    assert list(outside.iterdir()) == []


def test_served_names_stay_inside(service):
    app, config, _ = service
    client = signed_in_client(app)
    slider_id = new_slider(client)
    assert upload(client, slider_id, "index.html", b"<p>").status_code == 200
    client.get(f"/?call=sliders_share&param={slider_id}")
    code = base62(slider_id)
    for path in [f"/s/{code}/../../lumashare.sqlite3", f"/s/{code}/..%2F..%2Flumashare.sqlite3",
                 f"/s/{code}/%2e%2e/%2e%2e/lumashare.sqlite3", f"/s/{code}/index.html/.."]:
        got = app.test_client().get(path)
        assert got.status_code in (301, 302, 308, 404), path
        assert b"SQLite" not in got.data


@pytest.mark.parametrize("code,valid", [("01", True), ("Z", True), ("010", False), ("", False),
                                        ("a-b", False), ("0" * 13, False)])
def test_link_codes(code, valid):
    assert (from_base62(code) is not None) == valid


def test_clean_name_keeps_ordinary_names():
    assert clean_name("index_files/lumr_images1/Photo 1.jpg") == "index_files/lumr_images1/Photo 1.jpg"
    assert clean_name("ünïcode/ok.html") == "ünïcode/ok.html"


def test_size_limits(service):
    app, config, _ = service
    client = signed_in_client(app)
    slider_id = new_slider(client)
    folder = os.path.join(config["data_dir"], "sliders", str(slider_id))

    # One file: the exact limit passes, one byte more is refused and leaves nothing behind.
    assert upload(client, slider_id, "a.jpg", b"x" * 4096).status_code == 200
    big = upload(client, slider_id, "b.jpg", b"x" * 4097)
    assert big.status_code == 413 and "4096" in big.get_json()["error"]
    assert sorted(os.listdir(folder)) == ["a.jpg"]
    # A request far over the limit is refused before it is read, still as JSON.
    huge = upload(client, slider_id, "c.jpg", b"x" * 200000)
    assert huge.status_code == 413 and huge.get_json()["error"]

    # The slider: 4096 + 4096 = 8192 fits 10000; a third file would not.
    assert upload(client, slider_id, "b.jpg", b"x" * 4096).status_code == 200
    third = upload(client, slider_id, "c.jpg", b"x" * 2000)
    assert third.status_code == 413 and "10000" in third.get_json()["error"]
    # Replacing a file counts its new size, not both.
    assert upload(client, slider_id, "b.jpg", b"y" * 4000).status_code == 200

    # The number of files.
    for name in ["d", "e", "f"]:
        assert upload(client, slider_id, name, b"1").status_code == 200
    assert upload(client, slider_id, "g", b"1").status_code == 413
    assert not [f for f in os.listdir(folder) if f.startswith(".upload-")]


def test_sign_in(service):
    app, config, path = service
    client = app.test_client()
    reply = client.get("/?call=sliders_new").get_json()
    status = "/authorize/status?code=" + code_of(reply["authorization_status"])

    for user, password in [("alice", "wrong"), ("mallory", "wonderland"), ("alice", ""),
                           ("ALICE", "wonderland")]:
        page = sign_in(client, reply, user, password)
        assert page.status_code == 401, (user, password)
        assert b"wrong" in page.data
        assert client.get(status).get_json()["ready"] is False

    # What the user typed comes back escaped.
    page = sign_in(client, reply, "<script>alert(1)</script>", "x")
    assert b"<script>alert" not in page.data and b"&lt;script&gt;" in page.data

    # The configuration holds hashes, never the passwords.
    text = path.read_text()
    assert "wonderland" not in text and "pbkdf2:" in text or "scrypt:" in text

    assert sign_in(client, reply).status_code == 200
    assert client.get(status).get_json()["ready"] is True
    assert new_slider(client) > 0

    # Unknown codes get nowhere.
    assert client.get("/authorize?code=nonsense").status_code == 404
    assert client.post("/authorize", data={"code": "nonsense", "user": "alice",
                                           "password": "wonderland"}).status_code == 404


def test_sign_in_attempts_and_expiry(tmp_path):
    app = create_app(str(write_config(tmp_path, sign_in_attempts=3, sign_in_minutes=1)))
    client = app.test_client()
    reply = client.get("/?call=sliders_new").get_json()
    for _ in range(3):
        assert sign_in(client, reply, "alice", "wrong").status_code == 401
    # The page is closed after too many wrong passwords, even for the right one.
    assert sign_in(client, reply).status_code == 404

    reply = client.get("/?call=sliders_new").get_json()
    real_time = time.time
    try:
        time.time = lambda: real_time() + 120
        assert sign_in(client, reply).status_code == 404
    finally:
        time.time = real_time


def test_plain_passwords_in_the_configuration_are_refused(tmp_path):
    path = tmp_path / "config.toml"
    path.write_text('data_dir = "d"\n[users]\nalice = "wonderland"\n')
    with pytest.raises(configuration.ConfigError, match="not a hash"):
        configuration.load(str(path))


def test_tokens_are_random_revocable_and_personal(service, capsys):
    app, config, path = service
    alice = signed_in_client(app)
    slider_id = new_slider(alice)
    token = cookie(alice, "token")
    assert len(token) >= 40
    other = signed_in_client(app)
    assert cookie(other, "token") != token

    # Bob can neither upload into nor share Alice's slider.
    bob = signed_in_client(app, "bob", "builder")
    assert upload(bob, slider_id, "index.html", b"<p>bob").status_code == 404
    assert bob.get(f"/?call=sliders_share&param={slider_id}").status_code == 404

    # The database keeps digests only.
    with open(os.path.join(config["data_dir"], "lumashare.sqlite3"), "rb") as f:
        assert token.encode() not in f.read()

    assert admin(["--config", str(path), "tokens"]) == 0
    listing = capsys.readouterr().out
    assert "alice" in listing and "bob" in listing
    first_id = listing.split()[0]
    assert admin(["--config", str(path), "revoke", first_id]) == 0
    capsys.readouterr()
    again = alice.get("/?call=sliders_new").get_json()
    assert again["error"] and again["facebook_authorize"]
    assert upload(alice, slider_id, "index.html", b"<p>").status_code == 403

    # A token issued for scripts works without a browser.
    assert admin(["--config", str(path), "issue-token", "bob"]) == 0
    issued = capsys.readouterr().out.strip()
    # (Without the client's own cookie jar, which would replace the header.)
    script = app.test_client(use_cookies=False)
    headers = {"Cookie": f"token={issued}"}
    assert script.get("/?call=sliders_new", headers=headers).get_json()["slider_id"]
    assert admin(["--config", str(path), "revoke-user", "bob"]) == 0
    assert script.get("/?call=sliders_new", headers=headers).get_json()["facebook_authorize"]


def test_unknown_calls(service):
    app, _, _ = service
    client = app.test_client()
    assert client.get("/?call=drop_tables").get_json()["error"]
    assert client.get("/?call=upload").status_code == 400
    assert client.get("/?call=sliders_share&param=1").status_code == 403
    reply = client.post("/?call=upload&param=1", data={"action": "x"})
    assert reply.status_code == 403 and reply.get_json()["error"]
