// SPICE decks in: the flat reader that builds design instances of library
// cells straight from the cards, the hierarchical reader that leaves
// subcircuits as modules for the shared flattener, and the icspice command
// that answers the parameters filed on the way.  The foreign-format
// commands reach them through their worker table.
#pragma once
#include <tcl.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct YHASH;
struct YDECK;
struct YMODEL;

// Reader flags (both readers; each bit of the word is named by the option
// of the command that sets it).
enum {
  SPICE_TOP = 0x1,
  SPICE_IGNORE_CAPS = 0x2,
  SPICE_IGNORE_RESISTORS = 0x4,
  SPICE_IGNORE_MOSFETS = 0x8,
  SPICE_FLATTEN = 0x10,
  SPICE_SOFTCELLS = 0x20,
  SPICE_IGNORE_GLOBALS = 0x40,
  SPICE_DUMMY_COMPONENTS = 0x80,
  SPICE_NOWARN_RC = 0x100,
  SPICE_NOWARN_MODEL = 0x200,
  SPICE_EXIT_ON_ERROR = 0x400,
};

// A flat deck into the design; 1 when the deck cannot be mapped, else 0.
// The three untyped tables are those of an including deck (null at the top).
int read_spice_deck(const char *file, const char *model_file, const char *pcell_map_file, int flags,
                    void *pin_orders, void *pcell_map, void *definitions, YHASH *globals, YHASH *ignore);
// A hierarchical deck into modules, flattened from the top module on request.
int read_spice2_deck(const char *file, YDECK *model_files, const char *pcell_map_file, const char *module,
                     int flags, YHASH *globals, YHASH *ignore);
// icspice parameters|mparameters [<key> [<name>]].
int spice_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

// ---- What both readers share ----

// The number of a SPICE value: a decimal number, then a scale suffix in
// either case (T G MEG K M MIL U N P F; M is milli), then unit letters.
double spice_value(const char *text);

// The statements of a mapped deck: physical lines joined with the lines
// that continue them ("+"); the last line needs no newline.
struct SpiceLines {
  const char *text = nullptr;
  long length = 0, pos = 0;
  int line = 0;  // physical lines read so far
  std::string statement;
  bool next();  // false at the end of the text
  void rewind() { pos = 0, line = 0; }
  // One physical line, without its newline; false at the end.
  bool physical(std::string_view *line_text);
};

// The words of a statement, split in place at blanks, tabs, returns and
// newlines.
using SpiceWords = std::vector<char *>;
void spice_split(std::string &statement, SpiceWords &words);
// The warning of an element kind the readers do not take (a diode, a
// source, ...), or of an unknown one under the routine's name.
void spice_unsupported(char kind, const char *routine, const char *card, int line);
// The lines of a side file (model file, pcell map) split into words, with
// their numbers from 1; comment lines ("*") are passed over. False, with
// the routine's error, when the file cannot be opened.
bool spice_file_lines(const char *file, const char *routine, const char *omitted,
                      const std::function<void(int, SpiceWords &)> &f);
// A file that is there and holds nothing (which cannot be mapped).
bool spice_empty_file(const char *file);
// The index of the first word holding "=" or of a "PARAMS:" word, or the
// word count.
int spice_param_start(const SpiceWords &words);
// The element letter of a name, in upper case: for X names the letter after
// the last hierarchy divider (X when there is none).
char spice_element_kind(const char *name);
// True when text begins with prefix, without regard to case.
bool spice_prefix(const char *text, const char *prefix);
// A model made for a name found nowhere: 100 by 100, one point port
// "port%d" of kind 2 per pin of type "U", filed among the dummy models.
YMODEL *spice_dummy_model(const char *name, int type, int synthesised, const std::vector<std::string> &pins);
