"""Sliders, tokens and files: rows in SQLite, files on disk, one folder per slider."""

import errno
import fcntl
import hashlib
import ipaddress
import math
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
-- Recent sign-in failures and sign-in pages, by user name or client address. In the database
-- rather than in memory, so that every worker process of the service sees the same counts.
CREATE TABLE IF NOT EXISTS recent (
    kind TEXT NOT NULL,
    key TEXT NOT NULL,
    at REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS recent_key ON recent (kind, key, at);
CREATE INDEX IF NOT EXISTS recent_at ON recent (at);
"""

ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
MAX_NAME_BYTES = 400
MAX_PART_BYTES = 120
MAX_DEPTH = 16
# Rows of recent events kept at most. Expired ones are dropped at every new event, so only a
# flood from very many addresses fills it; then new sign-ins wait instead of old failures
# being forgotten.
MAX_RECENT_ROWS = 200000
# An upload re-checks the slider's room after this many bytes, so that parallel uploads
# cannot overrun the slider's limit by more than this each.
ROOM_CHECK_BYTES = 1024 * 1024
TEMPORARY_PREFIX = ".upload-"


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

    def __init__(self, message, status=400, retry_after=None):
        super().__init__(message)
        self.status = status
        self.retry_after = retry_after


def client_key(address):
    """The key a client address is limited by: the address, or its /64 for IPv6, since one
    IPv6 user commonly holds a whole /64."""
    try:
        ip = ipaddress.ip_address(address or "")
    except ValueError:
        return "unknown"
    if ip.version == 6:
        if ip.ipv4_mapped:
            return str(ip.ipv4_mapped)
        return str(ipaddress.ip_network(f"{ip}/64", strict=False))
    return str(ip)


def remove_if_stale(path):
    """Removes an upload temporary whose writer is gone; True when it was removed.

    A writer holds an exclusive lock on its temporary until the file has its final name; the
    kernel drops the lock when the writer dies, however it dies.
    """
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    except FileNotFoundError:
        return False
    except OSError as error:
        if error.errno == errno.ELOOP:  # a link: never ours, never followed
            os.unlink(path)
            return True
        return False  # not ours to judge (another owner, say): left as it is
    try:
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return False
        try:
            same = os.path.samestat(os.fstat(fd), os.lstat(path))
        except FileNotFoundError:
            return False
        if same:
            os.unlink(path)
        return same
    finally:
        os.close(fd)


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

    # Limits -------------------------------------------------------------------------------

    def reserve(self, db, checks, refusal):
        """Records one event under each (kind, key, limit) of checks, or refuses with 429 when
        any key already had its limit of events within the window, saying refusal and when to
        try again. The check and the record are one transaction, so parallel requests in any
        process cannot pass together. Returns the row ids, for release()."""
        window = self.config["sign_in_window_minutes"] * 60
        now = time.time()
        db.execute("BEGIN IMMEDIATE")
        try:
            db.execute("DELETE FROM recent WHERE at <= ?", (now - window,))
            wait = 0
            for kind, key, limit in checks:
                count, oldest = db.execute(
                    "SELECT COUNT(*), MIN(at) FROM (SELECT at FROM recent WHERE kind = ? AND"
                    " key = ? AND at > ? ORDER BY at DESC LIMIT ?)",
                    (kind, key, now - window, limit)).fetchone()
                if count >= limit:
                    # Free again when the oldest of the last `limit` events leaves the window.
                    wait = max(wait, oldest + window - now)
            if not wait and db.execute("SELECT COUNT(*) FROM recent").fetchone()[0] \
                    >= MAX_RECENT_ROWS:
                wait, refusal = 60, "The service has too many sign-ins to handle."
            if wait:
                db.execute("COMMIT")
                minutes = max(1, math.ceil(wait / 60))
                raise StoreError(f"{refusal} Try again in {minutes} minute"
                                 f"{'s' if minutes > 1 else ''}.", 429,
                                 retry_after=max(1, math.ceil(wait)))
            ids = []
            for kind, key, _limit in checks:
                ids.append(db.execute("INSERT INTO recent (kind, key, at) VALUES (?, ?, ?)",
                                      (kind, key, now)).lastrowid)
            db.execute("COMMIT")
            return ids
        except BaseException:
            if db.in_transaction:
                db.execute("ROLLBACK")
            raise

    def release(self, db, ids):
        db.executemany("DELETE FROM recent WHERE rowid = ?", [(i,) for i in ids])

    def forget(self, db, kind, key):
        db.execute("DELETE FROM recent WHERE kind = ? AND key = ?", (kind, key))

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

    def clean_stale_uploads(self):
        """Removes the upload temporaries of writers that died (a killed worker leaves its
        temporary behind); live uploads of other workers are left alone. Returns the count."""
        removed = 0
        for directory, _, names in os.walk(self.sliders_dir):
            for name in names:
                if name.startswith(TEMPORARY_PREFIX):
                    removed += remove_if_stale(os.path.join(directory, name))
        return removed

    def _live_temporaries(self, folder, own):
        """The sizes of the uploads in progress in a slider's folder, other than our own; stale
        temporaries found on the way are removed."""
        sizes = []
        for directory, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(directory, name)
                if not name.startswith(TEMPORARY_PREFIX) or path == own:
                    continue
                if remove_if_stale(path):
                    continue
                try:
                    sizes.append(os.lstat(path).st_size)
                except FileNotFoundError:
                    pass
        return sizes

    def _check_room(self, db, slider_id, clean, folder, own, size, count_file):
        """Refuses when the slider's stored files, the other uploads in progress and this one
        (size bytes so far) exceed the slider's limits. A replaced file counts once."""
        old = db.execute("SELECT size FROM files WHERE slider_id = ? AND name = ?",
                         (slider_id, clean)).fetchone()
        totals = db.execute("SELECT COUNT(*), COALESCE(SUM(size), 0) FROM files"
                            " WHERE slider_id = ?", (slider_id,)).fetchone()
        if count_file and totals[0] + (0 if old else 1) > self.config["max_files_per_slider"]:
            raise StoreError("The slider has too many files.", 413)
        total = (totals[1] - (old["size"] if old else 0) + size
                 + sum(self._live_temporaries(folder, own)))
        if total > self.config["max_slider_bytes"]:
            raise StoreError(
                f"The slider is larger than {self.config['max_slider_bytes']} bytes.", 413)

    @staticmethod
    def _refuse_clash(folder, clean):
        """A name may not be both a file and a folder: refused with the reason, before anything
        is written."""
        parts = clean.split("/")
        for depth in range(1, len(parts)):
            step = os.path.join(folder, *parts[:depth])
            if os.path.lexists(step) and not os.path.isdir(step):
                raise StoreError(f"Cannot store {clean}: {'/'.join(parts[:depth])} is a file "
                                 "of the slider, not a folder.")
        if os.path.isdir(os.path.join(folder, *parts)):
            raise StoreError(f"Cannot store {clean}: the slider has a folder of that name.")

    @staticmethod
    def _open_temporary(folder):
        """A new locked temporary in the folder: (file, path)."""
        for _ in range(8):
            fd, temporary = tempfile.mkstemp(dir=folder, prefix=TEMPORARY_PREFIX)
            # Blocks only while a clean-up holds the fresh file; if that clean-up took it for
            # a dead writer's and removed it, start again with a new one.
            fcntl.flock(fd, fcntl.LOCK_EX)
            try:
                if os.path.samestat(os.fstat(fd), os.lstat(temporary)):
                    # Unbuffered: the size on disk is what other uploads count.
                    return os.fdopen(fd, "wb", buffering=0), temporary
            except FileNotFoundError:
                pass
            os.close(fd)
        raise StoreError("The service could not make room for the upload; try again.", 503)

    def store_file(self, db, slider, name, stream):
        """Stores one upload within the limits; the stream is read at most one byte too far."""
        clean = clean_name(name)
        if clean is None:
            raise StoreError(f"The file name is not allowed: {name!r}")
        slider_id = slider["id"]
        path = self.path_in_slider(slider_id, clean)
        root = os.path.realpath(self.slider_folder(slider_id))
        limit = self.config["max_file_bytes"]
        out = temporary = None
        try:
            self._refuse_clash(root, clean)
            folder = os.path.dirname(path)
            try:
                os.makedirs(folder, mode=0o750, exist_ok=True)
            except (FileExistsError, NotADirectoryError):
                # Another upload made a file of the same name meanwhile.
                self._refuse_clash(root, clean)
                raise
            # The folders were made by us, but check again: nothing on the way may be a link.
            path = self.path_in_slider(slider_id, clean)
            out, temporary = self._open_temporary(folder)
            # The uploads in progress count against the slider's limit while they last.
            self._check_room(db, slider_id, clean, root, temporary, 0, False)
            size = checked = 0
            while True:
                chunk = stream.read(min(65536, limit + 1 - size))
                if not chunk:
                    break
                size += len(chunk)
                if size > limit:
                    raise StoreError(f"The file is larger than {limit} bytes.", 413)
                view = memoryview(chunk)
                while view:
                    view = view[out.write(view):]
                if size - checked >= ROOM_CHECK_BYTES:
                    self._check_room(db, slider_id, clean, root, temporary, size, False)
                    checked = size
            os.fsync(out.fileno())
            db.execute("BEGIN IMMEDIATE")
            try:
                self._check_room(db, slider_id, clean, root, temporary, size, True)
                try:
                    os.replace(temporary, path)
                except (IsADirectoryError, NotADirectoryError):
                    self._refuse_clash(root, clean)
                    raise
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
        except OSError as error:
            # Told as the system's reason, never as a traceback.
            full = error.errno in (errno.ENOSPC, errno.EDQUOT)
            raise StoreError(f"The service could not store {clean}: {error.strerror}.",
                             507 if full else 500) from error
        finally:
            if temporary is not None and os.path.lexists(temporary):
                os.unlink(temporary)
            # Closing drops the lock only now, after the file has its final name.
            if out is not None:
                out.close()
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
