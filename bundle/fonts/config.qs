{
  "Arial": {
    "family": "Arial, 'Liberation Sans', Helvetica, sans-serif",
    "import": "",
    "file": "LiberationSans-Regular.ttf"
  },
  "Lato": {
    "family": "'Lato', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Lato:400,700&display=swap",
    "file": "Lato-Regular.ttf"
  },
  "Lobster": {
    "family": "'Lobster', Georgia, cursive",
    "import": "https://fonts.googleapis.com/css?family=Lobster&display=swap",
    "file": "lobster.otf"
  },
  "Merriweather": {
    "family": "'Merriweather', Georgia, serif",
    "import": "https://fonts.googleapis.com/css?family=Merriweather:400,700&display=swap",
    "file": ""
  },
  "Montserrat": {
    "family": "'Montserrat', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Montserrat:400,700&display=swap",
    "file": ""
  },
  "Open Sans": {
    "family": "'Open Sans', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Open+Sans:400,700&display=swap",
    "file": "OpenSans-Regular.ttf"
  },
  "Open Sans Condensed": {
    "family": "'Open Sans Condensed', 'Arial Narrow', sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Open+Sans+Condensed:300,700&display=swap",
    "file": "OpenSans-CondLight.ttf"
  },
  "Oswald": {
    "family": "'Oswald', 'Arial Narrow', sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Oswald:400,700&display=swap",
    "file": ""
  },
  "Playfair Display": {
    "family": "'Playfair Display', Georgia, serif",
    "import": "https://fonts.googleapis.com/css?family=Playfair+Display:400,700&display=swap",
    "file": ""
  },
  "Raleway": {
    "family": "'Raleway', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Raleway:400,700&display=swap",
    "file": ""
  },
  "Roboto": {
    "family": "'Roboto', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Roboto:400,700&display=swap",
    "file": "Roboto-Regular.ttf"
  },
  "Roboto Condensed": {
    "family": "'Roboto Condensed', 'Arial Narrow', sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Roboto+Condensed:400,700&display=swap",
    "file": "RobotoCondensed-Regular.ttf"
  },
  "Roboto Slab": {
    "family": "'Roboto Slab', Georgia, serif",
    "import": "https://fonts.googleapis.com/css?family=Roboto+Slab:400,700&display=swap",
    "file": "RobotoSlab-Regular.otf"
  },
  "Source Sans Pro": {
    "family": "'Source Sans Pro', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Source+Sans+Pro:400,700&display=swap",
    "file": ""
  },
  "Ubuntu": {
    "family": "'Ubuntu', 'Helvetica Neue', Arial, sans-serif",
    "import": "https://fonts.googleapis.com/css?family=Ubuntu:400,700&display=swap",
    "file": ""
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
