"""Starts the sharing service with gunicorn on 127.0.0.1 for tests and benchmarks.

As a program: python3 servicerunner.py FOLDER [USER:PASSWORD...] prints "URL <address>" and
"DATA <folder>" once the service answers, and serves until it is terminated.
"""

import os
import signal
import socket
import subprocess
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SERVICE = os.path.dirname(HERE)
sys.path.insert(0, SERVICE)

from werkzeug.security import generate_password_hash  # noqa: E402


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class RunningService:
    def __init__(self, folder, users, **settings):
        self.folder = folder
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}"
        self.data = os.path.join(folder, "data")
        self.config = os.path.join(folder, "config.toml")
        lines = [f'public_url = "{self.url}"', 'data_dir = "data"']
        lines += [f"{k} = {v}" for k, v in settings.items()]
        lines.append("[users]")
        lines += [f'{u} = "{generate_password_hash(p)}"' for u, p in users.items()]
        with open(self.config, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.log = open(os.path.join(folder, "service.log"), "wb")
        env = dict(os.environ, LUMASHARE_CONFIG=self.config)
        self.process = subprocess.Popen(
            ["/bin/sh", os.path.join(SERVICE, "run.sh"), self.config, f"127.0.0.1:{self.port}"],
            env=dict(env, LUMASHARE_WORKERS="2"), stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        deadline = time.time() + 60
        while True:
            try:
                urllib.request.urlopen(self.url + "/", timeout=2).read()
                break
            except OSError:
                if self.process.poll() is not None or time.time() > deadline:
                    self.stop()
                    raise RuntimeError("the sharing service did not start; see "
                                       + os.path.join(folder, "service.log"))
                time.sleep(0.2)

    def admin(self, *args):
        return subprocess.run([sys.executable, "-m", "lumashare", "--config", self.config, *args],
                              cwd=SERVICE, check=True, capture_output=True, text=True).stdout

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def main():
    folder = sys.argv[1]
    users = dict(arg.split(":", 1) for arg in sys.argv[2:]) or {"alice": "wonderland"}
    stopping = []
    # Only note the signal here: stopping inside the handler would wait on the child while
    # the interrupted main loop holds the same wait.
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    service = RunningService(folder, users)
    print(f"URL {service.url}", flush=True)
    print(f"DATA {service.data}", flush=True)
    try:
        while not stopping and service.process.poll() is None:
            time.sleep(0.2)
    except KeyboardInterrupt:
        pass
    finally:
        service.stop()


if __name__ == "__main__":
    main()
