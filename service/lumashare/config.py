"""Reads the service's configuration: a TOML file, named by LUMASHARE_CONFIG or given directly."""

import os
import tomllib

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
                "sign_in_minutes", "sign_in_attempts"):
        if not isinstance(config[key], int) or config[key] <= 0:
            raise ConfigError(f"{path}: {key} must be a positive whole number")
    for user, digest in config["users"].items():
        # Plain passwords are refused: the file holds hashes only.
        if not isinstance(digest, str) or not digest.startswith(("pbkdf2:", "scrypt:")):
            raise ConfigError(f"{path}: the password of {user} is not a hash "
                              "(make one with: python3 -m lumashare hash-password)")
    return config
