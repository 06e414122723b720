{
  "Zeta": { "family": "Zeta, serif", "import": "", "file": "zeta.ttf" },
  "Alpha": { "family": "Alpha, sans-serif", "import": "https://fonts.example/alpha.css", "file": "" },
  "beta": { "family": "beta", "import": "" }
}
