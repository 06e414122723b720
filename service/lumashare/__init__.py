"""A small self-hostable sharing service for Lumarail sliders.

It speaks the protocol of the program's sharing client: GET /?call=sliders_new,
POST /?call=upload&param=ID (multipart), GET /?call=sliders_share&param=ID, the cookie
"token", and JSON replies with "error", "slider_id", "facebook_authorize",
"authorization_status", "ready" and "link". Users sign in on the service's own page.
"""

from .app import create_app

__all__ = ["create_app"]
