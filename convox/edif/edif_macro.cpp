// EDIF keyword macros: keywordAlias and keywordDefine register user
// keywords; a call of a defined keyword is stored whole, its actuals are
// bound to the formals (optional and collector formals included) and the
// generate template is built from them; the expansion stack then hands the
// result to the parser token by token, as if it were source text.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "edif_grammar.h"

namespace edif {

// The source lines on which the stored call starts and ends. A first line of 0 means no source
// call is active, and expand() then takes the line of the call node instead.
int call_first_lineG = 0, call_last_lineG = 0;

namespace {

// An entry points to the definition form itself, not to a copy, so that form has to stay alive for
// as long as the keyword can be called. A null entry means the keyword has no template.
EDIFNODE *definitionsS[EDIF_MAX_KEYWORD + 1];  // keyword -> its keywordDefine form
// Slot 0 holds the call and what it expands to. Each form handed out opens the next slot for its
// children, so stackS[levelS] is the next node to read.
EDIFNODE *stackS[EDIF_MAX_NESTING];            // the rest of each level still to hand out
int levelS = 0;
int close_lineS = 0;     // line of the ")" tokens an expansion produces
int expansionsS = 0;     // expansions of the current source call
// Bounds a definition whose template calls itself: the 65537th expansion within one source call
// ends the run instead of looping for good.
constexpr int kMaxExpansions = 1 << 16;

void error_count() { ++err_countG; }

EDIFNODE *first_child(const EDIFNODE *form, int type) {
  for (EDIFNODE *c = form ? form->value.child : nullptr; c; c = c->next)
    if (c->type == type) return c;
  return nullptr;
}

// Both node types carry their name in value.text, so callers may read the text once this returns
// true. A null node counts as no identifier.
bool identifier(const EDIFNODE *n) { return n && (n->type == EDIF_IDENT || n->type == EDIF_VARREF); }

// A copy of a node, with its descendants.
EDIFNODE *copy(const EDIFNODE *n, int line) {
  EDIFNODE *c = get_parsetree();
  c->type = n->type;
  c->line = line;
  // A positive type is a keyword form, whose value is a child list and is copied recursively.
  // Other nodes copy the value as it stands, so the text pointer is shared with the original.
  if (n->type > 0) {
    EDIFNODE **link = &c->value.child;
    // link is the slot for the next sibling: each round stores the new child there and moves on to
    // that child's own next field, which keeps the order.
    for (const EDIFNODE *k = n->value.child; k; k = k->next) link = &(*link = copy(k, line))->next;
  } else {
    c->value = n->value;
  }
  return c;
}

// A list under construction.
struct List {
  // tail points into the object itself while the list is empty, so a List must be passed by
  // reference; a copy would still append to the first one.
  EDIFNODE *head = nullptr, **tail = &head;
  int count = 0;
  // Takes one node whose next is null. The node is linked, not copied, so it belongs to the list
  // from here on.
  void add(EDIFNODE *n) {
    *tail = n;
    tail = &n->next;
    ++count;
  }
  void free() {
    for (EDIFNODE *n = head; n;) n = put_parsetree(n);
    head = nullptr;
    tail = &head;
    count = 0;
  }
};

struct Binding {
  const char *name;
  std::vector<EDIFNODE *> values;
  int current = -1;  // the value a forEach pass stands for, or -1 for all
};

struct Expansion {
  const char *macro;           // keyword text of the call
  std::vector<Binding> bindings;
  const char *formal_asgn = nullptr;  // the formal whose optional value is being built
  int line;

  // Compares the pointers first and falls back on name_equal. With duplicate names the first
  // binding wins. The pointer returned holds only until bindings grows or shrinks.
  Binding *find(const char *name) {
    for (Binding &b : bindings)
      if (b.name == name || name_equal(b.name, name)) return &b;
    return nullptr;
  }

  // While the value of an optional formal is being built, only the formals before it are bound, so
  // a failed lookup is then reported as an illegal reference rather than an unknown name.
  void unknown_formal(const char *name) {
    fprintf(stderr, "%s Evaluating keywordDefinition '(%s':\n", lineno(), macro);
    if (formal_asgn)
      fprintf(stderr, "   (formal %s illegally references %s!\n", formal_asgn, name);
    else
      fprintf(stderr, "   formal parameter %s unknown!\n", name);
    error_count();
  }

  // Hands out copies, because a template may name the same formal several times and the bound
  // nodes are put back once the expansion is done. Outside a forEach all values are added, inside
  // it just the current one; an index past the end adds nothing.
  void values_of(Binding &b, List &out) {
    if (b.current >= 0) {
      if (b.current < static_cast<int>(b.values.size())) out.add(copy(b.values[b.current], line));
      return;
    }
    for (EDIFNODE *v : b.values) out.add(copy(v, line));
  }

  void build_item(const EDIFNODE *item, List &out);
  void build_items(const EDIFNODE *item, List &out) {
    for (; item; item = item->next) build_item(item, out);
  }
};

// Evaluates one template item and appends what it yields to out, which may be no node, one or
// several. Items other than actual, build, literal and forEach add nothing.
void Expansion::build_item(const EDIFNODE *item, List &out) {
  const Grammar &g = grammar();
  const EDIFNODE *first = item->type > 0 ? item->value.child : nullptr;
  if (item->type == g.kw_actual) {
    if (debugG > 5) fprintf(stderr, "    processing (actual %s\n", identifier(first) ? first->value.text : "");
    if (!identifier(first)) return;
    if (Binding *b = find(first->value.text))
      values_of(*b, out);
    else
      unknown_formal(first->value.text);
  } else if (item->type == g.kw_build) {
    if (!identifier(first)) return;
    if (debugG > 5) fprintf(stderr, "    processing (build %s\n", first->value.text);
    // The keyword is resolved before the children are built, so an unknown one costs no nodes. It
    // may itself be a defined keyword: the form built here is then expanded when
    // macro_expansion_token reaches it.
    int keyword = key_hash(first->value.text, 0);
    if (keyword <= 0) {
      fprintf(stderr, "%s and %d: (build of unknown keyword '%s', form skipped!\n", lineno(), item->line,
              first->value.text);
      error_count();
      return;
    }
    List children;
    build_items(first->next, children);
    EDIFNODE *form = get_parsetree();
    form->type = keyword;
    form->line = line;
    form->value.child = children.head;
    out.add(form);
  } else if (item->type == g.kw_literal) {
    if (debugG > 5) fprintf(stderr, "    processing (literal ...\n");
    // The children are copied unevaluated, so an actual or build form inside a literal comes out
    // as it was written.
    for (const EDIFNODE *k = first; k; k = k->next) out.add(copy(k, line));
  } else if (item->type == g.kw_for_each) {
    if (debugG > 5) fprintf(stderr, "    starting (forEach\n");
    // These pointers stay valid through the passes because no binding is added or removed while a
    // template is being built.
    std::vector<Binding *> over;
    if (identifier(first)) {
      over.push_back(find(first->value.text));
      if (!over.back()) return unknown_formal(first->value.text);
    } else if (first && first->type == g.kw_formal_list) {
      for (const EDIFNODE *k = first->value.child; k; k = k->next) {
        if (!identifier(k)) continue;
        over.push_back(find(k->value.text));
        if (!over.back()) return unknown_formal(k->value.text);
      }
    }
    if (over.empty()) return;
    // The last formal listed sets the number of passes, and shorter ones start over. With 2 values
    // for a and 3 for b, (formalList a b) gives 3 passes: a uses values 0, 1, 0 and b uses 0, 1,
    // 2. A formal without values gets index 0, which yields nothing.
    int passes = static_cast<int>(over.back()->values.size());
    for (int pass = 0; pass < passes; ++pass) {
      for (Binding *b : over) b->current = b->values.empty() ? 0 : pass % static_cast<int>(b->values.size());
      build_items(first->next, out);
      if (debugG > 5) fprintf(stderr, "    foreach: cycle %d finished\n", pass + 1);
    }
    // Back to -1, so that an actual after the loop yields all the values again.
    for (Binding *b : over) b->current = -1;
  }
}

// The formals of a definition: their names and attributes.
struct Formal {
  const char *name;
  const EDIFNODE *optional;  // the optional form, or null
  bool collector;
};

// The expansion of a call of a defined keyword: a list of new nodes.
EDIFNODE *expand(EDIFNODE *call) {
  // Returns a new list that the caller owns. The call node is only read, so the caller still has
  // to put it back.
  const Grammar &g = grammar();
  EDIFNODE *definition = definitionsS[call->type];
  // Nodes made for nested calls also get the first line of the source call, so messages point at
  // text the user wrote.
  Expansion x{keywordsG[call->type], {}, nullptr, call_first_lineG ? call_first_lineG : call->line};
  if (debugG > 2) fprintf(stderr, "macro: perform macro expansion of '%s' call (line %d)\n", x.macro, call->line);
  std::vector<Formal> formals;
  for (EDIFNODE *f = first_child(first_child(definition, g.kw_keyword_parameters), g.kw_formal); f; f = f->next) {
    if (f->type != g.kw_formal || !identifier(f->value.child)) continue;
    Formal formal{f->value.child->value.text, first_child(f, g.kw_optional), first_child(f, g.kw_collector) != nullptr};
    formals.push_back(formal);
  }
  // 1. After the first formal with an attribute, every formal needs it.
  int collectors = 0, optionals = 0, attribute = 0;  // the keyword of the attribute required
  // The first attribute met sets the rule for the rest: with a plain, b optional and c plain, c is
  // reported. The binding below still goes ahead after this message.
  for (const Formal &f : formals) {
    collectors += f.collector;
    optionals += f.optional != nullptr;
    if (!attribute) {
      attribute = f.collector ? g.kw_collector : f.optional ? g.kw_optional : 0;
      continue;
    }
    if (attribute == g.kw_collector ? f.collector : f.optional != nullptr) continue;
    fprintf(stderr, "%s Evaluation of keywordDefine of (%s:\n", lineno(), x.macro);
    fprintf(stderr, "    (formal %s must also have (%s attached!\n", f.name, keywordsG[attribute]);
    error_count();
  }
  if (debugG > 5)
    fprintf(stderr, "macro: definition has %zu args (%d collector, %d optional)\n", formals.size(), collectors,
            optionals);
  // 2. Binding the actuals.
  std::vector<EDIFNODE *> actuals;
  for (EDIFNODE *a = call->value.child; a; a = a->next) actuals.push_back(a);
  size_t next = 0, bound = 0;
  // A definition that mixes collector and optional formals gets no bindings at all; bound stays 0
  // and the count check in step 3 reports the call.
  if (!(collectors && optionals)) {
    for (const Formal &f : formals) {
      x.bindings.push_back({f.name, {}});
      if (next < actuals.size()) {
        if (debugG > 6) fprintf(stderr, "macro: attaching value %zu to formal argument '%s'\n", next + 1, f.name);
        // A copy, because the call's own nodes are put back by the caller and the bindings
        // separately in step 5.
        x.bindings.back().values.push_back(copy(actuals[next++], x.line));
      } else if (f.optional) {
        if (debugG > 6) fprintf(stderr, "macro: no actual, evaluate '(optional'\n");
        x.formal_asgn = f.name;
        x.bindings.pop_back();  // its own name is no formal while its value is built
        List value;
        x.build_items(f.optional->value.child, value);
        x.formal_asgn = nullptr;
        // An optional has to yield exactly one value. Otherwise the error is counted, and whatever
        // was built is bound all the same.
        if (value.count != 1) {
          fprintf(stderr, "%s Evaluation of keywordDefine of (%s:\n", lineno(), x.macro);
          fprintf(stderr, "    (formal %s (optional returns %s!\n", f.name,
                  value.count ? "several values" : "empty value");
          error_count();
        }
        x.bindings.push_back({f.name, {}});
        // Cuts the built list into single nodes, so that each value stands alone like a copied
        // actual.
        for (EDIFNODE *v = value.head; v;) {
          EDIFNODE *after = v->next;
          v->next = nullptr;
          x.bindings.back().values.push_back(v);
          v = after;
        }
      } else {
        x.bindings.pop_back();
        break;
      }
      ++bound;
    }
    // Actuals left over are dealt to the collectors in turn. With collectors a and b and actuals 1
    // 2 3 4, a gets 1 and 3, b gets 2 and 4. Since at least one formal is a collector, each round
    // uses up an actual and the loop ends.
    while (collectors && next < actuals.size() && bound == formals.size())
      for (size_t i = 0; i < formals.size() && next < actuals.size(); ++i)
        if (formals[i].collector) x.bindings[i].values.push_back(copy(actuals[next++], x.line));
  }
  // 3. The count of the actuals.
  if (next < actuals.size() || bound < formals.size()) {
    fprintf(stderr, "%s macro call (%s has too %s arguments!\n", lineno(), x.macro,
            next < actuals.size() ? "many" : "few");
    error_count();
  }
  if (debugG > 3)
    for (const Binding &b : x.bindings) {
      fprintf(stderr, "call (%s, arg '%s' =", x.macro, b.name);
      for (const EDIFNODE *v : b.values) fprintf(stderr, " %s", treetxt(v));
      fprintf(stderr, "\n");
    }
  // 4. The template.
  List result;
  if (debugG > 4) fprintf(stderr, "Entering buildmacro: curr_macro=%s, formal_asgn=%s\n", x.macro, "-");
  x.build_items(first_child(definition, g.kw_generate) ? first_child(definition, g.kw_generate)->value.child
                                                        : nullptr,
                result);
  if (debugG > 4) fprintf(stderr, "buildmacro exit: makes )\n");
  // 5. The bindings go back.
  for (Binding &b : x.bindings)
    for (EDIFNODE *v : b.values) put_parsetree(v);
  return result.head;
}

// Callers must move stackS past n first, because its next link is cut here. The line is kept for
// the ")" that may follow.
EDIFNODE *hand_out(EDIFNODE *n) {
  n->next = nullptr;
  close_lineS = n->line;
  tokenG = n;
  if (debugG > 4) fprintf(stderr, "macro expansion returns '%s'\n", treetxt(n));
  return n;
}

void clear_call_lines() {
  if (levelS == 0 && !stackS[0]) call_first_lineG = call_last_lineG = 0, expansionsS = 0;
}

}  // namespace

// A level above 0 counts even when its list is used up, since its ")" is still owed to the parser.
bool expanding() { return levelS > 0 || stackS[0]; }

void macro_reset() {
  for (int n = 0; n <= levelS && n < EDIF_MAX_NESTING; ++n) stackS[n] = nullptr;
  levelS = 0;
  call_first_lineG = call_last_lineG = close_lineS = expansionsS = 0;
  for (EDIFNODE *&d : definitionsS) d = nullptr;
}

// The call node holds the keyword; its items are read straight from the
// scanner up to the closing parenthesis.
void macro_store_call(EDIFNODE *call) {
  if (debugG > 2) fprintf(stderr, "macro: storing call '(%s'\n", keywordsG[call->type]);
  call_first_lineG = yylineno;
  call->value.child = nullptr;
  // One entry per open form: the address of the pointer where its next child goes. An item fills
  // the top slot and moves it to its own next; an opening form pushes its child slot, and ")"
  // pops. When the call's own entry is popped, the call is complete.
  std::vector<EDIFNODE **> links{&call->value.child};
  for (;;) {
    int type = yylex();
    if (type == EDIF_EOF) break;
    if (type == EDIF_CLOSE) {
      links.pop_back();
      if (links.empty()) break;
      continue;
    }
    EDIFNODE *n = get_parsetree();
    n->line = yylineno;
    if (type == EDIF_NOKEY) {
      type = key_hash(EDIT_yytext, 0);
      if (type > EDIF_BUILTIN_KEYWORDS && aliasG[type]) type = aliasG[type];
    } else if (type == EDIF_INTEGER) {
      n->value.integer = strtol(EDIT_yytext, nullptr, 10);
    } else {
      n->value.text = str_hash(EDIT_yytext);
    }
    n->type = type;
    *links.back() = n;
    links.back() = &n->next;
    if (type > 0 || type == EDIF_NOKEY) {
      if (links.size() >= EDIF_MAX_NESTING) nesting_overflow();
      links.push_back(&n->value.child);
    }
  }
  call_last_lineG = close_lineS = yylineno;
  // The call becomes the only item on the stack, replacing what slot 0 held, so no other expansion
  // may be under way.
  stackS[0] = call;
  levelS = 0;
}

// The next token of the expansion under way, or EDIF_FREE when it has ended.
int macro_expansion_token() {
  // The token handed out last is put back here. A parser that wants to keep the node has to clear
  // tokenG before asking for the next one.
  if (tokenG) put_parsetree(tokenG), tokenG = nullptr;
  for (;;) {
    EDIFNODE *n = stackS[levelS];
    if (!n) {
      if (levelS == 0) {
        fprintf(stderr, "Program error: end of macro stack!\n");
        abandon(3);
      }
      // The children of a form are used up, so its ")" is due. Level 0 has no form around it and
      // produces none.
      --levelS;
      clear_call_lines();
      EDIFNODE *close = get_parsetree();
      close->type = EDIF_CLOSE;
      close->line = close_lineS;
      tokenG = close;
      if (debugG > 4) fprintf(stderr, "macro expansion returns ')'\n");
      return EDIF_CLOSE;
    }
    if (debugG > 7)
      fprintf(stderr, "macro: reading token '%s' from macro expansion stack, level %d\n", treetxt(n), levelS);
    // Resolved before the definition lookup below, so an alias of a defined keyword is expanded
    // too.
    if (n->type > EDIF_BUILTIN_KEYWORDS && aliasG[n->type]) {
      if (debugG > 2) fprintf(stderr, "macro: keyword alias '%s' to '%s'\n", keywordsG[n->type], keywordsG[aliasG[n->type]]);
      n->type = aliasG[n->type];
    }
    if (n->type < 0 && n->type != EDIF_NOKEY) {
      stackS[levelS] = n->next;
      return hand_out(n)->type;
    }
    if (n->type != EDIF_NOKEY && n->type <= EDIF_MAX_KEYWORD && n->type > EDIF_BUILTIN_KEYWORDS &&
        definitionsS[n->type]) {
      if (++expansionsS > kMaxExpansions) {
        fprintf(stderr, "%s macro call (%s expands without end!\n", lineno(), keywordsG[n->type]);
        abandon(1);
      }
      // The stack moves past the call before the call is put back, as its next link is needed for
      // that.
      stackS[levelS] = n->next;
      EDIFNODE *list = expand(n);
      put_parsetree(n);
      if (list) {
        if (debugG > 4) fprintf(stderr, "macro: insert macro-expansion in stack[%d]\n", levelS);
        EDIFNODE *last = list;
        while (last->next) last = last->next;
        // The result goes in front of the remaining items and is read by this same loop, so calls
        // inside it are expanded in turn.
        last->next = stackS[levelS];
        stackS[levelS] = list;
      } else if (debugG > 4) {
        fprintf(stderr, "macro: expansion had empty result\n");
      }
      clear_call_lines();
      // The expansion was empty and nothing is left to read, so there is no token to give;
      // EDIF_FREE tells the caller so.
      if (!expanding()) {
        if (debugG > 5) fprintf(stderr, "macro: go back, try to return token to parser\n");
        return EDIF_FREE;
      }
      continue;
    }
    // A form: its children follow on a level of their own, then ")".
    if (levelS + 1 >= EDIF_MAX_NESTING) nesting_overflow();
    stackS[levelS] = n->next;
    stackS[++levelS] = n->value.child;
    // Detached because the children now belong to the new level; the form node is put back on its
    // own later.
    n->value.child = nullptr;
    return hand_out(n)->type;
  }
}

namespace {
// The number of a user keyword that the form (keywordAlias or keywordDefine)
// defines, or 0 after the message that it cannot.
int new_keyword(const EDIFNODE *name, const char *form) {
  // With 1 as second argument key_hash enters the name: a positive result is the new number, 0
  // means the keyword exists already, and a negative one that the table is full.
  int number = key_hash(name->value.text, 1);
  if (number > 0) return number;
  if (number == 0)
    fprintf(stderr, "%s %s redefines existing keyword '%s'!\n", lineno(), form, name->value.text);
  else
    fprintf(stderr, "%s %s '%s': more than %d keywords!\n", lineno(), form, name->value.text, EDIF_MAX_KEYWORD);
  error_count();
  return 0;
}
}  // namespace

void keywordalias(EDIFNODE *form) {
  EDIFNODE *name = form->value.child, *target = name ? name->next : nullptr;
  if (!identifier(name) || !identifier(target)) return;
  int number = new_keyword(name, "keywordAlias");
  if (!number) return;
  int to = key_hash(target->value.text, 0);
  if (to <= 0) {
    fprintf(stderr, "%s keywordAlias references unknown keyword '%s'!\n", lineno(), target->value.text);
    return error_count();
  }
  // Stores the final target, so one lookup is enough. If B is an alias of keyword 10, a later
  // alias C of B is entered as 10 as well.
  aliasG[number] = aliasG[to] ? aliasG[to] : to;
}

void keyworddefine(EDIFNODE *form) {
  EDIFNODE *name = form->value.child;
  if (!identifier(name)) return;
  // The form is kept by pointer, and every later call reads its formals and template from it.
  if (int number = new_keyword(name, "keywordDefine")) definitionsS[number] = form;
}

}  // namespace edif
