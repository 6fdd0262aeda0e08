// The X11 host's command-line words in one table: each word with the value it takes, its lines in
// the help text, the stored setting it overrides and the control it becomes on xscreensaver's
// settings form. The parser's word lookup, the help and usage texts and both forms come from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"

// The host grammar's words.
enum class HostWord {
  None, Root, WindowId, Window, Saver, Fps, Gravity, BoxMass, NoOverlay, NoAutopilot, Camera,
  Help
};

// Where a word stands in the synopsis: in a bracket of its own (the help's synopsis going on to
// its second line before it, or not), as one more choice in the bracket before it
// ("[--root | --window-id ID | --window]"), or nowhere (--help).
enum class SynopsisPlace { Own, OwnOnHelpsSecondLine, Alternative, Omitted };

// One line of the help: the word with one form of its value ("N", "max"; "" for the word alone)
// and what it does, going on over more lines after each '\n'.
struct HelpLine {
  const char* value;
  const char* text;
};

// One choice of a select: its id, its label, and the value it puts after the word; a null value
// puts nothing on the command line, leaving the value the program starts from.
struct FormChoice {
  const char* id;
  const char* label;
  const char* value;
};

// What a word becomes on the settings form: nothing; the form's fixed command (--root); a list
// of choices of its value; or a box that is ticked unless the word is given (the no- words).
enum class FormControl { None, Command, Select, Box };
struct FormWidget {
  FormControl control = FormControl::None;
  const char* id = "";
  const char* label = "";           // a box's
  std::vector<FormChoice> choices;  // a select's, in the order the form lists them
};

// The stored setting a word overrides for its run (at most one of the two is set).
struct OverriddenSetting {
  std::int32_t Settings::*integer = nullptr;
  float Settings::*real = nullptr;
};

// The texts (help lines, form ids and labels) may name {program} (the program's name),
// {stored} (the compiled default of the setting the word overrides) and {value} (the option's
// own number: the rate a host's run starts at, the seconds each camera of the tour is shown).
struct HostOption {
  HostWord word;
  const char* name;   // without its dashes: written "--window-id", also taken as "-window-id"
  const char* value;  // the value that follows it as the synopsis names it; null for none
  SynopsisPlace synopsis;
  std::vector<HelpLine> help;
  OverriddenSetting overrides;
  double number;  // what {value} names
  FormWidget form;
};

// The words in the order the synopsis, the help and the form show them.
const std::vector<HostOption>& hostOptions();

// The option an argument names ("--fps" or "-fps"); null for anything else.
const HostOption* hostOptionNamed(const char* argument);

// One of the option's texts with {program}, {stored} and {value} written out.
std::string hostOptionText(const HostOption& option, const char* text, const char* programName);

// A word as the synopsis and the help write it: "--fps", "--fps N|max|stored", "--fps max".
std::string hostOptionWord(const HostOption& option, const char* value);

// The host grammar's brackets, "[--root | --window-id ID | --window] [--fps N|max|stored] ...",
// on one line or, for the help, on two.
std::string hostSynopsis(bool helpLayout);

// What the help says, after the words, of a run in a window of its own and its keys.
extern const char* const kWindowKeysHelp;
