// The SDF reader's state, shared by its scanner and its actions.
#pragma once
#include <tcl.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct YGPIN;
struct YMODEL;

struct SdfState {
  int mode = 0;  // 0 idle, 1 ports of a PATHCONSTRAINT, 2 the two pins of an IOPATH
  bool first_port = false;
  std::vector<YGPIN *> ports;  // resolved ports of the current PATHCONSTRAINT
  YMODEL *model = nullptr;     // of the last CELLTYPE
  std::string from_pin, to_pin;
  double time_scale = 1.0;
  int line = 1;
  std::string file;
  Tcl_Interp *interp = nullptr;  // of the translation procedure
  std::string trans_cmd;         // empty: none
  // The texts made since the current cell began, in blocks that are
  // reused cell after cell.
  std::vector<std::unique_ptr<char[]>> blocks;
  size_t block = 0, used = 0;
  std::set<std::string> unknown_checks;  // warned of during this read
  // Found once by the name resolution, kept for the process ('\0': not yet).
  char hierarchy_char = '\0';
  char net_affix_char = '\0';
};

extern SdfState sdf_stateG;

// The scanner's input for a new read.
void sdf_scan_start(std::string_view text);
// A copy of a text that lives until the next cell begins.
const char *sdf_keep(std::string_view text);
// Forgets the texts kept so far (a new cell begins).
void sdf_texts_reset();
// "%d" of an integer token.
const char *sdf_integer_text(std::string_view text);
