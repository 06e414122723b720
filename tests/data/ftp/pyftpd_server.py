#!/usr/bin/python3
"""Runs an FTP server on 127.0.0.1 for the tests, with one user, and prints its port.

Usage: pyftpd_server.py --home DIR --user NAME --password PW [--idle-timeout SECONDS]
                         [--certfile PEM --keyfile PEM]
With a certificate the server speaks FTPS (explicit TLS) and refuses clear-text logins and
data connections.
The first line on stdout is "PORT <number>"; the server runs until it is terminated.
"""
import argparse
import logging
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--idle-timeout", type=float, default=300)
    parser.add_argument("--certfile")
    parser.add_argument("--keyfile")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm="elradfmwMT")

    class Handler(TLS_FTPHandler if args.certfile else FTPHandler):
        pass

    if args.certfile:
        Handler.certfile = args.certfile
        Handler.keyfile = args.keyfile
        Handler.tls_control_required = True
        Handler.tls_data_required = True

    Handler.authorizer = authorizer
    Handler.timeout = args.idle_timeout
    # A wrong password is answered at once rather than after the default pause.
    Handler.auth_failed_timeout = 0
    logging.basicConfig(level=logging.DEBUG if os.environ.get("PYFTPD_DEBUG") else logging.WARNING)

    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT", server.address[1], flush=True)
    # A poll interval, because with a blocking poll pyftpdlib 1.5 misses the idle time-out.
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()
