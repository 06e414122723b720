"""The application for a WSGI server: gunicorn 'lumashare.wsgi:app' (configuration from
LUMASHARE_CONFIG)."""

from . import create_app

app = create_app()
