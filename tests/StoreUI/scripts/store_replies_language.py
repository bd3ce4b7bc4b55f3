#!/usr/bin/env python3
"""The fake services answer each store request in the language it asks for.

store_replies_language.py FAKESERVICES CATALOGUE
Starts FAKESERVICES on loopback with the sample CATALOGUE (storec --catalogue) and asks
each store route as the game does, with its language as "langCode" (product service) or
"language" (message service): French for "fr" and "fr-CA", English for "en", "de" or no
language at all. Exits 0, or 1 with the reason."""
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request

# Route, language parameter, a path to one text in the reply, English, French.
TEXTS = [
    ("/product/api/core/getAvailableItems", "langCode", ("productData", 0, "title"), "Red Sofa", "Canapé rouge"),
    ("/product/api/core/getAvailableItems", "langCode", ("productData", 2, "desc"),
     "Lights the garden at night.", "Éclaire le jardin la nuit."),
    ("/product/api/core/getMTXGameCategories", "langCode", ("gameCategoryData", 1, "title"), "Clothes", "Vêtements"),
    ("/m2u/api/core/getTickers", "language", ("tickers", 0, "message"),
     "The garden lamp is new!", "La lampe de jardin est arrivée !"),
    ("/m2u/api/core/getBanners", "language", ("banners", 0, "title"), "New furniture", "Nouveaux meubles"),
    ("/m2u/api/core/getBanner", "language", ("title",), "Welcome to the store", "Bienvenue dans la boutique"),
]
LANGUAGES = [("fr", True), ("fr-CA", True), ("en", False), ("de", False), (None, False)]


def fetch(url):
    with urllib.request.urlopen(url, timeout=10) as reply:
        return json.loads(reply.read().decode("utf-8"))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: store_replies_language.py FAKESERVICES CATALOGUE")
    with tempfile.TemporaryDirectory() as tmp:
        port_file = os.path.join(tmp, "port")
        with open(os.path.join(tmp, "fake.log"), "w") as log:
            server = subprocess.Popen([sys.argv[1], "--catalogue", sys.argv[2], "--port-file", port_file], stderr=log)
        try:
            for _ in range(100):
                if os.path.exists(port_file) and os.path.getsize(port_file):
                    break
                time.sleep(0.1)
            else:
                sys.exit("the fake services did not start")
            base = open(port_file).read().strip()
            failures = []
            english_sizes = None
            for route, parameter, where, english, french in TEXTS:
                for code, is_french in LANGUAGES:
                    query = "?sellId=1234" + ("&%s=%s" % (parameter, code) if code else "")
                    reply = fetch(base + route + query)
                    text = reply
                    for key in where:
                        text = text[key]
                    want = french if is_french else english
                    if text != want:
                        failures.append("%s%s: %r, not %r" % (route, query, text, want))
            # The French item list announces the same packs, sizes and addresses.
            lists = [fetch(base + "/product/api/core/getAvailableItems?langCode=" + c)["productData"] for c in ("en", "fr")]
            for en, fr in zip(*lists):
                if {k: v for k, v in en.items() if k not in ("title", "desc")} != \
                        {k: v for k, v in fr.items() if k not in ("title", "desc")}:
                    failures.append("item %s differs in more than its texts" % en.get("sellId"))
        finally:
            server.terminate()
            server.wait()
    if failures:
        sys.exit("\n".join(failures))
    print("store replies: %d texts follow the request's language" % len(TEXTS))


main()
