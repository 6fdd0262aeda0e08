"""The xscreensaver settings forms: one well-formed file per program, every argument they can put
on the command line accepted by that program's own parser, every default the value the
program starts from (so a form left at its defaults adds nothing that changes the run), and
every choice showing the value it puts on the command line. The manual pages that the form's
Documentation button opens, written from the same table: each renders without a warning and
explains every word the program's --help lists."""

import itertools
import os
import re
import struct
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree

import harness

PROGRAMS = ("vantorel-plain", "vantorel-textured")
# What a choice's label says for a value that is a word, not a number.
WORD_MEANING = {"max": "as many frames per second as it can draw",
                "stored": "as set with",
                "cycle": "each camera in turn"}


def forms_folder():
    """Where the build writes the forms (from the programs' own table of options)."""
    return os.path.join(harness.BIN_DIR, "generated", "xscreensaver")


def manual_page(name):
    """Where the build writes the program's manual page (from the same table)."""
    return os.path.join(harness.BIN_DIR, "generated", "man", name + ".6")


def single(value):
    """The value as the program keeps it: a 32-bit float."""
    return struct.unpack("f", struct.pack("f", float(value)))[0]


def run(name, *args):
    # --help makes the program stop after reading its arguments: nothing needs a display.
    return subprocess.run([harness.program(name), "--help", *args], capture_output=True,
                          text=True, timeout=60, env=dict(os.environ, DISPLAY=""))


class SettingsFormTest(unittest.TestCase):
    def form(self, name):
        return ElementTree.parse(os.path.join(forms_folder(), name + ".xml")).getroot()

    def test_one_form_per_program_named_after_it(self):
        self.assertEqual(sorted(f for f in os.listdir(forms_folder()) if f.endswith(".xml")),
                         sorted(p + ".xml" for p in PROGRAMS))
        for name in PROGRAMS:
            with self.subTest(name):
                root = self.form(name)
                self.assertEqual(root.tag, "screensaver")
                self.assertEqual(root.get("name"), name)
                self.assertTrue(root.get("_label"))
                self.assertEqual([c.get("arg") for c in root.iter("command")], ["--root"])
                self.assertTrue(root.findtext("_description", "").strip())
                with open(os.path.join(forms_folder(), name + ".xml")) as f:
                    unwritten = [line for line in f if "{" in line]
                self.assertEqual(unwritten, [], "a name left unwritten in a text")

    def test_every_argument_the_form_can_give_is_accepted(self):
        for name in PROGRAMS:
            root = self.form(name)
            choices = []  # per control, the argument lists it can put on the command line
            for command in root.iter("command"):
                choices.append([command.get("arg").split()])
            for number in root.iter("number"):
                arg = number.get("arg")
                self.assertIn("%", arg)
                choices.append([arg.replace("%", number.get(key)).split()
                                for key in ("low", "high", "default")])
            for boolean in root.iter("boolean"):
                choices.append([(boolean.get(key) or "").split() for key in ("arg-set", "arg-unset")])
            for select in root.iter("select"):
                # Its first and last choice and its default (each choice alone is tried below).
                options = list(select.iter("option"))
                ends = [options[0], options[-1]] + [o for o in options if not o.get("arg-set")]
                choices.append([(option.get("arg-set") or "").split() for option in ends])
            self.assertGreaterEqual(len(choices), 5)
            # Every combination of every control's extremes, as the form could write them.
            for combination in itertools.product(*choices):
                args = [word for part in combination for word in part]
                with self.subTest(name=name, args=args):
                    result = run(name, *args)
                    self.assertEqual(result.returncode, 0, result.stderr)
            # The parser does refuse what it does not know.
            result = run(name, "--bogus")
            self.assertEqual(result.returncode, 2)

    def test_defaults_are_the_programs_own(self):
        for name in PROGRAMS:
            with self.subTest(name):
                root = self.form(name)
                help_text = run(name).stdout
                program_defaults = {
                    m.group(1): m.group(2)
                    for m in re.finditer(r"^[ \t]+(--[a-z-]+) [^(\n]*\(default: (?:the stored setting, )?"
                                         r"([^)]+)\)", help_text, re.M)}
                self.assertEqual(sorted(program_defaults),
                                 ["--box-mass", "--camera", "--fps", "--gravity"])
                # A host's run paces at 30 frames a second when the form is left as it is.
                self.assertEqual(program_defaults["--fps"], "30")
                for select in root.iter("select"):
                    options = list(select.iter("option"))
                    flags = {(o.get("arg-set") or "").split()[0] for o in options
                             if o.get("arg-set")}
                    self.assertEqual(len(flags), 1, select.get("id"))
                    flag = flags.pop()
                    # One choice adds nothing to the command line: the program's own default,
                    # which its label names.
                    defaults = [o for o in options if o.get("arg-set") is None]
                    self.assertEqual(len(defaults), 1, select.get("id"))
                    label = defaults[0].get("_label")
                    if program_defaults[flag] in WORD_MEANING:
                        self.assertIn(WORD_MEANING[program_defaults[flag]], label.lower())
                    else:
                        shown = re.findall(r"-?\d+(?:\.\d+)?", label)
                        self.assertIn(program_defaults[flag], shown, label)
                # The overlay and the autopilots are on unless their boxes are unticked.
                boxes = {b.get("id"): b for b in root.iter("boolean")}
                self.assertEqual(sorted(boxes), ["autopilot", "overlay"])
                for box, word in (("overlay", "--no-overlay"), ("autopilot", "--no-autopilot")):
                    self.assertIsNone(boxes[box].get("arg-set"))
                    self.assertEqual(boxes[box].get("arg-unset"), word)

    def test_each_choice_shows_the_value_it_puts_on_the_command_line(self):
        """xscreensaver 6's settings program draws a slider without its value and rounds a spin
        button to a whole number: a value is picked from a list whose entries name it, each
        entry names the value its words give the program, and the program accepts them."""
        meaning = dict(WORD_MEANING)
        for name in PROGRAMS:
            root = self.form(name)
            self.assertEqual(list(root.iter("number")), [], "a number the user cannot read")
            command = [c.get("arg") for c in root.iter("command")]
            for select in root.iter("select"):
                lines = set()
                for option in select.iter("option"):
                    words = (option.get("arg-set") or "").split()
                    label = option.get("_label")
                    with self.subTest(name=name, label=label):
                        # The command line the settings program writes for this choice alone.
                        line = " ".join([name, *command, *words])
                        self.assertNotIn(line, lines, "two choices, one command line")
                        lines.add(line)
                        self.assertEqual(run(name, *command, *words).returncode, 0)
                        if not words:
                            continue
                        self.assertEqual(len(words), 2, words)
                        value = words[1]
                        if value in meaning:
                            self.assertIn(meaning[value], label.lower())
                        else:
                            shown = re.findall(r"-?\d+(?:\.\d+)?", label)
                            self.assertEqual([single(v) for v in shown], [single(value)])


class ManualPageTest(unittest.TestCase):
    def test_each_page_renders_cleanly_and_explains_every_word_of_the_help(self):
        for name in PROGRAMS:
            with self.subTest(name):
                rendered = subprocess.run(["groff", "-man", "-Tutf8", "-ww", manual_page(name)],
                                          capture_output=True, text=True, timeout=60,
                                          env=dict(os.environ, GROFF_NO_SGR="1"))
                self.assertEqual((rendered.returncode, rendered.stderr), (0, ""))
                # groff draws bold and hyphens with overstrikes; the words as a reader sees them.
                page = re.sub(r".\x08", "", rendered.stdout).replace("\u2010", "-")
                self.assertRegex(page, rf"NAME\s+{name}\s+-\s")
                self.assertNotIn("{", page)
                helped = re.findall(r"^  (--[a-z-]+(?: [^ \n]+)?)  ", run(name).stdout, re.M)
                self.assertGreaterEqual(len(helped), 10)
                with open(manual_page(name)) as f:
                    source = f.read()
                options = source[source.index(".SH OPTIONS"):source.index(".SH KEYS")]
                headings = [h.replace("\\-", "-")
                            for h in re.findall(r"^\.TP\n\.B (.+)$", options, re.M)]
                self.assertEqual(sorted(set(headings)), sorted(set(helped) | {"--help"}))


if __name__ == "__main__":
    harness.main()
