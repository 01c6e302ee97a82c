// What the two SPICE readers share: statements of a mapped deck, words,
// values with their scale suffixes, element kinds and dummy models.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <sys/stat.h>

#include "spice.h"
#include "structure.h"
#include "timing.h"
#include "verilog_store.h"
#include "yhash.h"
#include "ymessage.h"

extern YHASH *dummy_cellsG;

// Yields one line without its newline as a view into the mapped text, which need not be
// null-terminated, and steps pos past the newline. The view is good only while the text stays
// mapped.
bool SpiceLines::physical(std::string_view *line_text) {
  if (pos >= length) return false;
  const char *start = text + pos;
  const char *end = static_cast<const char *>(memchr(start, '\n', static_cast<size_t>(length - pos)));
  long n = end ? end - start : length - pos;  // the last line may lack its newline
  *line_text = std::string_view(start, static_cast<size_t>(n));
  pos += n + (end ? 1 : 0);
  ++line;
  return true;
}

// Joins a line with the '+' lines after it, putting a blank where each '+' stood: "M1 d g" and "+s
// b" become "M1 d g s b". Afterwards line holds the number of the last line joined, which is what
// messages report.
bool SpiceLines::next() {
  std::string_view l;
  if (!physical(&l)) return false;
  statement.assign(l);
  while (pos < length && text[pos] == '+') {
    physical(&l);
    statement += ' ';
    statement.append(l.substr(1));
  }
  return true;
}

// Cuts the statement in place by writing nulls over blanks, so the words are pointers into it.
// They die when the string is changed or destroyed, and the statement can't be read as a whole
// afterwards. The *p tests matter because strchr also finds the terminator.
void spice_split(std::string &statement, SpiceWords &words) {
  words.clear();
  char *p = statement.data();
  while (*p) {
    while (*p && strchr(" \r\t\n", *p)) *p++ = 0;
    if (!*p) break;
    words.push_back(p);
    while (*p && !strchr(" \r\t\n", *p)) ++p;
  }
}

bool spice_file_lines(const char *file, const char *routine, const char *omitted,
                      const std::function<void(int, SpiceWords &)> &f) {
  std::ifstream in(file);
  if (!in) {
    Ymessage_print2(YMSG_ERROR, routine, "%s", omitted);
    return false;
  }
  int number = 0;
  SpiceWords words;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // Comment lines are counted but not passed on. Blank lines do reach f, with an empty word list
    // that it must check for.
    if (line[0] == '*') continue;
    spice_split(line, words);
    f(number, words);
  }
  return true;
}

void spice_unsupported(char kind, const char *routine, const char *card, int line) {
  static const struct {
    char letter;
    const char *name;
  } kUnsupported[] = {{'D', "Diode"},
                      {'E', "Linear Voltage-controlled voltage source"},
                      {'F', "Linear Current-controlled current source"},
                      {'G', "Linear Voltage-controlled current source"},
                      {'H', "Linear Current-controlled voltage source"},
                      {'I', "Current Source"},
                      {'J', "JFET"},
                      {'K', "Mutual Inductor"},
                      {'L', "Inductor"},
                      {'Q', "bipolar"},
                      {'T', "Transmission Line"},
                      {'V', "voltage source"}};
  for (auto &u : kUnsupported)
    if (u.letter == kind) {
      Ymessage_print2(YMSG_WARNING, "icread_spice", "Currently %ss are not supported.\n", u.name);
      Ymessage_print2(YMSG_WARNING, nullptr, "\tIgnoring component on line:%d...\n", line);
      return;
    }
  Ymessage_print2(YMSG_WARNING, routine, "unknown component:%s on line %d\n", card, line);
}

// A missing file answers false here, so the caller goes on to open it and gets the failure
// reported there.
bool spice_empty_file(const char *file) {
  struct stat st {};
  return stat(file, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// Index of the first parameter word, or the word count if there is none. "X1 a b INV w=1u" gives
// 4, so the model is word 3 and there are 4 - 2 = 2 terminals.
int spice_param_start(const SpiceWords &words) {
  for (size_t i = 0; i < words.size(); ++i)
    if (strchr(words[i], '=') || (i > 0 && !strcasecmp(words[i], "PARAMS:"))) return static_cast<int>(i);
  return static_cast<int>(words.size());
}

// A flattened name keeps the X of its outermost call, so the kind is the letter after the last
// divider: with "/" as divider, "X1/X2/M3" is an M. An empty divider, or a name ending in one,
// leaves it an X.
char spice_element_kind(const char *name) {
  char first = static_cast<char>(toupper(static_cast<unsigned char>(name[0])));
  if (first != 'X') return first;
  const char *divider = SAtime_divider(nullptr);
  const char *last = nullptr;
  for (const char *p = strstr(name, divider); p && *divider; p = strstr(p + 1, divider)) last = p;
  if (!last || !last[strlen(divider)]) return 'X';
  return static_cast<char>(toupper(static_cast<unsigned char>(last[strlen(divider)])));
}

bool spice_prefix(const char *text, const char *prefix) { return strncasecmp(text, prefix, strlen(prefix)) == 0; }

double spice_value(const char *text) {
  if (*text == '\'' || *text == '"') ++text;
  char *end = nullptr;
  double v = strtod(text, &end);
  if (end == text) return 0;
  // MEG and MIL must be tried before the single letters, or their M would be read as milli: "2MEG"
  // is 2e6 while "2M" is 2e-3.
  if (spice_prefix(end, "MEG")) return v * 1e6;
  if (spice_prefix(end, "MIL")) return v * 25.4e-6;
  switch (toupper(static_cast<unsigned char>(*end))) {
    case 'T': return v * 1e12;
    case 'G': return v * 1e9;
    case 'K': return v * 1e3;
    case 'M': return v * 1e-3;
    case 'U': return v * 1e-6;
    case 'N': return v * 1e-9;
    case 'P': return v * 1e-12;
    case 'F': return v * 1e-15;
    default: return v;
  }
}

YMODEL *spice_dummy_model(const char *name, int type, int synthesised, const std::vector<std::string> &pins) {
  Ystructure_add_model(name, type, synthesised);
  Ystructure_version_init("v1");
  verilog_dummy_boundary();
  // Pins get port names port1, port2 and so on in the order given, between the opening and closing
  // calls of the version.
  int n = 0;
  for (const std::string &pin : pins) verilog_dummy_pin(pin.c_str(), "U", "port" + std::to_string(++n));
  Ystructure_version_end();
  Ystructure_end_model();
  YMODEL *model = Ystructure_model_find(name);
  if (!model) return nullptr;
  if (!dummy_cellsG) dummy_cellsG = Yhash_init(10);
  // The table tells placeholders from real cells later on, so that flattening may still expand a
  // subcircuit whose name has only a dummy model.
  if (!Yhash_find(dummy_cellsG, model->name)) Yhash_insert(dummy_cellsG, model->name, model);
  return model;
}
