// The function text of a pin as the database keeps it: operators spaced,
// "&" as "*", an explicit " * " between operands written side by side, and
// a postfix complement turned into a prefix "!" of its operand.  Names keep
// every character of an identifier ("A_N", "D[0]", "a.b").
#include <cctype>
#include <string>
#include <vector>

#include "liberty.h"
#include "ystring.h"

namespace {

bool name_char(char c) {
  return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '[' || c == ']' || c == '.';
}
bool blank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

char *syn_function_text(const char *text) {
  std::string out;
  std::vector<size_t> open;   // where each open parenthesis was written
  size_t operand = std::string::npos;  // where the last operand begins
  bool operand_last = false, gap_seen = false;
  char previous = 0;
  auto product = [&] {
    if (operand_last && gap_seen) {
      out += !out.empty() && blank(out.back()) ? "* " : " * ";
      gap_seen = false;
    }
  };
  for (const char *p = text ? text : ""; *p; previous = *p++) {
    const char c = *p;
    if (blank(c) || c == ')') {
      out += c;
      gap_seen = true;
      if (c == ')' && !open.empty()) {
        operand = open.back();
        open.pop_back();
      }
    } else if (name_char(c)) {
      product();
      if (!operand_last || !name_char(previous)) operand = out.size();
      out += c;
      // A name character ends any gap: the rest of the name is no new operand.
      operand_last = true;
      gap_seen = false;
    } else if (c == '+' || c == '|' || c == '^' || c == '*' || c == '&') {
      if (!blank(previous)) out += ' ';
      out += c == '&' ? '*' : c;
      operand_last = gap_seen = false;
      if (p[1] && !blank(p[1])) out += ' ';
    } else if (c == '!') {
      product();
      out += '!';
      operand_last = false;
      if (!blank(previous)) out += ' ';
    } else if (c == '(') {
      product();
      open.push_back(out.size());
      out += '(';
      operand_last = false;
    } else if (c == '\'' && operand != std::string::npos) {
      // The complement of the operand just written.
      out.insert(operand, 1, '!');
      gap_seen = true;
    }
  }
  return Ystrclone(out.c_str());
}
