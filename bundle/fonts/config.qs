{
  "Arial": {
    "family": "Arial, 'Liberation Sans', Helvetica, sans-serif",
    "import": "",
    "file": "LiberationSans-Regular.ttf"
  },
  "Lato": {
    "family": "'Lato', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Lato:400,700&display=swap",
    "file": "Lato-Regular.ttf",
    "web": {
      "400": "Lato-Regular.ttf",
      "700": "Lato-Bold.ttf"
    }
  },
  "Lobster": {
    "family": "'Lobster', Georgia, cursive",
    "import": "https://fonts.googleapis.com/css?family=Lobster&display=swap",
    "file": "lobster.otf",
    "web": {
      "400": "lobster.otf"
    }
  },
  "Merriweather": {
    "family": "'Merriweather', Georgia, serif",
    "import": "https://fonts.googleapis.com/css?family=Merriweather:400,700&display=swap",
    "file": "",
    "web": {
      "400": "RobotoSlab-Regular.otf",
      "700": "RobotoSlab-Bold.otf"
    },
    "webNote": "Debian packages no Merriweather; served as Roboto Slab, a sturdy serif of similar weight"
  },
  "Montserrat": {
    "family": "'Montserrat', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Montserrat:400,700&display=swap",
    "file": "",
    "web": {
      "400": "Manrope-Regular.ttf",
      "700": "Manrope-Bold.ttf"
    },
    "webNote": "Debian packages no Montserrat; served as Manrope, a geometric sans of similar shapes"
  },
  "Open Sans": {
    "family": "'Open Sans', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Open+Sans:400,700&display=swap",
    "file": "OpenSans-Regular.ttf",
    "web": {
      "400": "OpenSans-Regular.ttf",
      "700": "OpenSans-Bold.ttf"
    }
  },
  "Open Sans Condensed": {
    "family": "'Open Sans Condensed', 'Arial Narrow', sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Open+Sans+Condensed:300,700&display=swap",
    "file": "OpenSans-CondLight.ttf",
    "web": {
      "300": "OpenSans-CondLight.ttf",
      "700": "OpenSans-CondBold.ttf"
    }
  },
  "Oswald": {
    "family": "'Oswald', 'Arial Narrow', sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Oswald:400,700&display=swap",
    "file": "",
    "web": {
      "400": "RobotoCondensed-Regular.ttf",
      "700": "RobotoCondensed-Bold.ttf"
    },
    "webNote": "Debian packages no Oswald; served as Roboto Condensed, a narrow sans"
  },
  "Playfair Display": {
    "family": "'Playfair Display', Georgia, serif",
    "import": "https://fonts.googleapis.com/css?family=Playfair+Display:400,700&display=swap",
    "file": "",
    "web": {
      "400": "Caladea-Regular.ttf",
      "700": "Caladea-Bold.ttf"
    },
    "webNote": "Debian packages no Playfair Display; served as Caladea, a serif with a similar contrast"
  },
  "Raleway": {
    "family": "'Raleway', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Raleway:400,700&display=swap",
    "file": "",
    "web": {
      "400": "Lato-Regular.ttf",
      "700": "Lato-Bold.ttf"
    },
    "webNote": "Debian packages no Raleway; served as Lato, a light humanist sans"
  },
  "Roboto": {
    "family": "'Roboto', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Roboto:400,700&display=swap",
    "file": "Roboto-Regular.ttf",
    "web": {
      "400": "Roboto-Regular.ttf",
      "700": "Roboto-Bold.ttf"
    }
  },
  "Roboto Condensed": {
    "family": "'Roboto Condensed', 'Arial Narrow', sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Roboto+Condensed:400,700&display=swap",
    "file": "RobotoCondensed-Regular.ttf",
    "web": {
      "400": "RobotoCondensed-Regular.ttf",
      "700": "RobotoCondensed-Bold.ttf"
    }
  },
  "Roboto Slab": {
    "family": "'Roboto Slab', Georgia, serif",
    "import": "https://fonts.googleapis.com/css?family=Roboto+Slab:400,700&display=swap",
    "file": "RobotoSlab-Regular.otf",
    "web": {
      "400": "RobotoSlab-Regular.otf",
      "700": "RobotoSlab-Bold.otf"
    }
  },
  "Source Sans Pro": {
    "family": "'Source Sans Pro', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Source+Sans+Pro:400,700&display=swap",
    "file": "",
    "web": {
      "400": "OpenSans-Regular.ttf",
      "700": "OpenSans-Bold.ttf"
    },
    "webNote": "Debian packages no Source Sans Pro; served as Open Sans, a humanist sans"
  },
  "Ubuntu": {
    "family": "'Ubuntu', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Ubuntu:400,700&display=swap",
    "file": "",
    "web": {
      "400": "OpenSans-Regular.ttf",
      "700": "OpenSans-Bold.ttf"
    },
    "webNote": "Debian main packages no Ubuntu font; served as Open Sans, a humanist sans"
  },
  "Verdana": {
    "family": "Verdana, 'DejaVu Sans', Geneva, sans-serif",
    "import": "",
    "file": ""
  },
  "Georgia": {
    "family": "Georgia, 'Times New Roman', serif",
    "import": "",
    "file": ""
  }
}
