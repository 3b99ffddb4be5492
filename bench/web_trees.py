"""Serves a copy of web/ from an earlier commit beside the current pages, so that one run can show or
measure both: `git archive HEAD~n web | tar -x -C /tmp/before` gives /tmp/before/web."""
import os
import re

BEFORE = "before/"


def serve_before(eng, folder):
    """Serves every file of `folder` under vellumtide://app/before/; its pages load their own scripts, style
    sheets and fonts from there (the font sheet's name and contents change between trees)."""
    eng._serve_app_scheme()
    for base, _dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                data = f.read()
            rel = os.path.relpath(path, folder).replace(os.sep, "/")
            if name.endswith(".html"):
                data = re.sub(rb'(src|href)="/', rb'\1="/' + BEFORE.encode(), data)
            eng._app_pages["/" + BEFORE + rel] = data
