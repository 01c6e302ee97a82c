// The window's HTML pages: the tokenizer that feeds a page tag by tag to a
// Tcl render procedure, the conditions of conditional blocks, X font
// choice, the renderer's two stored Tcl scripts and the page interpreter
// (a safe one) that page-originated code runs in.
#pragma once
#include <tcl.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

// One piece of a page: a tag with its parameters, then the text after it.
struct HtmlToken {
  int tag = -1;               // number in the tag table, -1 when not in it
  const char *name = nullptr; // the table's upper-case name, or the name as written
  int name_length = 0;
  int closing = 0;
  const char *params = nullptr;
  int params_length = 0;
  const char *text = nullptr;
  long text_length = 0;
};

constexpr int HTML_TAG_P = 12;
constexpr int HTML_TAG_SCRIPT = 78;

// Reads the token at text (left characters remain); answers the characters
// consumed.  In plain mode the text runs to the end.
long html_next_token(const char *text, long left, int plain, HtmlToken *token);
int html_tokenize_tag(const char *name, int length);
const char *token_name_lookup(int number);

// Evaluates the words as one command, each word as it is (never parsed
// as script text).
int html_eval_words(Tcl_Interp *interp, std::initializer_list<std::string_view> words);

// Renders a text through the render procedure; with start set the page is
// framed by "hmstart" tokens.
void html_render(Tcl_Interp *interp, const char *window, const char *procedure, const char *text, long length,
                 int start);
// With a name remembers it; answers the remembered render procedure.
const char *html_render_proc(const char *name);

struct HtmlCondition {
  std::string window, expression, html, logic, placement;
};
// Whether the block is shown (and whether its rendering is deferred to the
// caller); false when there is no answer, else result holds the
// interpreter's result.
bool html_cond(Tcl_Interp *interp, const HtmlCondition &condition, int *shown, int *deferred,
               std::string *procedure, std::string *result);
// The condition text with its operands quoted, as evaluated.
std::string html_quote_condition(const std::string &expression);

// The font list from the X font lister; html_read_fonts takes the lister's
// lines from a stream.
void html_parse_init();
void html_read_fonts(FILE *stream);
std::string html_choose_font(const char *request);

int parse_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int html_xfont(ClientData data, Tcl_Interp *interp, int argc, const char **argv);

int Kiboeval_html(Tcl_Interp *interp);
int Kiboeval_html_library(Tcl_Interp *interp);

// The safe interpreter of the interpreter's pages, made on first use, with
// a copy of ICvarsG refreshed before each use.
Tcl_Interp *html_page_interp(Tcl_Interp *interp);
// The folder under which icparse_html may create missing pages.
std::string html_help_folder();
