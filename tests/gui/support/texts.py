#!/usr/bin/python3
"""Window titles and other words on screen in the language the test runs in, looked up the way
the program looks them up (LANGUAGE, LC_ALL, LC_MESSAGES, LANG): its own texts in the catalogues
the build compiled, GTK's and the engine's in the system's. A test that waits for a dialog by its
title finds it in C.UTF-8 and in zh_CN.UTF-8 alike.

    new_windows(session, known, text("Print", "gtk30"))
"""
import functools
import gettext
import os

from harness import BINARY

# The build tree's catalogues lie beside the test build.
PROGRAM_LOCALE_DIR = (os.environ.get("TELVANE_LOCALE_DIR")
                      or os.path.join(os.path.dirname(BINARY), "locale"))
SYSTEM_LOCALE_DIR = "/usr/share/locale"


@functools.lru_cache(maxsize=None)
def _catalogue(domain):
    folder = PROGRAM_LOCALE_DIR if domain == "telvane" else SYSTEM_LOCALE_DIR
    # No catalogue for the language: the texts stay the English source, as in the program.
    return gettext.translation(domain, folder, fallback=True)


def text(message, domain="telvane", context=None):
    """message as the program shows it; domain "gtk30" for GTK's own dialogs, "WebKitGTK-4.1"
    for the engine's."""
    t = _catalogue(domain)
    return t.pgettext(context, message) if context else t.gettext(message)

