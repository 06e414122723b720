"""The web application: the client protocol at "/", the sign-in pages, and the shared sliders."""

import mimetypes
import os
import posixpath

from flask import Flask, g, jsonify, redirect, render_template_string, request, send_file
from werkzeug.exceptions import HTTPException, NotFound, RequestEntityTooLarge
from werkzeug.middleware.proxy_fix import ProxyFix
from werkzeug.security import check_password_hash, generate_password_hash

from . import config as configuration
from .store import Store, StoreError, base62, client_key, digest, from_base62

# Content types of what an export contains; anything else is served as plain bytes.
CONTENT_TYPES = {
    ".html": "text/html",
    ".htm": "text/html",
    ".css": "text/css",
    ".js": "text/javascript",
    ".json": "application/json",
    ".xml": "application/xml",
    ".txt": "text/plain",
    ".jpg": "image/jpeg",
    ".jpeg": "image/jpeg",
    ".png": "image/png",
    ".gif": "image/gif",
    ".webp": "image/webp",
    ".svg": "image/svg+xml",
    ".ico": "image/x-icon",
    ".woff": "font/woff",
    ".woff2": "font/woff2",
    ".ttf": "font/ttf",
    ".otf": "font/otf",
    ".eot": "application/vnd.ms-fontobject",
    ".mp3": "audio/mpeg",
    ".ogg": "audio/ogg",
    ".wav": "audio/wav",
}

# A shared slider is somebody's page on our address: it runs in a sandbox of its own origin,
# so its scripts can never act on the service's pages.
SLIDER_POLICY = ("sandbox allow-scripts allow-popups allow-popups-to-escape-sandbox "
                 "allow-top-navigation-by-user-activation")
PAGE_POLICY = "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'"

SIGN_IN_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Sign in to share sliders</title>
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
body { font: 16px/1.5 sans-serif; max-width: 26em; margin: 3em auto; padding: 0 1em; color: #222; }
label { display: block; margin-top: 1em; }
input { font: inherit; width: 100%; box-sizing: border-box; padding: .4em; }
button { font: inherit; margin-top: 1.5em; padding: .5em 1.5em; }
.message { padding: .6em .8em; border-radius: 4px; background: #fdecea; color: #8a1c12; }
.done { background: #e8f5e9; color: #1b5e20; }
</style></head>
<body>
<main>
<h1>Share sliders</h1>
{% if done %}
<p class="message done" role="status">You are signed in as {{ user }}. Return to Lumarail: it
continues on its own. You may close this page.</p>
{% elif gone %}
<p class="message" role="alert">This sign-in page has expired or was already used. Start
publishing again in Lumarail.</p>
{% else %}
<p>Lumarail asks to publish sliders in your name. Sign in to allow it.</p>
{% if message %}<p class="message" role="alert">{{ message }}</p>{% endif %}
<form method="post" action="{{ action }}">
<input type="hidden" name="code" value="{{ code }}">
<label for="user">User name</label>
<input id="user" name="user" autocomplete="username" required value="{{ user }}">
<label for="password">Password</label>
<input id="password" name="password" type="password" autocomplete="current-password" required>
<button type="submit">Sign in</button>
</form>
{% endif %}
</main>
</body></html>
"""

# Checked against unknown user names too, so that a reply's timing does not tell who exists.
_DUMMY_HASH = generate_password_hash("not a password")


def create_app(config=None):
    """The application for a configuration (a dict as config.load returns, or a file path)."""
    if not isinstance(config, dict):
        config = configuration.load(config)
    app = Flask(__name__)
    app.config["LUMASHARE"] = config
    # Requests larger than one file plus its form fields are refused before they are read.
    app.config["MAX_CONTENT_LENGTH"] = config["max_file_bytes"] + 64 * 1024
    if config["proxy_count"]:
        app.wsgi_app = ProxyFix(app.wsgi_app, x_for=config["proxy_count"])
    store = Store(config)
    removed = store.clean_stale_uploads()
    if removed:
        app.logger.warning("removed %d upload temporaries left by stopped workers", removed)
    secure = config["public_url"].startswith("https://")

    def db():
        if "db" not in g:
            g.db = store.connect()
        return g.db

    @app.teardown_appcontext
    def close_db(_error):
        connection = g.pop("db", None)
        if connection is not None:
            connection.close()

    def reply(status=200, **values):
        values.setdefault("error", "")
        response = jsonify(values)
        response.status_code = status
        response.headers["Cache-Control"] = "no-store"
        return response

    def with_token(response, token):
        response.set_cookie("token", token, max_age=config["token_days"] * 86400, path="/",
                            secure=secure, httponly=True, samesite="Strict")
        return response

    @app.errorhandler(RequestEntityTooLarge)
    def too_large(_error):
        return reply(413, error=f"The file is larger than {config['max_file_bytes']} bytes.")

    def retry_later(response, error):
        if error.retry_after:
            response.headers["Retry-After"] = str(error.retry_after)
        return response

    @app.errorhandler(StoreError)
    def refused(error):
        return retry_later(reply(error.status, error=str(error)), error)

    def address():
        return client_key(request.remote_addr)

    # -- The client protocol -----------------------------------------------------------------

    @app.route("/", methods=["GET", "POST"])
    def api():
        call = request.args.get("call", "")
        if call == "sliders_new" and request.method == "GET":
            return sliders_new()
        if call == "upload" and request.method == "POST":
            return upload()
        if call == "sliders_share" and request.method == "GET":
            return sliders_share()
        if not call and request.method == "GET":
            return reply(error="This is a sharing service for Lumarail sliders.")
        return reply(400, error="Unknown call.")

    def sliders_new():
        token = request.cookies.get("token", "")
        user = store.user_of(db(), token)
        if user is None:
            # Sign-in pages are what wrong passwords are tried on: one address gets few.
            store.reserve(db(), [("page", address(), config["sign_ins_per_address"])],
                          "Too many sign-ins from this address.")
            token, code = store.start_sign_in(db())
            base = config["public_url"]
            # An ordinary protocol answer: the client reads "error" and the addresses.
            return with_token(reply(
                error="Please sign in to the sharing service in your browser.",
                facebook_authorize=f"{base}/authorize?code={code}",
                authorization_status=f"{base}/authorize/status?code={code}"), token)
        slider_id = store.new_slider(db(), user)
        return with_token(reply(slider_id=str(slider_id)), token)

    def signed_in_user():
        user = store.user_of(db(), request.cookies.get("token", ""))
        if user is None:
            raise StoreError("You are not signed in to the sharing service.", 403)
        return user

    def upload():
        user = signed_in_user()
        slider = store.owned_slider(db(), request.args.get("param"), user)
        uploaded = request.files.get("uploaded")
        if uploaded is None:
            raise StoreError("The upload carries no file.")
        # The "filename" field holds the name exactly; the file part's name is the fallback.
        name = request.form.get("filename") or uploaded.filename or ""
        store.store_file(db(), slider, name, uploaded.stream)
        return reply()

    def sliders_share():
        user = signed_in_user()
        slider = store.owned_slider(db(), request.args.get("param"), user)
        if slider["page"] is None:
            raise StoreError("The slider has no page yet.", 409)
        db().execute("UPDATE sliders SET shared = 1 WHERE id = ?", (slider["id"],))
        return reply(link=f"{config['public_url']}/s/{base62(slider['id'])}/")

    # -- Sign-in ----------------------------------------------------------------------------

    def page(status=200, **values):
        values.setdefault("action", f"{config['public_url']}/authorize")
        values.setdefault("user", "")
        response = app.response_class(render_template_string(SIGN_IN_PAGE, **values),
                                      status=status, mimetype="text/html")
        response.headers["Content-Security-Policy"] = PAGE_POLICY
        response.headers["X-Frame-Options"] = "DENY"
        response.headers["Cache-Control"] = "no-store"
        response.headers["Referrer-Policy"] = "no-referrer"
        return response

    @app.get("/authorize")
    def authorize_page():
        code = request.args.get("code", "")
        row = store.pending(db(), code)
        if row is None:
            return page(404, gone=True)
        if row["user"] is not None:
            return page(done=True, user=row["user"])
        return page(code=code)

    @app.post("/authorize")
    def authorize():
        code = request.form.get("code", "")
        user = request.form.get("user", "")
        password = request.form.get("password", "")
        row = store.pending(db(), code)
        if row is None:
            return page(404, gone=True)
        if row["user"] is not None:
            return page(done=True, user=row["user"])
        # Counted as failures before the password is checked, for every sign-in page alike,
        # so that neither new pages nor parallel requests get more tries; a right password
        # takes its own back. Beyond a limit the password is not checked at all.
        user_key = digest(user)
        try:
            reserved = store.reserve(db(), [
                ("user", user_key, config["sign_in_failures_per_user"]),
                ("address", address(), config["sign_in_failures_per_address"])],
                "Too many wrong passwords for this user name or from this address.")
        except StoreError as error:
            if error.status != 429:
                raise
            return retry_later(page(429, code=code, user=user, message=str(error)), error)
        hashed = config["users"].get(user)
        valid = check_password_hash(hashed or _DUMMY_HASH, password)
        if hashed is None or not valid:
            store.count_attempt(db(), row)
            return page(401, code=code, user=user, message="The user name or password is wrong.")
        store.release(db(), reserved)
        store.forget(db(), "user", user_key)
        store.grant(db(), row, user)
        return page(done=True, user=user)

    @app.get("/authorize/status")
    def authorize_status():
        row = store.pending(db(), request.args.get("code", ""))
        if row is None:
            return reply(404, ready=False, error="This sign-in has expired.")
        return reply(ready=row["user"] is not None)

    # -- Shared sliders ---------------------------------------------------------------------

    def serve(code, name, prefix):
        slider_id = from_base62(code)
        slider = store.slider(db(), slider_id) if slider_id else None
        if slider is None or not slider["shared"]:
            raise NotFound()
        if name is None:
            return redirect(f"{prefix}/{code}/", 301)
        if name == "":
            name = slider["page"]
        path = store.stored(db(), slider_id, name)
        if path is None or not os.path.isfile(path):
            raise NotFound()
        extension = posixpath.splitext(name)[1].lower()
        content_type = CONTENT_TYPES.get(extension) or "application/octet-stream"
        response = send_file(path, mimetype=content_type, conditional=True, max_age=300)
        response.headers["X-Content-Type-Options"] = "nosniff"
        response.headers["Content-Security-Policy"] = SLIDER_POLICY
        # The sandboxed page has an origin of its own; its fonts still have to load.
        response.headers["Access-Control-Allow-Origin"] = "*"
        return response

    @app.get("/s/<code>")
    def slider_redirect(code):
        return serve(code, None, "/s")

    @app.get("/s/<code>/")
    @app.get("/s/<code>/<path:name>")
    def slider_file(code, name=""):
        return serve(code, name, "/s")

    # The program's own spelling of a link: host "s." + the service's host, path the code.
    @app.get("/<code>")
    @app.get("/<code>/")
    @app.get("/<code>/<path:name>")
    def slider_on_own_host(code, name=None):
        if not request.host.startswith("s."):
            raise NotFound()
        if name is None and request.path.endswith("/"):
            name = ""
        return serve(code, name, "")

    @app.errorhandler(HTTPException)
    def http_error(error):
        if request.path == "/" and request.args.get("call"):
            return reply(error.code or 500, error=error.description)
        return error

    mimetypes.init()
    return app
