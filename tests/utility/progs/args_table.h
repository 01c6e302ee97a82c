// An option table shaped like the detail router's, shared by the argument
// tests and their helper program.
#pragma once
#include <string>
#include <vector>

#include "yargs.h"

// Holds the settings together with the table whose entries point at them, so one object serves one
// parse. The initial values are what summary() shows for options that were not given.
struct RouterArgs {
  // block and graphics start at 1 because their YARG_UBOOL entries clear the setting: -n takes
  // graphics from 1 to 0.
  int asynch = 0, block = 1, debug = 0, full = 0, interpret = 0, memdebug = 0, graphics = 1;
  int outid = -1, port = 0, parallel = 0, quiet = 0, spy = 0, sync = 0, verbose = 0, windowid = 0;
  char *dofile = nullptr, *filter = nullptr, *display = nullptr, *geometry = nullptr, *icdir = nullptr;
  char *master = nullptr, *wait = nullptr, *circuit = nullptr;
  // Handed to the parser as a bare pointer without a length, so Yarg_end() must stay the last
  // entry.
  std::vector<YARGDESC> table;

  RouterArgs() {
    // The first word of an entry's text is its keyword, and the rest describes it in the usage:
    // "do {do file name ...}" gives -do and <do>. Hidden entries are still parsed but left out of
    // the usage text. The blank letter marks the positional design name, which is required. The
    // usage tests compare these texts with their inner spacing, so a change here needs one there.
    table = {
        Yarg_header("Wirlex -- detail routing program", "This program is used to detail route channels."),
        {'h', 0, YARG_HIDDEN, {YARG_USAGE}, nullptr, "help (Print usage and exit)"},
        {'H', 0, YARG_HIDDEN, {YARG_USAGE}, nullptr, "Help (Print usage and exit)"},
        {'a', 0, YARG_HIDDEN, {YARG_SBOOL}, &asynch, "asynch {dynamic balancing mode     (off)}"},
        {'b', 0, YARG_HIDDEN, {YARG_UBOOL}, &block, "block (disable memory block usage)"},
        {'d', 0, 0, {YARG_STR}, &dofile, "do {do file name               (none)}"},
        {'D', 0, YARG_HIDDEN, {YARG_SBOOL}, &debug, "Debug {debug mode on              (off)}"},
        {'f', 0, 0, {YARG_SBOOL}, &full, "full {full repaint mechanism on  (off)}"},
        {'F', 0, 0, {YARG_STR}, &filter, "filter {filter design coordinates}"},
        {'g', 0, 0, {YARG_STR}, &display, "display {display name}"},
        {'G', 0, 0, {YARG_STR}, &geometry, "geometry {display geometry           (500x500+1+1)}"},
        {'I', 0, 0, {YARG_STR}, &icdir, "icdir {Zorvex root directory pathname}"},
        {'i', 0, 0, {YARG_SBOOL}, &interpret, "interpret {tcl stdin interpreter on   (off)}"},
        {'m', 0, YARG_HIDDEN, {YARG_STR}, &master, "master {master host name}"},
        {'M', 0, YARG_HIDDEN, {YARG_SBOOL}, &memdebug, "memdebug {debug memory               (off)}"},
        {'n', 0, 0, {YARG_UBOOL}, &graphics, "nog {no graphics mode           (on)}"},
        {'O', 0, YARG_HIDDEN, {YARG_INT}, &outid, "outid {output file id}"},
        {'p', 0, YARG_HIDDEN, {YARG_INT}, &port, "port {master port}"},
        {'P', 0, YARG_HIDDEN, {YARG_SBOOL}, &parallel, "parallel {parallel routing mode      (off)}"},
        {'q', 0, 0, {YARG_SBOOL}, &quiet, "quiet {quiet mode on              (off)}"},
        {'s', 0, 0, {YARG_INT}, &spy, "spy {monitor wirlex pid      (off)}"},
        {'S', 0, 0, {YARG_SBOOL}, &sync, "sync {sync X display             (off)}"},
        {'v', 0, 0, {YARG_SBOOL}, &verbose, "verbose {verbose mode on            (off)}"},
        {'w', 0, 0, {YARG_INT}, &windowid, "windowid {parasite mode}"},
        {'W', 0, 0, {YARG_STR}, &wait, "wait {wait marker}"},
        {' ', 0, YARG_REQUIRED, {YARG_STR}, &circuit, "circuit (design name)"},
        Yarg_end(),
    };
  }
  // A copy's table would still point at the settings of the object it was copied from.
  RouterArgs(const RouterArgs &) = delete;

  std::string str(const char *s) const { return s ? s : "(null)"; }
  // The settings a run cares about, one line.
  std::string summary() const {
    // test_yargs.cpp builds the same line in settings(); names, order and spacing must change in
    // both.
    return "quiet=" + std::to_string(quiet) + " verbose=" + std::to_string(verbose) + " full=" +
           std::to_string(full) + " interpret=" + std::to_string(interpret) + " graphics=" +
           std::to_string(graphics) + " spy=" + std::to_string(spy) + " do=" + str(dofile) +
           " circuit=" + str(circuit);
  }
};
