// The frame of the four grammar readers: one file, a checking pass and a
// building pass, the syntax report, and what the writers may put out.
#include <cctype>
#include <string>

#include "svr_state.h"
#include "yfile.h"
#include "ygrammar.h"
#include "ymessage.h"

// Runs a grammar over one input twice, first only to check it and then, if that pass succeeded, to
// build from it. svr_buildingG tells the passes apart and silences the syntax report in the
// second. Both passes scan the text that init_svr_lex took into memory, which is why the file is
// closed before parsing starts. The rest serves the writers, which test names against the
// scanner's rules, and the line readers, which fetch lines and split them into words.
int svr_buildingG = 0;

namespace {
std::string pathS;
}

const char *svr_path() { return pathS.c_str(); }

void svr_syntax_error(const char *routine, const char *text) {
  if (svr_buildingG) return;  // the checking pass reported it
  Ygrammar_report(routine, pathS.c_str(), sdl_line(), svr_lex_text(), text);
}

int svr_read(const SvrRead &f, const char *path) {
  FILE *fp = Yfile_open(path, "Zr", YFILE_REPORT);
  if (!fp) return -1;
  pathS = path;
  if (f.opened) f.opened();
  init_svr_lex(fp, path, f.table, f.count, f.slot);
  Yfile_close(fp);
  svr_lex_tokens(f.dstring, f.integer, f.string);
  svr_buildingG = 0;
  // A scanner failure reaches the parser as an ordinary end of input, which it may accept, so the
  // scanner's own flag is asked as well.
  int status = f.parse() || svr_lex_failed() ? 1 : 0;
  if (status == 0) {
    svr_lex_rewind();
    svr_buildingG = 1;
    // Lets a format drop what its checking pass collected; TDL empties its tables here, or each
    // layer would be entered twice.
    if (f.start) f.start();
    status = f.parse() || svr_lex_failed() ? 1 : 0;
    svr_buildingG = 0;
  }
  svr_lex_end();
  Ymessage_print2(YMSG_PLAIN, f.routine, "Read %s.\n", path);
  return status;
}

bool svr_name_fits(std::string_view name, const SvrKeyword *table, int count) {
  if (name.empty() || name == "#") return false;
  // Length of the part before the bus bit: 1 for "a[3]". Without a closing "]" it stays the full
  // length, so a stray "[" is refused below.
  size_t base = name.size();
  if (name.back() == ']') {
    base = name.find('[');
    if (base == std::string_view::npos || base == 0) return false;
  }
  bool digits = true;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = name[i];
    bool ok = isalnum(c) || c == '_' || c == '$' || c == '/' || c == '<' || c == '>' || c == '#';
    bool bus_end = base < name.size() && i + 1 == name.size();
    if (i == base) ok = c == '[';
    else if (bus_end) ok = c == ']';
    if (!ok) return false;
    if (i < base && !isdigit(c)) digits = false;
  }
  // "123" would come back as an integer, while "12[3]" is still a name.
  if (digits && base == name.size()) return false;
  if (base < name.size()) return true;  // a bus bit is never a keyword
  std::string upper = svr_upper(name);
  for (int i = 0; i < count; ++i)
    if (upper == table[i].name) return false;
  return true;
}

std::string svr_upper(std::string_view text) {
  std::string s(text);
  for (char &c : s) c = char(toupper(static_cast<unsigned char>(c)));
  return s;
}

bool svr_read_line(FILE *fp, std::string &line) {
  char buffer[1024];
  if (!fgets(buffer, sizeof buffer, fp)) return false;
  line = buffer;
  if (!line.empty() && line.back() != '\n')
    for (int c; (c = fgetc(fp)) != EOF && c != '\n';) {
    }
  return true;
}

void svr_words(const std::string &line, std::vector<std::string> &words) {
  // A plain loop: the line readers spend much of their time here.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t count = 0;
  const size_t n = line.size();
  for (size_t at = 0; at < n;) {
    while (at < n && blank(line[at])) ++at;
    if (at == n) break;
    size_t end = at;
    while (end < n && !blank(line[end])) ++end;
    if (count == words.size()) words.emplace_back();
    words[count++].assign(line, at, end - at);
    at = end;
  }
  // Drops words left over from an earlier, longer line.
  words.resize(count);
}
