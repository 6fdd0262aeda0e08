"""scripts/deb-src-entry, which set-up uses to add the source archive: from the machine's own apt
sources (deb822 *.sources files and one-line sources.list entries) it takes the first `deb`
entry for the system's release with the component main, with its URI, suite and Signed-By, and
says so when there is none."""

import os
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "deb-src-entry")

DEBIAN = """Types: deb
# http://snapshot.debian.org/archive/debian/20250520T000000Z
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""
KEY = (" -----BEGIN PGP PUBLIC KEY BLOCK-----\n"
       " .\n"
       " mDMEZxyz\n"
       " -----END PGP PUBLIC KEY BLOCK-----")


def entry(uri, suite, signed_by=None):
    text = f"Types: deb-src\nURIs: {uri}\nSuites: {suite}\nComponents: main\n"
    return text + (f"Signed-By:{signed_by}\n" if signed_by else "")


class DebSrcEntryTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vantorel-sources-")
        self.addCleanup(shutil.rmtree, self.folder)

    def run_on(self, files, release="bookworm"):
        paths = []
        for name, text in files:
            paths.append(os.path.join(self.folder, name))
            with open(paths[-1], "w") as out:
                out.write(text)
        return subprocess.run(["sh", SCRIPT, "--release", release, *paths],
                              capture_output=True, text=True, timeout=30)

    def test_the_first_entry_of_the_release_is_taken(self):
        # (case, source files in apt's order, the entry expected); the release is bookworm
        # unless a case says otherwise.
        cases = [
            ("a Debian machine's debian.sources", [("debian.sources", DEBIAN)],
             entry("http://deb.debian.org/debian", "bookworm",
                   " /usr/share/keyrings/debian-archive-keyring.gpg")),
            ("one-line entries with options; -updates and -security are not releases",
             [("sources.list",
               "# deb http://commented.example/debian bookworm main\n"
               "deb-src http://src.example/debian bookworm main\n"
               "deb http://mirror.example/debian bookworm-updates main\n"
               "deb [arch=amd64 signed-by=/etc/apt/keyrings/mirror.gpg] "
               "http://mirror.example/debian bookworm main contrib\n"
               "deb http://other.example/debian bookworm main\n")],
             entry("http://mirror.example/debian", "bookworm", " /etc/apt/keyrings/mirror.gpg")),
            ("other vendors' archives first: their suites or components are not the release's",
             [("docker.sources", "Types: deb\nURIs: https://docker.example/linux/debian\n"
               "Suites: bookworm\nComponents: stable\nSigned-By: /etc/apt/keyrings/d.asc\n"),
              ("vendor.list", "deb [ arch=amd64 ] https://vendor.example/apt stable main\n"),
              ("debian.sources", DEBIAN)],
             entry("http://deb.debian.org/debian", "bookworm",
                   " /usr/share/keyrings/debian-archive-keyring.gpg")),
            ("release unknown: any suite without an ending; spaces inside the brackets",
             [("sources.list", "deb [ trusted=yes ] http://mirror.example/debian trixie main\n")],
             entry("http://mirror.example/debian", "trixie"), ""),
            ("sources.list comes before sources.list.d",
             [("sources.list", "deb http://first.example/debian bookworm main"),
              ("debian.sources", DEBIAN)],
             entry("http://first.example/debian", "bookworm")),
            # apt reads these two entries as one source with the key: a deb-src entry of that
            # source without it makes apt refuse the whole list.
            ("a fresh debootstrap: sources.list's line without a key, the same archive with it",
             [("sources.list", "deb http://deb.debian.org/debian/ bookworm main\n"),
              ("debian.sources", DEBIAN)],
             entry("http://deb.debian.org/debian/", "bookworm",
                   " /usr/share/keyrings/debian-archive-keyring.gpg")),
            ("a disabled stanza, then one of several types with the key inside it",
             [("off.sources", DEBIAN.replace("Types: deb\n", "Types: deb\nEnabled: no\n", 1)
               .split("\n\n")[0] + "\n"),
              ("mirror.sources", "Types: deb-src deb\nURIs: https://mirror.example/debian "
               "http://backup.example/debian\nSuites: sid\nComponents: main\n"
               "Signed-By:\n" + KEY + "\n")],
             entry("https://mirror.example/debian", "sid", "\n" + KEY), "sid"),
        ]
        for name, files, expected, *release in cases:
            with self.subTest(name):
                result = self.run_on(files, *release)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(result.stdout, expected)

    def test_without_a_deb_entry_it_says_so(self):
        cases = [
            ("only source entries",
             [("vantorel-deb-src.sources", entry("http://x.example/debian", "bookworm"))]),
            ("only -security",
             [("sources.list", "deb http://s.example/debian bookworm-security main\n")]),
            ("only another release", [("debian.sources", DEBIAN.replace("bookworm", "trixie"))]),
            ("no files", []),
        ]
        for name, files in cases:
            with self.subTest(name):
                result = self.run_on(files) if files else subprocess.run(
                    ["sh", SCRIPT, "--release", "bookworm",
                     os.path.join(self.folder, "missing.sources")],
                    capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertIn('no "deb" entry', result.stderr)


if __name__ == "__main__":
    unittest.main()
