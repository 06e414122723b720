"""Administration: python3 -m lumashare [--config FILE] COMMAND

  hash-password        read a password (twice) and print its hash for the users table
  check                check the configuration (each password hash included) and say so
  issue-token USER     print a new token for USER (for scripts: LUMARAIL_SHARE_TOKEN)
  tokens               list the tokens that were granted
  revoke ID            revoke one token
  revoke-user USER     revoke every token of USER
"""

import argparse
import datetime
import getpass
import sys

from werkzeug.security import generate_password_hash

from . import config as configuration
from .store import Store


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m lumashare", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--config", help="configuration file (default: $LUMASHARE_CONFIG)")
    parser.add_argument("command", choices=["hash-password", "check", "issue-token", "tokens",
                                            "revoke", "revoke-user"])
    parser.add_argument("argument", nargs="?")
    args = parser.parse_args(argv)

    if args.command == "hash-password":
        if sys.stdin.isatty():
            password = getpass.getpass("Password: ")
            if password != getpass.getpass("Again: "):
                print("The passwords differ.", file=sys.stderr)
                return 1
        else:
            password = sys.stdin.readline().rstrip("\n")
        if not password:
            print("An empty password is not allowed.", file=sys.stderr)
            return 1
        print(generate_password_hash(password))
        return 0

    try:
        config = configuration.load(args.config)
    except (OSError, configuration.ConfigError) as error:
        print(f"lumashare: {error}", file=sys.stderr)
        return 2
    if args.command == "check":
        print(f"The configuration is usable: {len(config['users'])} user(s).")
        return 0
    store = Store(config)
    db = store.connect()
    try:
        if args.command == "issue-token":
            if args.argument not in config["users"]:
                print(f"lumashare: no such user: {args.argument}", file=sys.stderr)
                return 2
            print(store.issue_token(db, args.argument))
        elif args.command == "tokens":
            for row in store.tokens(db):
                used = datetime.datetime.fromtimestamp(row["last_used"]).isoformat(" ", "seconds")
                state = "revoked" if row["revoked"] else "active"
                print(f"{row['id']}\t{row['user']}\t{state}\tlast used {used}")
        elif args.command == "revoke":
            if not args.argument or not args.argument.isdigit():
                print("lumashare: revoke needs a token id (see: tokens)", file=sys.stderr)
                return 2
            print(f"{store.revoke(db, token_id=int(args.argument))} token(s) revoked")
        elif args.command == "revoke-user":
            print(f"{store.revoke(db, user=args.argument)} token(s) revoked")
    finally:
        db.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
