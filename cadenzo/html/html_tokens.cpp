// Cutting a page into tags and text, and handing them to the render
// procedure one by one.
#include <strings.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstring>
#include <string>
#include <vector>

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

// The tags by the upper-case form of their first letter and the length of
// their name: a look-up compares the one or two names of its own key.
struct TagIndex {
  int length[106] = {};
  std::vector<int> by_key[26][13];
  TagIndex() {
    for (int i = 1; i <= 105; i++) {
      if (!kTags[i]) continue;
      length[i] = static_cast<int>(strlen(kTags[i]));
      by_key[kTags[i][0] - 'A'][length[i]].push_back(i);
    }
  }
};
const TagIndex kTagIndex;

// The C locale's blanks and capitals: a page reads alike in every locale.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The place of the first brace of a text, or its length when it has none.
long first_brace(const char *text, long length) {
  long i = 0;
#ifdef __SSE2__
  for (; i + 16 <= length; i += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
    unsigned braces = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('{')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('}')))));
    if (braces) return i + __builtin_ctz(braces);
  }
#endif
  while (i < length && text[i] != '{' && text[i] != '}') i++;
  return i;
}

// Sets an unshared value to the text, every '{' written "&#123;" and
// every '}' "&#125;".
void set_escaped_text(Tcl_Obj *value, const char *text, long length) {
  long i = first_brace(text, length);
  if (i == length) return Tcl_SetStringObj(value, text, static_cast<int>(length));
  std::string out(text, static_cast<size_t>(i));
  out.reserve(static_cast<size_t>(length) + 16);
  for (; i < length; i++) {
    if (text[i] == '{')
      out += "&#123;";
    else if (text[i] == '}')
      out += "&#125;";
    else
      out += text[i];
  }
  Tcl_SetStringObj(value, out.data(), static_cast<int>(out.size()));
}

// The words of the render calls of one page: the procedure, the window and
// the tag names of the table are made once, the rest per token.
class RenderCall {
 public:
  RenderCall(Tcl_Interp *interp, const char *procedure, const char *window) : interp_(interp) {
    for (Tcl_Obj *&o : fixed_) o = nullptr;
    hold(&fixed_[kProcedure], Tcl_NewStringObj(procedure, -1));
    hold(&fixed_[kWindow], Tcl_NewStringObj(window, -1));
    hold(&fixed_[kEmpty], Tcl_NewObj());
    hold(&fixed_[kSlash], Tcl_NewStringObj("/", 1));
  }
  ~RenderCall() {
    for (Tcl_Obj *o : fixed_)
      if (o) Tcl_DecrRefCount(o);
    for (Tcl_Obj *o : tags_)
      if (o) Tcl_DecrRefCount(o);
  }
  RenderCall(const RenderCall &) = delete;
  RenderCall &operator=(const RenderCall &) = delete;

  void token(const HtmlToken &t) {
    Tcl_Obj *name = t.tag > 0 ? tag_name(t.tag) : Tcl_NewStringObj(t.name, t.name_length);
    Tcl_Obj *params = fixed_[kEmpty], *text = fixed_[kEmpty];
    if (t.params_length > 0) {
      params = unshared(kParams);
      Tcl_SetStringObj(params, t.params, t.params_length);
    }
    // A tag mostly follows another at once: its empty text is shared.
    if (t.text_length > 0) set_escaped_text(text = unshared(kText), t.text, t.text_length);
    call(name, t.closing ? fixed_[kSlash] : fixed_[kEmpty], params, text);
  }
  // A call of hmstart, opened or closed, with the text given.
  void hmstart(bool closing, const char *text) {
    call(Tcl_NewStringObj("hmstart", 7), closing ? fixed_[kSlash] : fixed_[kEmpty], fixed_[kEmpty],
         Tcl_NewStringObj(text, -1));
  }

 private:
  // The parameters and the text of the last token are set anew for the
  // next unless the render procedure kept them.
  enum { kProcedure, kWindow, kEmpty, kSlash, kParams, kText, kFixed };
  static void hold(Tcl_Obj **slot, Tcl_Obj *o) {
    Tcl_IncrRefCount(o);
    *slot = o;
  }
  Tcl_Obj *unshared(int word) {
    Tcl_Obj *&o = fixed_[word];
    if (o && Tcl_IsShared(o)) {
      Tcl_DecrRefCount(o);
      o = nullptr;
    }
    if (!o) hold(&o, Tcl_NewObj());
    return o;
  }
  Tcl_Obj *tag_name(int tag) {
    if (!tags_[tag]) hold(&tags_[tag], Tcl_NewStringObj(kTags[tag], kTagIndex.length[tag]));
    return tags_[tag];
  }
  void call(Tcl_Obj *tag, Tcl_Obj *slash, Tcl_Obj *params, Tcl_Obj *text) {
    Tcl_Obj *words[6] = {fixed_[kProcedure], fixed_[kWindow], tag, slash, params, text};
    for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
    Tcl_EvalObjv(interp_, 6, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
  }
  Tcl_Interp *interp_;
  Tcl_Obj *fixed_[kFixed];
  Tcl_Obj *tags_[106] = {};
};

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
  int letter = upper(name[0]) - 'A';
  if (letter < 0 || letter >= 26) return -1;
  for (int i : kTagIndex.by_key[letter][length]) {
    int k = 1;
    while (k < length && upper(name[k]) == kTags[i][k]) k++;
    if (k == length) return i;
  }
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
      t->name_length = kTagIndex.length[t->tag];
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
    for (; i < left; i++) {
      const void *tag = memchr(text + i, '<', static_cast<size_t>(left - i));
      if (!tag) {
        i = left;
        break;
      }
      i = static_cast<const char *>(tag) - text;
      if (left - i >= 8 && !strncasecmp(text + i, "</script", 8)) break;
    }
  } else if (start < left && text[start] != '<') {
    if (plain)
      i = left;
    else if (const void *tag = memchr(text + i, '<', static_cast<size_t>(left - i)))
      i = static_cast<const char *>(tag) - text;
    else
      i = left;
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
  RenderCall call(interp, procedure, window);
  int plain = 0;
  if (start) {
    long i = 0;
    while (i < length && is_space(text[i])) i++;
    if (i == length || text[i] != '<') {
      call.hmstart(false, "");
      call.hmstart(true, "");
      plain = 1;
      start = 0;
    } else {
      call.hmstart(false, " ");
    }
  }
  long at = 0;
  while (at < length) {
    HtmlToken t;
    long used = html_next_token(text + at, length - at, plain, &t);
    call.token(t);
    if (used <= 0) break;
    at += used;
  }
  if (start) call.hmstart(true, "");
}
