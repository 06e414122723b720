"""Sliders, tokens and files: rows in SQLite, files on disk, one folder per slider."""

import hashlib
import os
import secrets
import sqlite3
import tempfile
import time

SCHEMA = """
CREATE TABLE IF NOT EXISTS tokens (
    id INTEGER PRIMARY KEY,
    digest TEXT UNIQUE NOT NULL,
    code_digest TEXT UNIQUE,
    user TEXT,
    created REAL NOT NULL,
    last_used REAL NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    revoked INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS sliders (
    id INTEGER PRIMARY KEY,
    user TEXT NOT NULL,
    created REAL NOT NULL,
    page TEXT,
    shared INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS files (
    slider_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    size INTEGER NOT NULL,
    PRIMARY KEY (slider_id, name)
);
"""

ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
MAX_NAME_BYTES = 400
MAX_PART_BYTES = 120
MAX_DEPTH = 16


def digest(secret):
    return hashlib.sha256(secret.encode("utf-8")).hexdigest()


def base62(n):
    """The slider's code in its link: base 62, least significant digit first."""
    text = ""
    while n:
        text += ALPHABET[n % 62]
        n //= 62
    return text


def from_base62(code):
    """The slider id of a link code, or None; only the one canonical spelling is accepted."""
    if not code or len(code) > 12 or any(c not in ALPHABET for c in code):
        return None
    n = 0
    for c in reversed(code):
        n = n * 62 + ALPHABET.index(c)
    return n if base62(n) == code else None


def clean_name(name):
    """The relative path an upload may be stored under, or None.

    Names come from the network: no absolute paths, no "." or ".." steps, no empty steps, no
    backslashes or control characters, and bounded lengths.
    """
    if not isinstance(name, str) or not name or len(name.encode("utf-8")) > MAX_NAME_BYTES:
        return None
    if any(ord(c) < 0x20 or ord(c) == 0x7F for c in name) or "\\" in name:
        return None
    parts = name.split("/")
    if len(parts) > MAX_DEPTH:
        return None
    for part in parts:
        if part in ("", ".", "..") or len(part.encode("utf-8")) > MAX_PART_BYTES:
            return None
    return "/".join(parts)


class StoreError(Exception):
    """A refusal whose text goes to the client as the reply's "error"."""

    def __init__(self, message, status=400):
        super().__init__(message)
        self.status = status


class Store:
    def __init__(self, config):
        self.config = config
        self.data_dir = config["data_dir"]
        self.sliders_dir = os.path.join(self.data_dir, "sliders")
        os.makedirs(self.sliders_dir, mode=0o750, exist_ok=True)
        self.db_path = os.path.join(self.data_dir, "lumashare.sqlite3")
        with self.connect() as db:
            db.executescript(SCHEMA)

    def connect(self):
        db = sqlite3.connect(self.db_path, timeout=30, isolation_level=None)
        db.row_factory = sqlite3.Row
        db.execute("PRAGMA journal_mode=WAL")
        db.execute("PRAGMA busy_timeout=30000")
        return db

    # Tokens -------------------------------------------------------------------------------

    def start_sign_in(self, db):
        """A new pending token and the code of its sign-in page."""
        token = secrets.token_urlsafe(32)
        code = secrets.token_urlsafe(24)
        now = time.time()
        # Sign-ins that were never completed are of no use once their page has closed.
        db.execute("DELETE FROM tokens WHERE user IS NULL AND created < ?",
                   (now - self.config["sign_in_minutes"] * 60,))
        db.execute("INSERT INTO tokens (digest, code_digest, created, last_used)"
                   " VALUES (?, ?, ?, ?)", (digest(token), digest(code), now, now))
        return token, code

    def user_of(self, db, token):
        """The user an active token belongs to, or None; using it keeps it alive."""
        if not token:
            return None
        row = db.execute("SELECT id, user, last_used FROM tokens WHERE digest = ? AND revoked = 0"
                         " AND user IS NOT NULL", (digest(token),)).fetchone()
        if row is None:
            return None
        if row["user"] not in self.config["users"]:
            return None
        if time.time() - row["last_used"] > self.config["token_days"] * 86400:
            return None
        db.execute("UPDATE tokens SET last_used = ? WHERE id = ?", (time.time(), row["id"]))
        return row["user"]

    def pending(self, db, code):
        """The pending sign-in of a code, or None when unknown, used up or expired."""
        if not code or len(code) > 100:
            return None
        row = db.execute("SELECT * FROM tokens WHERE code_digest = ? AND revoked = 0",
                         (digest(code),)).fetchone()
        if row is None:
            return None
        if time.time() - row["created"] > self.config["sign_in_minutes"] * 60:
            return None
        return row

    def count_attempt(self, db, row):
        db.execute("UPDATE tokens SET attempts = attempts + 1 WHERE id = ?", (row["id"],))
        if row["attempts"] + 1 >= self.config["sign_in_attempts"]:
            db.execute("UPDATE tokens SET revoked = 1 WHERE id = ?", (row["id"],))

    def grant(self, db, row, user):
        db.execute("UPDATE tokens SET user = ?, last_used = ? WHERE id = ?",
                   (user, time.time(), row["id"]))

    def issue_token(self, db, user):
        token = secrets.token_urlsafe(32)
        now = time.time()
        db.execute("INSERT INTO tokens (digest, user, created, last_used) VALUES (?, ?, ?, ?)",
                   (digest(token), user, now, now))
        return token

    def tokens(self, db):
        return db.execute("SELECT id, user, created, last_used, revoked FROM tokens"
                          " WHERE user IS NOT NULL ORDER BY id").fetchall()

    def revoke(self, db, token_id=None, user=None):
        if token_id is not None:
            return db.execute("UPDATE tokens SET revoked = 1 WHERE id = ?", (token_id,)).rowcount
        return db.execute("UPDATE tokens SET revoked = 1 WHERE user = ?", (user,)).rowcount

    # Sliders ------------------------------------------------------------------------------

    def new_slider(self, db, user):
        # Random ids, so that links cannot be counted through.
        while True:
            slider_id = secrets.randbelow(2**40 - 1) + 1
            try:
                db.execute("INSERT INTO sliders (id, user, created) VALUES (?, ?, ?)",
                           (slider_id, user, time.time()))
                return slider_id
            except sqlite3.IntegrityError:
                continue

    def slider(self, db, slider_id):
        return db.execute("SELECT * FROM sliders WHERE id = ?", (slider_id,)).fetchone()

    def owned_slider(self, db, param, user):
        try:
            slider_id = int(param)
        except (TypeError, ValueError):
            raise StoreError("The slider id is missing or not a number.") from None
        row = self.slider(db, slider_id)
        if row is None or row["user"] != user:
            raise StoreError("There is no such slider of yours.", 404)
        return row

    def slider_folder(self, slider_id):
        return os.path.join(self.sliders_dir, str(int(slider_id)))

    def path_in_slider(self, slider_id, name):
        """The file's place on disk, proven to lie inside the slider's folder."""
        folder = os.path.realpath(self.slider_folder(slider_id))
        path = os.path.realpath(os.path.join(folder, name))
        if os.path.commonpath([folder, path]) != folder or path == folder:
            raise StoreError("The file name leaves the slider's folder.")
        return path

    def store_file(self, db, slider, name, stream):
        """Stores one upload within the limits; the stream is read at most one byte too far."""
        clean = clean_name(name)
        if clean is None:
            raise StoreError(f"The file name is not allowed: {name!r}")
        slider_id = slider["id"]
        path = self.path_in_slider(slider_id, clean)
        limit = self.config["max_file_bytes"]
        folder = os.path.dirname(path)
        os.makedirs(folder, mode=0o750, exist_ok=True)
        # The folders were made by us, but check again: nothing on the way may be a link.
        path = self.path_in_slider(slider_id, clean)
        fd, temporary = tempfile.mkstemp(dir=folder, prefix=".upload-")
        size = 0
        try:
            with os.fdopen(fd, "wb") as out:
                while True:
                    chunk = stream.read(min(65536, limit + 1 - size))
                    if not chunk:
                        break
                    size += len(chunk)
                    if size > limit:
                        raise StoreError(f"The file is larger than {limit} bytes.", 413)
                    out.write(chunk)
            db.execute("BEGIN IMMEDIATE")
            try:
                old = db.execute("SELECT size FROM files WHERE slider_id = ? AND name = ?",
                                 (slider_id, clean)).fetchone()
                totals = db.execute("SELECT COUNT(*), COALESCE(SUM(size), 0) FROM files"
                                    " WHERE slider_id = ?", (slider_id,)).fetchone()
                count = totals[0] + (0 if old else 1)
                total = totals[1] - (old["size"] if old else 0) + size
                if count > self.config["max_files_per_slider"]:
                    raise StoreError("The slider has too many files.", 413)
                if total > self.config["max_slider_bytes"]:
                    raise StoreError(
                        f"The slider is larger than {self.config['max_slider_bytes']} bytes.", 413)
                os.replace(temporary, path)
                temporary = None
                db.execute("INSERT OR REPLACE INTO files (slider_id, name, size) VALUES (?, ?, ?)",
                           (slider_id, clean, size))
                # The slider's page is the first page at its top level.
                if slider["page"] is None and "/" not in clean and clean.endswith((".html", ".htm")):
                    db.execute("UPDATE sliders SET page = ? WHERE id = ?", (clean, slider_id))
                db.execute("COMMIT")
            except BaseException:
                db.execute("ROLLBACK")
                raise
        finally:
            if temporary is not None and os.path.exists(temporary):
                os.unlink(temporary)
        return clean

    def stored(self, db, slider_id, name):
        clean = clean_name(name)
        if clean is None:
            return None
        row = db.execute("SELECT name FROM files WHERE slider_id = ? AND name = ?",
                         (slider_id, clean)).fetchone()
        if row is None:
            return None
        try:
            return self.path_in_slider(slider_id, clean)
        except StoreError:
            return None
