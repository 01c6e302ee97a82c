// Cutting a page into tags and text, and handing them to the render
// procedure one by one.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "html.h"

namespace {

// Numbers 92, 102 and 103 have no tag.
const char *const kTags[106] = {
    nullptr,      "TITLE",    "ISINDEX",     "BASE",        "LINK",     "H1",       "H2",      "H3",
    "H4",         "H5",       "H6",          "A",           "P",        "ADDRESS",  "IMG",     "PLAINTEXT",
    "XMP",        "PRE",      "LISTING",     "UL",          "OL",       "MENU",     "DIR",     "LI",
    "DL",         "DT",       "DD",          "STRIKE",      "TT",       "B",        "I",       "EM",
    "STRONG",     "CODE",     "SAMP",        "KBD",         "VAR",      "CITE",     "BLOCKQUOTE", "FORM",
    "INPUT",      "SELECT",   "OPTION",      "TEXTAREA",    "HR",       "BR",       "WBR",     "NOBR",
    "BASEFONT",   "FONT",     "BLINK",       "IMAGE",       "CENTER",   "SUBDOC",   "CELL",    "TABLE",
    "CAPTION",    "TR",       "TH",          "TD",          "EMBED",    "BODY",     "META",    "COLORMAP",
    "HYPE",       "BIG",      "SMALL",       "SUP",         "SUB",      "FRAMESET", "FRAME",   "NOFRAMES",
    "APPLET",     "PARAM",    "MAP",         "AREA",        "DIV",      "KEYGEN",   "SCRIPT",  "NOSCRIPT",
    "NOEMBED",    "HEAD",     "HTML",        "SERVER",      "CERTIFICATE", "ILAYER", "S",      "U",
    "SPACER",     "MULTICOL", "NSCP_CLOSE",  "NSCP_OPEN",   nullptr,    "LAYER",    "STYLE",   "MQUOTE",
    "SPAN",       "SPELL",    "INLINEINPUT", "NSCP_REBLOCK", "OBJECT",  "NSDT",     nullptr,   nullptr,
    "NOLAYER",    "BUILTIN"};

bool is_space(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

std::string escape_braces(const char *text, long length) {
  std::string out;
  out.reserve(static_cast<size_t>(length));
  for (long i = 0; i < length; i++) {
    if (text[i] == '{')
      out += "&#123;";
    else if (text[i] == '}')
      out += "&#125;";
    else
      out += text[i];
  }
  return out;
}

std::string render_procS;

}  // namespace

int html_eval_words(Tcl_Interp *interp, std::initializer_list<std::string_view> words) {
  Tcl_Obj *command = Tcl_NewListObj(0, nullptr);
  Tcl_IncrRefCount(command);
  for (std::string_view w : words)
    Tcl_ListObjAppendElement(nullptr, command, Tcl_NewStringObj(w.data(), static_cast<int>(w.size())));
  int code = Tcl_EvalObjEx(interp, command, TCL_EVAL_GLOBAL);
  Tcl_DecrRefCount(command);
  return code;
}

int html_tokenize_tag(const char *name, int length) {
  if (length < 1 || length > 12) return -1;
  for (int i = 1; i <= 105; i++)
    if (kTags[i] && static_cast<int>(strlen(kTags[i])) == length && !strncasecmp(kTags[i], name, length)) return i;
  return -1;
}

const char *token_name_lookup(int number) {
  return number >= 1 && number <= 105 && kTags[number] ? kTags[number] : "UNKNOWN";
}

long html_next_token(const char *text, long left, int plain, HtmlToken *t) {
  *t = HtmlToken();
  long i = 0;
  if (left > 0 && text[0] == '<') {
    i = 1;
    if (i < left && text[i] == '/') {
      t->closing = 1;
      i++;
    }
    long name = i;
    while (i < left && text[i] != '>' && !is_space(text[i])) i++;
    t->tag = html_tokenize_tag(text + name, static_cast<int>(i - name));
    if (t->tag > 0) {
      t->name = kTags[t->tag];
      t->name_length = static_cast<int>(strlen(t->name));
    } else {
      t->name = text + name;
      t->name_length = static_cast<int>(i - name);
    }
    if (i < left && is_space(text[i])) {
      while (i < left && (text[i] == ' ' || is_space(text[i]))) i++;
      long params = i;
      while (i < left && text[i] != '>') i++;
      t->params = text + params;
      t->params_length = static_cast<int>(i - params);
    }
    if (i < left) i++;  // the '>'
  } else {
    t->tag = HTML_TAG_P;
    t->name = kTags[HTML_TAG_P];
    t->name_length = 1;
    t->closing = 1;
  }
  long start = i;
  if (t->tag == HTML_TAG_SCRIPT && !t->closing && !plain) {
    // A script runs to its end tag, whatever it holds.
    while (i < left && !(left - i >= 8 && !strncasecmp(text + i, "</script", 8))) i++;
  } else if (start < left && text[start] != '<') {
    if (plain)
      i = left;
    else
      while (i < left && text[i] != '<') i++;
  }
  t->text = text + start;
  t->text_length = i - start;
  return i;
}

const char *html_render_proc(const char *name) {
  if (name && render_procS != name) render_procS = name;
  return render_procS.c_str();
}

void html_render(Tcl_Interp *interp, const char *window, const char *procedure, const char *text, long length,
                 int start) {
  int plain = 0;
  if (start) {
    long i = 0;
    while (i < length && is_space(text[i])) i++;
    if (i == length || text[i] != '<') {
      html_eval_words(interp, {procedure, window, "hmstart", "", "", ""});
      html_eval_words(interp, {procedure, window, "hmstart", "/", "", ""});
      plain = 1;
      start = 0;
    } else {
      html_eval_words(interp, {procedure, window, "hmstart", "", "", " "});
    }
  }
  long at = 0;
  while (at < length) {
    HtmlToken t;
    long used = html_next_token(text + at, length - at, plain, &t);
    std::string body = escape_braces(t.text, t.text_length);
    html_eval_words(interp, {procedure, window, std::string_view(t.name, static_cast<size_t>(t.name_length)),
                        t.closing ? "/" : "",
                        t.params ? std::string_view(t.params, static_cast<size_t>(t.params_length)) : std::string_view(),
                        body});
    if (used <= 0) break;
    at += used;
  }
  if (start) html_eval_words(interp, {procedure, window, "hmstart", "/", "", ""});
}
