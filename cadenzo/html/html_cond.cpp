// Conditions of conditional blocks: the page's expression, with the flow's
// names put in and its operands quoted, evaluated in the page interpreter.
#include <strings.h>

#include <cstring>
#include <string>

#include "html.h"
#include "ymessage.h"

namespace {

// Decides whether a conditional block of a page is shown and, unless the caller is to do it,
// renders it. html_cond passes the expression to html_quote_condition, which first has
// rewrite_names turn flow names into ICvarsG elements, then evaluates the quoted text in the page
// interpreter. The true or false answer sets the window's ignore state in the main interpreter,
// and only then is the block rendered.
struct Rewrite {
  const char *name, *variable;
};
const Rewrite kRewrites[] = {{"ICUSER", "ICvarsG(S_user)"},
                             {"ICMODE", "ICvarsG(S_mode)"},
                             {"ICDESIGN", "ICvarsG(S_design)"},
                             {"ICFLOW", "ICvarsG(S_flow)"},
                             {"ICFOUNDRY", "ICvarsG(S_foundry)"}};

std::string rewrite_names(const std::string &e) {
  std::string out;
  for (size_t i = 0; i < e.size(); i++) {
    out += e[i];
    if (e[i] != '$') continue;
    for (const Rewrite &r : kRewrites)
      if (!e.compare(i + 1, strlen(r.name), r.name)) {
        out += r.variable;
        // Stops on the name's last character; the loop's own i++ steps past it. $ICMODE becomes
        // $ICvarsG(S_mode).
        i += strlen(r.name);
        break;
      }
  }
  return out;
}

bool is_operator(char c) { return c == '!' || c == '&' || c == '|' || c == '='; }

}  // namespace

// Copies operators, grouping parentheses and bracketed commands as they are and puts double quotes
// around the operands between them: $ICMODE==full becomes "$ICvarsG(S_mode)"=="full".
std::string html_quote_condition(const std::string &expression) {
  std::string e = rewrite_names(expression), out;
  size_t i = 0;
  while (i < e.size()) {
    char c = e[i];
    if (is_operator(c) || c == '(' || c == ')' || c == ']') {
      out += c;
      i++;
    } else if (c == '[') {
      while (i < e.size() && !is_operator(e[i])) out += e[i++];
    } else {
      out += '"';
      int level = 0;
      while (i < e.size() && !is_operator(e[i])) {
        if (e[i] == '(') {
          level++;
        } else if (e[i] == ')') {
          // A closing parenthesis that the operand did not open belongs to the grouping around it,
          // so (a==b) becomes ("a"=="b").
          if (level == 0) break;
          out += e[i++];
          if (--level == 0) break;
          continue;
        }
        out += e[i++];
      }
      out += '"';
    }
  }
  return out;
}

bool html_cond(Tcl_Interp *interp, const HtmlCondition &c, int *shown, int *deferred, std::string *procedure,
               std::string *result) {
  *deferred = 0;
  *shown = 0;
  *procedure = html_render_proc(nullptr);
  std::string quoted = html_quote_condition(c.expression);
  // The page's expression runs in the page interpreter, never in the
  // flow manager's own.
  Tcl_Interp *page = html_page_interp(interp);
  if (html_eval_words(page, {"kiboeval_expr", quoted}) != TCL_OK) {
    *result = Tcl_GetStringResult(page);
    // True here means result holds something to pass on, in this case the error text; shown stays
    // 0.
    return true;
  }
  std::string answer = Tcl_GetStringResult(page);
  bool value;
  if (!strcasecmp(answer.c_str(), "true"))
    value = true;
  else if (!strcasecmp(answer.c_str(), "false"))
    value = false;
  else {
    Ymessage_print2(YMSG_ERROR, "html_cond", "Unknown result from evaluation function:%s\n", answer.c_str());
    return false;
  }
  // The inversion comes before HMset_state, so the window state and shown agree.
  if (!strncasecmp(c.logic.c_str(), "neg", 3)) value = !value;
  if (html_eval_words(interp, {"HMset_state", c.window, "-ignore", value ? "0" : "1"}) != TCL_OK) {
    *result = Tcl_GetStringResult(interp);
    return true;
  }
  *shown = value;
  if (value) {
    if (!strncasecmp(c.placement.c_str(), "bef", 3))
      *deferred = 1;
    else
      html_render(interp, c.window.c_str(), procedure->c_str(), c.html.c_str(), static_cast<long>(c.html.size()), 0);
  }
  *result = Tcl_GetStringResult(interp);
  return true;
}
