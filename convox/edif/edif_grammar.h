// The compiled form of the EDIF keyword grammar, as the recognizers walk it.
#pragma once
#include <string>
#include <vector>

#include "edif.h"

namespace edif {

// A symbol of a production: a keyword form or a value class.
struct GrammarSymbol {
  bool is_class;
  bool once;  // in a repetition: at most one match
  int id;     // keyword number or class index
};

// One element of a production.
struct GrammarElement {
  enum Kind { ONE, OPTIONAL, REPEAT, VALUE } kind;
  std::vector<GrammarSymbol> alternatives;  // VALUE: the allowed value keywords (is_class false)
};

struct GrammarRule {
  bool form = false;     // a keyword that opens a form
  bool skipped = false;  // consumed whole, nothing stored
  std::vector<GrammarElement> elements;
};

// Value classes with a behaviour of their own; the others try their
// alternatives in order.
enum GrammarClass {
  CLASS_IDENTIFIER,
  CLASS_INTEGER_TOKEN,
  CLASS_STRING_TOKEN,
  CLASS_ANY_FORM,
  CLASS_STATEMENT,
  CLASS_VALUE_NAME_REF,
  CLASS_FIRST_PLAIN,
};

// Contexts in which a statement admits more forms.
enum { IN_CONTENTS = 1, IN_INTERFACE = 2, IN_PAGE = 4 };

struct Grammar {
  GrammarRule rules[EDIF_BUILTIN_KEYWORDS + 1];
  std::vector<std::string> class_names;
  std::vector<std::vector<GrammarSymbol>> classes;  // alternatives by class index
  std::vector<std::pair<int, int>> statement_context;  // keyword, IN_* mask
  std::string problems;
  // Keyword numbers the recognizers treat specially.
  int kw_assign, kw_parameter_assign, kw_contents, kw_interface, kw_page, kw_external, kw_view, kw_edif,
      kw_keyword_alias, kw_keyword_define, kw_keyword_parameters, kw_generate, kw_formal, kw_optional,
      kw_collector, kw_actual, kw_build, kw_literal, kw_for_each, kw_formal_list, kw_rename, kw_array;
};

// The text of keyword number n of the table (1..335).
const char *builtin_keyword(int n);

}  // namespace edif
