"""The xscreensaver settings forms: one well-formed file per program, every argument they can put
on the command line accepted by that program's own parser, and every default the value the
program starts from (so a form left at its defaults adds nothing that changes the run)."""

import itertools
import os
import re
import struct
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree

import harness

FORMS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                     "xscreensaver")
PROGRAMS = ("vantorel-plain", "vantorel-textured")


def single(value):
    """The value as the program keeps it: a 32-bit float."""
    return struct.unpack("f", struct.pack("f", float(value)))[0]


def run(name, *args):
    # --help makes the program stop after reading its arguments: nothing needs a display.
    return subprocess.run([harness.program(name), "--help", *args], capture_output=True,
                          text=True, timeout=60, env=dict(os.environ, DISPLAY=""))


class SettingsFormTest(unittest.TestCase):
    def form(self, name):
        return ElementTree.parse(os.path.join(FORMS, name + ".xml")).getroot()

    def test_one_form_per_program_named_after_it(self):
        self.assertEqual(sorted(f for f in os.listdir(FORMS) if f.endswith(".xml")),
                         sorted(p + ".xml" for p in PROGRAMS))
        for name in PROGRAMS:
            with self.subTest(name):
                root = self.form(name)
                self.assertEqual(root.tag, "screensaver")
                self.assertEqual(root.get("name"), name)
                self.assertTrue(root.get("_label"))
                self.assertEqual([c.get("arg") for c in root.iter("command")], ["--root"])
                self.assertTrue(root.findtext("_description", "").strip())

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
                choices.append([(option.get("arg-set") or "").split()
                                for option in select.iter("option")])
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
                    for m in re.finditer(r"^\s+(--[a-z-]+) .*\(default: the stored setting, ([^)]+)\)",
                                         help_text, re.M)}
                self.assertEqual(sorted(program_defaults), ["--box-mass", "--fps", "--gravity"])
                numbers = {n.get("arg").split()[0]: n.get("default") for n in root.iter("number")}
                self.assertEqual(sorted(numbers), ["--box-mass", "--gravity"])
                for flag, default in numbers.items():
                    self.assertEqual(single(default), single(program_defaults[flag]), flag)
                # The frame rate's default choice is the stored setting: it adds no argument.
                fps = [o for s in root.iter("select") for o in s.iter("option")]
                self.assertIsNone(fps[0].get("arg-set"))
                self.assertTrue(all("--fps" in o.get("arg-set") for o in fps[1:]))
                # The overlay is on unless the box is unticked.
                overlay = next(root.iter("boolean"))
                self.assertIsNone(overlay.get("arg-set"))
                self.assertEqual(overlay.get("arg-unset"), "--no-overlay")


if __name__ == "__main__":
    harness.main()
