// One read of a library timing file: the callback record, the file, the
// parse and its reports, and what the grammar hands on to the callbacks
// (pin-group heads, value rows, user attributes, bus bits).
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "liberty_parse.h"
#include "liberty_read.h"
#include "yfile.h"
#include "ygrammar.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

int SYNOPSYS_yyparse();
extern int SYNOPSYS_yydebug;

namespace {

// The one callback record, made on first request and freed at the end of a read. Callbacks must
// therefore be entered again before each read, and pointers to the record do not outlive it.
SYNCALLBACKS *recordG = nullptr;

// What the front end keeps for one read.
struct FrontEnd {
  // Joined by single blanks, the form in which syn_pin splits them again.
  std::string pin_names;  // the names of the pin head being read
  int pin_count = 0;
  // Borrowed from the values callback, which keeps ownership; the front end does not free it.
  SYNVALUEROW *values = nullptr;  // the list of the last values group
  // The default until the library names its own style; bit 3 of bus D becomes "D[3]".
  std::string bus_style = "%s[%d]";
  std::map<std::string, std::pair<long, long>> bus_types;  // name -> bit from, bit to
  std::string type_name;
  std::string bus_name;
  // Tells synopsys_bus_end whether there is a pin group to close.
  bool bus_open = false;  // a bus opened a pin group of its bits
};
FrontEnd F;

void free_record() {
  if (!recordG) return;
  if (recordG->file) YFREE(recordG->file);
  if (recordG->pin_list) YFREE(recordG->pin_list);
  YFREE(recordG);
  recordG = nullptr;
}

// A bus bit's name by the naming style: its "%s" the bus, its "%d" the bit.
std::string bus_bit(const std::string &bus, long bit) {
  std::string name;
  // A "%" followed by another character, or at the very end, is copied as it stands.
  for (size_t i = 0; i < F.bus_style.size(); ++i) {
    if (F.bus_style[i] == '%' && i + 1 < F.bus_style.size() && F.bus_style[i + 1] == 's') {
      name += bus;
      ++i;
    } else if (F.bus_style[i] == '%' && i + 1 < F.bus_style.size() && F.bus_style[i + 1] == 'd') {
      name += std::to_string(bit);
      ++i;
    } else {
      name += F.bus_style[i];
    }
  }
  return name;
}

// Slot 10 for a head of one or several names (joined by blanks).
void open_pin(const std::string &names, int count) {
  SYNCALLBACKS *r = recordG;
  if (!r->pin) return;
  if (count > 1) {
    // The list is passed both as name and as group, and it is freed as soon as the callback
    // returns, so the callback must copy what it keeps. A null group marks a single name.
    r->pin_list = Ystrclone(names.c_str());
    r->pin(r->data[SYN_SLOT_PIN], r->pin_list, r->pin_list);
    YFREE(r->pin_list);
    r->pin_list = nullptr;
  } else {
    r->pin(r->data[SYN_SLOT_PIN], names.c_str(), nullptr);
  }
}

}  // namespace

SYNCALLBACKS *synopsys_callback_funcs(int reset) {
  if (!recordG) recordG = YCALLOC(1, SYNCALLBACKS);
  if (reset) {
    // The file name and pin list are owned strings; they are carried across the clearing so that
    // they are neither lost nor leaked.
    char *file = recordG->file, *pins = recordG->pin_list;
    memset(static_cast<void *>(recordG), 0, sizeof *recordG);
    recordG->file = file;
    recordG->pin_list = pins;
  }
  return recordG;
}

// Null when there is no record; unlike synopsys_callback_funcs, this does not create one.
void **synopsys_userdata() { return recordG ? recordG->data : nullptr; }

SYNCALLBACKS *synopsys_record() { return synopsys_callback_funcs(0); }

// Returns -1 if the file cannot be opened and otherwise the parser's result, which a scanner fault
// turns into 1. The record is freed on both paths, along with the callbacks entered in it.
int read_synopsys(const char *path) {
  SYNOPSYS_yydebug = 0;
  SYNCALLBACKS *r = synopsys_callback_funcs(0);
  if (r->file) YFREE(r->file);
  r->file = Ystrclone(path ? path : "");
  FILE *fp = path ? Yfile_open(path, "Zr", YFILE_REPORT) : nullptr;
  if (!fp) {
    free_record();
    return -1;
  }
  // Bus types, naming style and names of an earlier read must not reach this one.
  F = FrontEnd();
  init_synopsys_lex(fp);
  if (r->start) r->start(r->data[SYN_SLOT_START]);
  int result = SYNOPSYS_yyparse();
  // Asked before the scanner is shut down, as the parser may have finished normally in spite of
  // the fault.
  if (synopsys_scan_failed()) result = 1;
  synopsys_lex_end();
  Yfile_close(fp);
  F = FrontEnd();
  free_record();
  return result;
}

void synopsys_report_syntax(const char *text) {
  if (synopsys_scan_failed()) return;  // the scanner has said what went wrong
  const char *file = recordG && recordG->file ? recordG->file : "unknown";
  Ygrammar_report("read_synopsys", file, synopsys_line(), SYNOPSYS_yytext, text);
}

void synopsys_report_scan(const char *routine, const char *text) {
  const char *file = recordG && recordG->file ? recordG->file : "unknown";
  Ymessage_print2(YMSG_ERROR, "read_synopsys", "problem reading %s:", file);
  Ymessage_print2(YMSG_ERROR, routine, "%s", text);
}

// ---------------------------------------------------------------- grammar actions

void synopsys_define(const char *name, const char *group, const char *type) {
  fprintf(stderr, "attr:%s group:%s type:%s\n", name, group, type);
  // The name becomes a keyword of its own token, so that its later uses in the file are
  // recognised. For a cell, any type other than string or float counts as integer; a definition
  // for another group adds no keyword.
  if (!strcmp(group, "library"))
    synopsys_add_keyword(name, USER_LIBRARY_ATTRIBUTE);
  else if (!strcmp(group, "cell"))
    synopsys_add_keyword(name, !Ystricmp(type, "string")  ? USER_CELL_ATTRIBUTE_STRING
                               : !Ystricmp(type, "float") ? USER_CELL_ATTRIBUTE_FLOAT
                                                          : USER_CELL_ATTRIBUTE_INTEGER);
}

void synopsys_pin_name(int first, const char *name) {
  if (first) {
    F.pin_names = name;
    F.pin_count = 1;
  } else {
    F.pin_names += ' ';
    F.pin_names += name;
    ++F.pin_count;
  }
}

// Called once the head's names are complete, because one name and several reach the callback in
// different forms.
void synopsys_pin_head() { open_pin(F.pin_names, F.pin_count); }

int synopsys_direction_text(const char *text) {
  static const std::pair<const char *, int> kWords[] = {
      {"input", SYN_INPUT}, {"output", SYN_OUTPUT}, {"inout", SYN_INOUT}, {"internal", SYN_INTERNAL}};
  // The comparison is exact, so "Input" is reported as unknown.
  for (const auto &[word, code] : kWords)
    if (!strcmp(text, word)) return code;
  Ymessage_print2(YMSG_ERROR, "read_synopsys", "Unknown pin direction:%s on line:%d\n", text, synopsys_line());
  return 0;
}

int synopsys_timing_type_text(const char *text) {
  static const std::pair<const char *, int> kTypes[] = {
      {"three_state_disable", 1}, {"combinational", 2}, {"rising_edge", 3}, {"falling_edge", 4},
      {"hold_falling", 5}, {"hold_rising", 6}, {"setup_falling", 7}, {"setup_rising", 8},
      {"clear", 9}, {"preset", 10}, {"non_seq_setup_rising", 11}, {"non_seq_setup_falling", 12},
      {"non_seq_hold_rising", 13}, {"non_seq_hold_falling", 14}, {"recovery_rising", 14},
      {"recovery_falling", 14}, {"removal_rising", 14}, {"removal_falling", 14}, {"three_state_enable", 15},
      {"skew_falling", 16}, {"skew_rising", 17}, {"nochange_high_high", 18}, {"nochange_high_low", 19},
      {"nochange_low_high", 20}, {"nochange_low_low", 21}, {"min_pulse_width", 22}};
  // Several names may share a code: recovery and removal give 14, which the default actions skip.
  // A null text gives 0.
  for (const auto &[word, code] : kTypes)
    if (text && !strcmp(text, word)) return code;
  return 0;
}

int synopsys_truncated(double value) {
  // NaN is the one value unequal to itself. The limits are tested before the cast, because
  // converting a double outside the range of int is undefined.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}

// The list returned for the latest row replaces the one before it, so F.values holds the head of
// the whole group by the table's end.
void synopsys_value_row(int first, const char *text) {
  SYNCALLBACKS *r = recordG;
  if (r->values) F.values = r->values(r->data[SYN_SLOT_VALUES], first, text);
}

void synopsys_table_end() {
  SYNCALLBACKS *r = recordG;
  if (r->table_end) r->table_end(r->data[SYN_SLOT_TABLE_END], F.values);
  // Cleared so that a following table without values does not hand over this list again.
  F.values = nullptr;
}

void synopsys_bus_naming(const char *style) { F.bus_style = style; }

void synopsys_bus_type_group(const char *name) {
  F.type_name = name;
  // A type starts as the single bit 0, and defining the same name again resets its range.
  F.bus_types[F.type_name] = {0, 0};
}

void synopsys_bus_type_bit(int to, double value) {
  // Infinite, NaN or very large bits become 0, which also bounds the number of names
  // synopsys_bus_members can generate.
  long bit = std::isfinite(value) && std::fabs(value) < 1e6 ? static_cast<long>(value) : 0;
  auto &range = F.bus_types[F.type_name];
  (to ? range.second : range.first) = bit;
}

void synopsys_bus_start(const char *name) {
  F.bus_name = name;
  F.bus_open = false;
}

void synopsys_bus_members(const char *type) {
  auto found = F.bus_types.find(type);
  // An unknown type opens nothing, and a second type line in the same bus is ignored, so that one
  // bus opens one pin group.
  if (found == F.bus_types.end() || F.bus_open) return;
  const auto [from, to] = found->second;
  std::string names;
  int count = 0;
  // Counts up or down with both ends included. A range of 3 to 0 on bus D gives "D[3] D[2] D[1]
  // D[0]", and equal ends give a single name, which open_pin passes on without a group.
  for (long bit = from;; bit += from <= to ? 1 : -1) {
    if (count++) names += ' ';
    names += bus_bit(F.bus_name, bit);
    if (bit == to) break;
  }
  F.bus_open = true;
  open_pin(names, count);
}

void synopsys_bus_end() {
  SYNCALLBACKS *r = recordG;
  // The pin end is sent only if the bus opened a group, which keeps pin heads and ends paired.
  if (F.bus_open && r->pin_end) r->pin_end(r->data[SYN_SLOT_PIN_END]);
  F.bus_open = false;
}
