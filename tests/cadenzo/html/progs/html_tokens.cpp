// Prints the tokens icparse_html hands the render procedure for a page,
// one JSON array [tag, closing mark, parameters, text] a line.
#include <tcl.h>

#include <cstdio>
#include <string>

#include "html.h"

namespace {

// Bytes are read as unsigned so that those from 0x80 up don't count as negative and fall under the
// 0x20 test; they pass through unchanged, and UTF-8 text stays as it is.
std::string json(const char *text) {
  std::string out = "\"";
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
    if (*p == '"' || *p == '\\') {
      out += '\\';
      out += static_cast<char>(*p);
    } else if (*p < 0x20) {
      char code[8];
      snprintf(code, sizeof code, "\\u%04x", *p);
      out += code;
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out + "\"";
}

// The command name and the window come before the four words that are printed, hence argc 6 and
// argv from 2 on. Both hmstart calls, opening and closing, are dropped, and the TCL_OK lets the
// parse go on to the next token.
int record(ClientData, Tcl_Interp *, int argc, const char **argv) {
  if (argc != 6 || std::string(argv[2]) == "hmstart") return TCL_OK;
  printf("[%s, %s, %s, %s]\n", json(argv[2]).c_str(), json(argv[3]).c_str(), json(argv[4]).c_str(),
         json(argv[5]).c_str());
  return TCL_OK;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: html_tokens page\n");
    return 2;
  }
  Tcl_Interp *interp = Tcl_CreateInterp();
  Tcl_CreateCommand(interp, "record", record, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icparse_html", parse_func, nullptr, nullptr);
  Tcl_Obj *words[4] = {Tcl_NewStringObj("icparse_html", -1), Tcl_NewStringObj(argv[1], -1),
                       Tcl_NewStringObj(".t", -1), Tcl_NewStringObj("record", -1)};
  int code = Tcl_EvalObjv(interp, 4, words, 0);
  fflush(stdout);
  return code == TCL_OK ? 0 : 1;
}
