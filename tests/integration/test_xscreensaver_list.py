"""The command that puts Vantorel into the xscreensaver daemon's list in ~/.xscreensaver: only
the list's end changes, the file is replaced whole, a missing file starts from the system's list,
and a second run changes nothing. With --remove it takes our entries out again and leaves the
rest of the file as it was."""

import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest

import harness

COMMAND = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                       "xscreensaver", "vantorel-add-to-xscreensaver")

# A settings file in the layout the daemon's settings program writes, with resources after the
# list and a selected program whose index must stay valid.
HEAD = ("# XScreenSaver Preferences File\n"
        "# Written by xscreensaver-settings 6.06 for someone on Thu Dec 17 08:00:00 2026.\n"
        "\n"
        "timeout:\t0:10:00\n"
        "mode:\t\tone\n"
        "selected:\t1\n"
        "\n")
LIST = ("programs:\t\t\t\t\t\t\t\t      \\\n"
        "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
        "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
        "  GL: \t\t\t\tcubestorm --root\t\t\t    \\n\n")
TAIL = ("\n"
        "pointerHysteresis:\t10\n"
        "dialogTheme:\tdefault\n")

SYSTEM_DEFAULTS = ("! the system's resources\n"
                   "*mode:\t\t\trandom\n"
                   "*programs:\t\t\t\t\t\t\t\t      \\\n"
                   "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                   "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\n"
                   "\n"
                   "*pointerHysteresis:\t10\n")


def programs_of(text):
    """The list as the daemon reads it: (enabled, name shown or None, program, arguments) per
    entry."""
    lines = text.splitlines(keepends=True)
    start = next(i for i, line in enumerate(lines) if line.lstrip("*").startswith("programs:"))
    value = ""
    for line in lines[start:]:
        body = line.rstrip("\n")
        value += body[:-1] if body.endswith("\\") else body
        if not body.endswith("\\"):
            break
    entries = []
    for entry in value.split(":", 1)[1].split("\\n"):
        match = re.fullmatch(r'\s*(-?)\s*(?:[^\s/"]+:\s*)?(?:"([^"]*)"\s*)?(.*?)\s*', entry)
        if not match.group(3):
            continue
        words = match.group(3).split()
        entries.append((not match.group(1), match.group(2), words[0], words[1:]))
    return entries


OURS = [(True, "Vantorel", "vantorel-plain", ["--root"]),
        (True, "Vantorel (textured)", "vantorel-textured", ["--root"])]


class ListFileCase(unittest.TestCase):
    """A settings file and a system list of the test's own, and the command run on them."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vantorel-xss-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.file = os.path.join(self.folder, ".xscreensaver")
        self.defaults = os.path.join(self.folder, "XScreenSaver")
        with open(self.defaults, "w") as out:
            out.write(SYSTEM_DEFAULTS)

    def run_command(self, *extra):
        result = subprocess.run(
            ["python3", COMMAND, "--file", self.file, "--app-defaults", self.defaults, *extra],
            capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def write(self, text, mode=0o644):
        with open(self.file, "w", newline="") as out:
            out.write(text)
        os.chmod(self.file, mode)

    def read(self):
        with open(self.file, newline="") as f:
            return f.read()


class AddToListTest(ListFileCase):
    def test_list_end_is_the_only_change_and_a_second_run_adds_nothing(self):
        # (list as the user has it, what the list's last line becomes)
        cases = [
            ("daemon's layout", LIST, LIST[:-1] + "\\\n"),
            ("entry on the resource's own line", "programs: maze --root\n",
             "programs: maze --root \\n\\\n"),
            ("entries without the closing newline mark",
             "programs: \\\n  maze --root \\n\\\n  cubestorm --root\n",
             "programs: \\\n  maze --root \\n\\\n  cubestorm --root \\n\\\n"),
            ("empty list", "programs:\n", "programs:\\\n"),
        ]
        for name, listing, kept in cases:
            with self.subTest(name):
                self.write(HEAD + listing + TAIL, mode=0o600)
                before = programs_of(listing)
                self.run_command()
                text = self.read()
                self.assertTrue(text.startswith(HEAD + kept), text)
                self.assertTrue(text.endswith(TAIL), text)
                after = programs_of(text)
                self.assertEqual(after[:len(before)], before, "the user's entries and order")
                self.assertEqual(after[len(before):], OURS)
                self.assertEqual(stat.S_IMODE(os.stat(self.file).st_mode), 0o600)
                inode = os.stat(self.file).st_ino
                self.assertIn("already", self.run_command())
                self.assertEqual(self.read(), text)
                self.assertEqual(os.stat(self.file).st_ino, inode, "not rewritten")

    def test_an_entry_already_there_is_not_added_again(self):
        # The user's own entry, disabled, with a name of its own that has a space in it.
        listing = (LIST[:-1] + "\\\n- GL: \"Vantorel slow\"\t/usr/libexec/xscreensaver/"
                   "vantorel-plain --root --fps 30  \\n\n")
        self.write(HEAD + listing + TAIL)
        self.run_command()
        names = [program for _, _, program, _ in programs_of(self.read())]
        self.assertEqual(names.count("/usr/libexec/xscreensaver/vantorel-plain"), 1)
        self.assertNotIn("vantorel-plain", names)
        self.assertEqual(names[-1], "vantorel-textured")

    def test_the_file_is_replaced_in_one_rename(self):
        self.write(HEAD + LIST + TAIL)
        inode = os.stat(self.file).st_ino
        self.run_command()
        self.assertNotEqual(os.stat(self.file).st_ino, inode)
        self.assertEqual(sorted(os.listdir(self.folder)), [".xscreensaver", "XScreenSaver"],
                         "no temporary file left behind")
        # A link stays a link; its target gets the new list.
        target = os.path.join(self.folder, "dotfiles-xscreensaver")
        os.replace(self.file, target)
        os.symlink(target, self.file)
        with open(target, "w") as out:
            out.write(HEAD + LIST + TAIL)
        self.run_command()
        self.assertTrue(os.path.islink(self.file))
        self.assertEqual(programs_of(self.read())[-1][2], "vantorel-textured")

    def test_without_a_file_the_system_list_is_carried_over(self):
        for name, system in [("system list", SYSTEM_DEFAULTS), ("no system list", None)]:
            with self.subTest(name):
                if os.path.exists(self.file):
                    os.unlink(self.file)
                if system is None:
                    os.unlink(self.defaults)
                self.run_command()
                text = self.read()
                self.assertTrue(text.startswith("# XScreenSaver Preferences File\n"))
                expected = ([(True, None, "maze", ["--root"]),
                             (False, None, "superquadrics", ["--root"])] if system else [])
                expected += OURS
                self.assertEqual(programs_of(text), expected)
                self.assertNotIn("pointerHysteresis", text, "only the list is written")
                self.assertIn("already", self.run_command())

    def test_a_file_without_a_list_gains_the_system_list(self):
        self.write(HEAD + TAIL)
        self.run_command()
        text = self.read()
        self.assertTrue(text.startswith(HEAD + TAIL), text)
        self.assertEqual([p for _, _, p, _ in programs_of(text)],
                         ["maze", "superquadrics", "vantorel-plain", "vantorel-textured"])

    @unittest.skipUnless(os.path.exists("/etc/X11/app-defaults/XScreenSaver"),
                         "xscreensaver is not installed")
    def test_the_installed_system_list_is_read(self):
        self.defaults = "/etc/X11/app-defaults/XScreenSaver"
        self.run_command()
        names = [p for _, _, p, _ in programs_of(self.read())]
        self.assertGreater(len(names), 50)
        self.assertEqual(names[-2:], ["vantorel-plain", "vantorel-textured"])


class RemoveFromListTest(ListFileCase):
    def remove(self):
        return self.run_command("--remove")

    def test_add_then_remove_gives_back_the_file_byte_for_byte(self):
        original = HEAD + LIST + TAIL
        self.write(original, mode=0o600)
        self.run_command()
        self.assertEqual(programs_of(self.read())[-2:], OURS)
        self.remove()
        self.assertEqual(self.read(), original)
        self.assertEqual(stat.S_IMODE(os.stat(self.file).st_mode), 0o600)
        inode = os.stat(self.file).st_ino
        self.assertIn("not in the list", self.remove())
        self.assertEqual(os.stat(self.file).st_ino, inode, "not rewritten")

    def test_only_our_entries_go_wherever_they_are(self):
        plain = '  GL: "Vantorel"\t\tvantorel-plain --root\t\t\t    \\n\\\n'
        textured = '  GL: "Vantorel (textured)"\t\tvantorel-textured --root\t\t\t    \\n\\\n'
        own = '- GL: "Vantorel slow"\t/usr/libexec/xscreensaver/vantorel-plain --fps 30 \\n\\\n'
        maze = "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
        last = "  GL: \t\t\t\tcubestorm --root\t\t\t    \\n\n"
        start = "programs:\t\t\t\t\t\t\t\t      \\\n"
        # Entries as the settings program writes them once its form has been used: a command
        # too long for one line goes on over the next ones, each but the last ending in "\".
        wrapped_textured = ('  GL: "Vantorel (textured)"\tvantorel-textured --root --fps 60'
                            "\t      \\\n"
                            "\t\t\t\t  --gravity -2 --box-mass 0.25\t\t      \\\n"
                            "\t\t\t\t  --no-overlay\t\t\t\t    \\n\\\n")
        wrapped_plain = ("  GL: \t\t\t\tvantorel-plain --root --fps max --gravity -2\t      \\\n"
                         "\t\t\t\t  --no-overlay\t\t\t\t    \\n\\\n")
        wrapped_own = ("  GL: \t\t\t\tglslideshow --root --duration 30 --zoom 80\t      \\\n"
                       "\t\t\t\t  --pan 10 --fade 4\t\t\t    \\n\\\n")
        # (list with ours in it, the list once they are out)
        cases = [
            ("in the middle, the user's own entry too",
             start + maze + plain + own + textured + last, start + maze + last),
            ("at the end, after the settings program rewrote the list",
             start + maze + plain + textured[:-4] + "\n", start + maze[:-2] + "\n"),
            ("on one line with others", "programs: maze --root \\n vantorel-plain --root \\n"
             " cubestorm --root \\n vantorel-textured --root\n",
             "programs: maze --root \\n cubestorm --root \n"),
            ("the only entries", start + plain + textured[:-4] + "\n", start[:-2] + "\n"),
            ("wrapped over three lines, in the middle", start + maze + wrapped_textured + last,
             start + maze + last),
            ("wrapped over two lines, beside a wrapped entry of the user's",
             start + maze + wrapped_plain + wrapped_own + last, start + maze + wrapped_own + last),
            ("wrapped, at the end", start + maze + plain + wrapped_textured[:-2] + "\n",
             start + maze[:-2] + "\n"),
            ("wrapped, the only entries", start + wrapped_plain + wrapped_textured[:-4] + "\n",
             start[:-2] + "\n"),
            ("wrapped on the resource's own line", "programs: vantorel-plain --root \\\n"
             "  --no-overlay \\n maze --root\n", "programs: maze --root\n"),
        ]
        for name, listing, left in cases:
            with self.subTest(name):
                self.write(HEAD + listing + TAIL)
                self.assertIn("taken out", self.remove())
                self.assertEqual(self.read(), HEAD + left + TAIL)
                self.assertEqual([p for _, _, p, _ in programs_of(self.read())],
                                 [p for _, _, p, _ in programs_of(listing)
                                  if os.path.basename(p) not in ("vantorel-plain",
                                                                 "vantorel-textured")])

    def test_nothing_to_take_out_changes_nothing(self):
        for name, text in [("no file", None), ("no list", HEAD + TAIL),
                           ("not in the list", HEAD + LIST + TAIL)]:
            with self.subTest(name):
                if text is None:
                    if os.path.exists(self.file):
                        os.unlink(self.file)
                else:
                    self.write(text)
                self.assertIn("not in the list", self.remove())
                if text is None:
                    self.assertFalse(os.path.exists(self.file))
                else:
                    self.assertEqual(self.read(), text)


if __name__ == "__main__":
    harness.main()
