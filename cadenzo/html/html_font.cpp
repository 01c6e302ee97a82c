// X fonts for the renderer: the installed fonts of the families the pages
// use, and the one that fits a request best.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "html.h"
#include "ymessage.h"
#include "ysystem.h"

namespace {

// Keeps a table of installed X font names by family and answers a font request with a pattern that
// names one of them. html_parse_init empties the table and fills it from xlsfonts through
// html_read_fonts; html_choose_font searches it, and html_xfont gives the answer to Tcl. A request
// that finds no match, as when the table is still empty, comes back unchanged.
enum { FOUNDRY, FAMILY, WEIGHT, SLANT, SETWIDTH, STYLE, PIXELS, POINTS, XRES, YRES, SPACING, AVERAGE, REGISTRY,
       ENCODING, FIELDS };

struct XFont {
  std::vector<std::string> fields;
  std::string name;
};

// By family; fonts of one family in the order listed.
std::multimap<std::string, XFont> fontsS;

// The 14 fields of an X logical font name, or none.
bool split_name(const std::string &name, std::vector<std::string> *fields) {
  // Each field has a dash before it, so 14 fields mean exactly 14 dashes; a shortened pattern such
  // as "-*-times-*" is refused, not filled out.
  if (std::count(name.begin(), name.end(), '-') != FIELDS) return false;
  fields->clear();
  size_t at = name.find('-');
  while (at != std::string::npos) {
    size_t next = name.find('-', at + 1);
    fields->push_back(name.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  return fields->size() == FIELDS;
}

bool agrees(const std::string &a, const std::string &b) { return a.empty() || b.empty() || a == "*" || b == "*" || a == b; }

}  // namespace

void html_read_fonts(FILE *stream) {
  char line[1024];
  while (fgets(line, sizeof line, stream)) {
    std::string name = line;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    XFont font;
    // Lines that are no full font name, such as aliases, are dropped here.
    if (!split_name(name, &font.fields)) continue;
    font.name = name;
    std::string family = font.fields[FAMILY];
    fontsS.emplace(family, std::move(font));
  }
}

void html_parse_init() {
  fontsS.clear();
  const char *argv[] = {"xlsfonts", "*times*", "*courier*", nullptr};
  int pid = 0;
  FILE *pipe = _Yexec_pipe(const_cast<char **>(argv), YEXEC_STDOUT | YEXEC_STDERR, &pid, nullptr);
  if (!pipe) return;
  html_read_fonts(pipe);
  fclose(pipe);
  int status;
  Ywaitpid(pid, &status, 0);
}

std::string html_choose_font(const char *request) {
  std::vector<std::string> want;
  if (!split_name(request, &want)) return request;
  const XFont *best = nullptr;
  double best_difference = 0;
  // A size of "*" or an empty one reads as 0, so such a request gets the smallest size installed.
  double points = atof(want[POINTS].c_str());
  auto [from, to] = fontsS.equal_range(want[FAMILY]);
  for (auto it = from; it != to; ++it) {
    const XFont &f = it->second;
    bool fits = true;
    for (int i = 0; i < FIELDS && fits; i++)
      if (i != POINTS) fits = agrees(f.fields[i], want[i]);
    if (!fits) continue;
    double difference = atof(f.fields[POINTS].c_str()) - points;
    // A font smaller than asked is not taken: for 120 with 100, 140 and 180 listed, 100 is skipped
    // and 140 wins with a difference of 20.
    if (difference < 0) continue;
    // With equal differences the font listed later wins.
    if (!best || difference <= best_difference) {
      best = &f;
      best_difference = difference;
    }
  }
  if (!best) return request;
  const std::vector<std::string> &b = best->fields;
  // The fields left as "*" are for the X server to settle.
  return "-*-" + b[FAMILY] + "-" + b[WEIGHT] + "-" + b[SLANT] + "-" + b[SETWIDTH] + "-*-*-" + b[POINTS] + "-*-*-*-*-*-*";
}

int html_xfont(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 2) {
    // TCL_STATIC fits because the literal outlives the call; Tcl neither copies nor frees it.
    Tcl_SetResult(interp, const_cast<char *>("ERROR[ichtml_xfont]: syntax - ichtml_xfont <fontstring>\n"),
                  TCL_STATIC);
    return TCL_ERROR;
  }
  std::string font = html_choose_font(argv[1]);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(font.c_str(), -1));
  return TCL_OK;
}
