"""Reads the service's configuration: a TOML file, named by LUMASHARE_CONFIG or given directly."""

import os
import tomllib

from werkzeug.security import check_password_hash

DEFAULTS = {
    # The address users and the program reach the service at (links and sign-in pages use it).
    "public_url": "http://127.0.0.1:8750",
    # Where the database and the sliders' files live.
    "data_dir": "/var/lib/lumashare",
    "max_file_bytes": 20 * 1024 * 1024,
    "max_slider_bytes": 200 * 1024 * 1024,
    "max_files_per_slider": 2000,
    # How long an unused token stays valid, and how long a sign-in page stays open.
    "token_days": 365,
    "sign_in_minutes": 15,
    "sign_in_attempts": 10,
    # Wrong passwords allowed per user name and per client address within the window, and
    # sign-in pages one client address may open within it. Each check of a password costs
    # a large fraction of a second of processor time on purpose, so these bound the work
    # too. Beyond a limit the service answers 429 with Retry-After.
    "sign_in_window_minutes": 15,
    "sign_in_failures_per_user": 5,
    "sign_in_failures_per_address": 20,
    "sign_ins_per_address": 20,
    # Proxies in front of the service that add X-Forwarded-For (0: clients connect directly).
    # Without it, every client behind a proxy would share the proxy's address and its limits.
    "proxy_count": 0,
    # User name -> password hash (python3 -m lumashare hash-password prints one).
    "users": {},
}


class ConfigError(Exception):
    pass


def load(path=None):
    path = path or os.environ.get("LUMASHARE_CONFIG")
    if not path:
        raise ConfigError("no configuration: set LUMASHARE_CONFIG or pass --config FILE")
    with open(path, "rb") as f:
        values = tomllib.load(f)
    unknown = set(values) - set(DEFAULTS)
    if unknown:
        raise ConfigError(f"{path}: unknown settings: {', '.join(sorted(unknown))}")
    config = dict(DEFAULTS)
    config.update(values)
    config["public_url"] = str(config["public_url"]).rstrip("/")
    config["data_dir"] = os.path.abspath(
        os.path.join(os.path.dirname(os.path.abspath(path)), str(config["data_dir"])))
    for key in ("max_file_bytes", "max_slider_bytes", "max_files_per_slider", "token_days",
                "sign_in_minutes", "sign_in_attempts", "sign_in_window_minutes",
                "sign_in_failures_per_user", "sign_in_failures_per_address",
                "sign_ins_per_address"):
        if not isinstance(config[key], int) or isinstance(config[key], bool) or config[key] <= 0:
            raise ConfigError(f"{path}: {key} must be a positive whole number")
    if not isinstance(config["proxy_count"], int) or not 0 <= config["proxy_count"] <= 5:
        raise ConfigError(f"{path}: proxy_count must be a whole number from 0 to 5")
    if not isinstance(config["users"], dict):
        raise ConfigError(f"{path}: users must be a table of user names and password hashes")
    for user, digest in config["users"].items():
        # Plain passwords are refused: the file holds hashes only.
        if (not isinstance(digest, str) or not digest.startswith(("pbkdf2:", "scrypt:"))
                or digest.count("$") < 2):
            raise ConfigError(f"{path}: the password of {user} is not a hash "
                              "(make one with: python3 -m lumashare hash-password)")
        problem = hash_problem(digest)
        if problem:
            raise ConfigError(f"{path}: the password hash of {user} cannot be checked by this "
                              f"Python ({problem}); make it again here with: "
                              "python3 -m lumashare hash-password")
    return config


# Hash methods (the text before the first "$") this interpreter was seen to check.
_checkable = set()


def hash_problem(digest):
    """Why this interpreter cannot check a password hash, or an empty string.

    A hash made elsewhere may name a digest or scrypt parameters this Python's hashlib does
    not offer; found only at sign-in, every sign-in would fail with a server error. One trial
    check per method is enough, as the outcome depends on the method alone.
    """
    method = digest.split("$", 1)[0]
    cost = _cost_problem(method)
    if cost:
        return cost
    if method in _checkable:
        return ""
    try:
        check_password_hash(digest, "")
    except Exception as error:  # hashlib reports an unusable method in several ways
        return f"{method}: {error}"
    _checkable.add(method)
    return ""


# Every sign-in pays for one check: a hash whose parameters ask for minutes of processor time
# or gigabytes of memory would let each request stall a worker.
MAX_PBKDF2_ITERATIONS = 5_000_000
MAX_SCRYPT_BYTES = 256 * 1024 * 1024


def _cost_problem(method):
    parts = method.split(":")
    try:
        if parts[0] == "pbkdf2" and len(parts) >= 3:
            if int(parts[2]) > MAX_PBKDF2_ITERATIONS:
                return f"{method}: more than {MAX_PBKDF2_ITERATIONS} iterations"
        elif parts[0] == "scrypt" and len(parts) >= 4:
            n, r = int(parts[1]), int(parts[2])
            if 128 * n * r > MAX_SCRYPT_BYTES:
                return f"{method}: needs more than {MAX_SCRYPT_BYTES // (1024 * 1024)} MiB"
    except ValueError:
        return f"{method}: parameters are not numbers"
    return ""
