#!/usr/bin/env python3
"""Every PHP file of the WordPress plugin and the Joomla module templates passes `php -l`.

The module templates still hold their dollar-delimited parameter names here; they are
written so that the unfilled template is valid PHP too (the exported files are checked by
the Joomla test)."""
import os
import subprocess

import cmstest

checks = cmstest.Checks()
found = []
for folder in ("wordpress", "joomla", "joomla25"):
    for root, _dirs, files in os.walk(os.path.join(cmstest.TEMPLATES, folder)):
        found += [os.path.join(root, f) for f in files if f.endswith(".php")]

expected = {"admin-bar.php", "admin.php", "api.php", "lumarail.php", "helpers.php",
            "list-table.php", "uninstall.php", "default.php", "mod_pemberlin.php"}
checks.check(expected <= {os.path.basename(f) for f in found}, "all PHP files are present",
             sorted(found))
for path in sorted(found):
    message = cmstest.php_lint(path)
    checks.check(message is None, "php -l " + os.path.relpath(path, cmstest.TEMPLATES), message)
    # Called by its address, outside the host, a file must stop before doing anything.
    result = subprocess.run([cmstest.php(), "-d", "display_errors=stderr", path],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            timeout=60, cwd=os.path.dirname(path))
    checks.check(result.returncode == 0 and result.stdout.strip() in ("", "Restricted access")
                 and not result.stderr.strip(),
                 "%s stops when called directly" % os.path.relpath(path, cmstest.TEMPLATES),
                 result.stdout + result.stderr)
checks.finish()
