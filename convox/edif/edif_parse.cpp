// The EDIF parser: one recognizer per keyword form, walking the compiled
// grammar, links the tokens it accepts into the parse tree; an unexpected
// token is reported and the enclosing form skipped to its closing
// parenthesis, up to ten times.  Also the node pools and the tree queries.
#include <sys/mman.h>

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "edif_grammar.h"
#include "ymessage.h"

// Builds the tree in one pass without backtracking. The recognizers test the current token,
// tokenG; add_token links it where linkS points and has macro fetch the next one. A token that
// opens a form is pushed on nestingS and moves linkS to its child field; the closing token pops it
// and moves linkS to the form's next field. A recognizer that does not fit the current token
// returns 0 and leaves it, but an opened form ends in match_endlist, which recovers from errors
// and returns 1, so failure shows in err_countG. parse_start must run before parse_edif, and fatal
// errors leave by throwing Abandon.
EDIFNODE *parsetreeG = nullptr;

namespace edif {

ParseContext contextG;

namespace {

// Nodes come in blocks of 128 and go back to a free list.
EDIFNODE *slabS = nullptr;
// Linked through the nodes' next fields; put_parsetree pushes at the head and get_parsetree takes
// from there first.
EDIFNODE *free_nodesS = nullptr;
// Counts the unused nodes of the whole slab, not of one block of 128.
int block_leftS = 0;
constexpr size_t kSlabBytes = 2 * kHugePage;
// Rounded down to whole blocks: if 65600 nodes fitted, 65536 would be used. get_parsetree relies
// on this to see where a block starts.
constexpr int kSlabNodes = kSlabBytes / sizeof(EDIFNODE) / 128 * 128;
long bytesS = 0;

EDIFNODE *nestingS[EDIF_MAX_NESTING];  // the open forms
int depthS = 0;
// The address of the pointer that receives the next accepted token. Starting at parsetreeG lets
// the root be linked like any other node.
EDIFNODE **linkS = &parsetreeG;

int type() { return tokenG ? tokenG->type : EDIF_EOF; }

int recognize(int keyword);

// Both count as identifiers because symbol may turn an EDIF_IDENT into an EDIF_VARREF in place.
bool identifier_type(int t) { return t == EDIF_IDENT || t == EDIF_VARREF; }

int alternatives(const std::vector<GrammarSymbol> &alts);

// A form of any keyword whose items are atoms or such forms.
int any_form() {
  if (type() < 1) return 0;
  add_token();
  for (;;) {
    int t = type();
    if (t == EDIF_INTEGER || t == EDIF_STRING || identifier_type(t))
      add_token();
    else if (!(t >= 1 && any_form()))
      break;
  }
  // Whatever stopped the loop other than ")", such as an unknown keyword, is an error of this
  // form, and match_endlist skips the rest of it.
  return match_endlist(type() == EDIF_CLOSE);
}

int symbol(const GrammarSymbol &s) {
  if (!s.is_class) return recognize(s.id);
  const Grammar &g = grammar();
  switch (s.id) {
    case CLASS_IDENTIFIER:
      if (!identifier_type(type())) return 0;
      // The type must change before add_token, which links the node and clears tokenG.
      if (contextG.varref && !contextG.assign_target) tokenG->type = EDIF_VARREF;
      add_token();
      return 1;
    case CLASS_INTEGER_TOKEN:
    case CLASS_STRING_TOKEN:
      if (type() != (s.id == CLASS_INTEGER_TOKEN ? EDIF_INTEGER : EDIF_STRING)) return 0;
      add_token();
      return 1;
    case CLASS_ANY_FORM:
      return any_form();
    case CLASS_STATEMENT: {
      if (alternatives(g.classes[s.id])) return 1;
      // recognize sets one of these three flags and clears the other two, so the innermost
      // contents, interface or page form decides. Outside all of them the mask is 0 and no entry
      // of statement_context applies.
      int in = (contextG.contents ? IN_CONTENTS : 0) | (contextG.interface ? IN_INTERFACE : 0) |
               (contextG.page ? IN_PAGE : 0);
      for (auto [keyword, contexts] : g.statement_context)
        if ((contexts & in) && recognize(keyword)) return 1;
      return 0;
    }
    case CLASS_VALUE_NAME_REF: {
      // Restored rather than cleared afterwards, so that a reference nested in another one leaves
      // the outer mode on.
      bool saved = contextG.varref;
      contextG.varref = true;
      int r = alternatives(g.classes[s.id]);
      contextG.varref = saved;
      return r;
    }
    default:
      return alternatives(g.classes[s.id]);
  }
}

// The first alternative that accepts the current token wins and later ones are not tried, so their
// order in the grammar matters.
int alternatives(const std::vector<GrammarSymbol> &alts) {
  for (const GrammarSymbol &s : alts)
    if (symbol(s)) return 1;
  return 0;
}

// The items after the keyword: 1 when the required ones matched and a
// repetition ended at ")".
int elements(const GrammarRule &rule, int keyword) {
  const Grammar &g = grammar();
  for (const GrammarElement &e : rule.elements) {
    switch (e.kind) {
      case GrammarElement::ONE:
        if (!alternatives(e.alternatives)) return 0;
        break;
      // The result is ignored: a token that does not fit stays current for the next element, or
      // for match_endlist after the last.
      case GrammarElement::OPTIONAL:
        alternatives(e.alternatives);
        break;
      case GrammarElement::VALUE: {
        if (type() != EDIF_IDENT) return 0;
        bool found = false;
        // Comparing pointers is enough, since str_hash gives a name equal to a built-in keyword,
        // in either letter case, the keyword's own text (a lone e excepted).
        for (const GrammarSymbol &v : e.alternatives) found = found || tokenG->value.text == keywordsG[v.id];
        if (!found) return 0;
        add_token();
        break;
      }
      case GrammarElement::REPEAT: {
        // Bit i records that alternative i has matched. After a match of alternative 3 the value
        // is 8, and 8 >> 3 & 1 bars it from a second match if it is marked once. A repetition must
        // therefore have at most 64 alternatives.
        uint64_t used = 0;
        // A view inside an external form may not have contents; that alternative is passed over
        // below.
        bool no_contents = keyword == g.kw_view && contextG.external;
        while (type() != EDIF_CLOSE) {
          bool matched = false;
          for (size_t i = 0; i < e.alternatives.size() && !matched; ++i) {
            const GrammarSymbol &s = e.alternatives[i];
            if ((s.once && (used >> i & 1)) || (no_contents && !s.is_class && s.id == g.kw_contents)) continue;
            if (symbol(s)) matched = true, used |= uint64_t{1} << i;
          }
          if (!matched) break;
        }
        if (type() != EDIF_CLOSE) return 0;
        break;
      }
    }
  }
  return 1;
}

// Handles one complete form, from its keyword to its closing parenthesis. A skipped rule is read
// past without entering the tree; otherwise the context is changed for the items inside and put
// back before the form is closed.
int recognize(int keyword) {
  if (type() != keyword || keyword < 1 || keyword > EDIF_BUILTIN_KEYWORDS) return 0;
  const Grammar &g = grammar();
  const GrammarRule &rule = g.rules[keyword];
  if (!rule.form) return 0;
  if (rule.skipped) return match_anyitem();
  ParseContext saved = contextG;
  if (keyword == g.kw_contents || keyword == g.kw_interface || keyword == g.kw_page) {
    contextG.contents = keyword == g.kw_contents;
    contextG.interface = keyword == g.kw_interface;
    contextG.page = keyword == g.kw_page;
  }
  if (keyword == g.kw_external) contextG.external = true;
  add_token();
  // Set after add_token, which clears the flag, so it covers just the next token: the target of an
  // assignment stays EDIF_IDENT while later names can become EDIF_VARREF.
  contextG.assign_target = keyword == g.kw_assign || keyword == g.kw_parameter_assign;
  int ok = elements(rule, keyword);
  contextG = saved;
  // The saved copy still has the flag set when this form was itself the first item of an
  // assignment; restoring it must not make a later name a target.
  contextG.assign_target = false;
  return match_endlist(ok);
}

void pop_form() {
  EDIFNODE *form = nestingS[--depthS];
  linkS = &form->next;
}

}  // namespace

// Bookkeeping for mem_stats only; nothing is allocated here.
void count_bytes(long bytes) { bytesS += bytes; }

// Slabs are aligned to huge pages and ask for them: a large file fills
// gigabytes of nodes, and faulting them in 4 KB pages costs more than the parse.
void *pool_slab(size_t bytes) {
  static std::vector<void *> slabsS;  // kept for the process, like the pools
  void *slab = std::aligned_alloc(kHugePage, bytes);
  if (!slab) throw std::bad_alloc();
  // Only a hint, so its result is ignored: the memory is usable without huge pages too.
  madvise(slab, bytes, MADV_HUGEPAGE);
  slabsS.push_back(slab);
  return slab;
}

EDIFNODE *get_parsetree() {
  EDIFNODE *n = free_nodesS;
  if (n) {
    free_nodesS = n->next;
  } else {
    // Blocks of 128 nodes are carved from slabs: one allocation per block
    // would make a large file spend its time in malloc.
    if (block_leftS == 0) {
      slabS = static_cast<EDIFNODE *>(pool_slab(kSlabBytes));
      block_leftS = kSlabNodes;
    }
    // True at the first node of a slab and at every 128th after it, so each block is counted once,
    // when it is begun.
    if (block_leftS % 128 == 0) count_bytes(2048);
    // Nodes are handed out upwards: a full slab gives index 0, and one node left gives index
    // kSlabNodes - 1.
    n = &slabS[kSlabNodes - block_leftS--];
  }
  n->next = nullptr;
  n->type = 0;
  n->value.child = nullptr;
  return n;
}

// Frees the node with everything below it and returns its former next sibling, so that a caller
// can free a list in a loop.
EDIFNODE *put_parsetree(EDIFNODE *n) {
  if (!n) return nullptr;
  // Linking a node twice would close the free list into a ring and hand the same node out twice.
  if (n->type == EDIF_FREE) {
    fprintf(stderr, "BUG (put_parsetree): p=%d, ALREADY IN FREE LIST!\n", static_cast<int>(reinterpret_cast<intptr_t>(n)));
    return nullptr;
  }
  if (debugG > 8) fprintf(stderr, "put_parsetree: p=%d, type='%s'\n", static_cast<int>(reinterpret_cast<intptr_t>(n)), treetxt(n));
  EDIFNODE *next = n->next;
  // Only forms own children; in an atom, value holds a number or an interned text, which is not
  // freed.
  if (n->type > 0)
    for (EDIFNODE *c = n->value.child; c;) c = put_parsetree(c);
  n->type = EDIF_FREE;
  n->next = free_nodesS;
  free_nodesS = n;
  return next;
}

void *mycalloc(long count, long size) {
  count_bytes(count * size);
  return calloc(count, size);
}

void mem_stats() {
  char text[80];
  snprintf(text, sizeof text, "fhread_edif memory allocated:%ld bytes\n", bytesS);
  Ymessage_print(YMSG_PLAIN, nullptr, text);
}

// Unwinds to translate_edif. The tree, stack and context stay as they were until the next
// parse_start resets them.
[[noreturn]] void abandon(int code) { throw Abandon{code}; }

[[noreturn]] void nesting_overflow() {
  fprintf(stderr, "%s\n%s (=%d)\n%s\n", "Fatal error in EDIF input:", "Maximum nesting level of (()) reached",
          EDIF_MAX_NESTING, "Program aborted...");
  abandon(1);
}

void add_token() {
  EDIFNODE *t = tokenG;
  if (!t || t->type == EDIF_EOF) return;  // the end of the input stays current
  // Tested before linking, because the push below would write past the end of nestingS.
  if (t->type > 0 && depthS == EDIF_MAX_NESTING) nesting_overflow();
  if (t->type == EDIF_CLOSE) {
    // Does not return at depth 0, so pop_form always has an open form to take.
    if (depthS == 0) match_endlist(0);
    pop_form();
  } else {
    *linkS = t;
    // The node now belongs to the tree. macro reuses a non-null tokenG, so it would overwrite the
    // node just linked; a closing token is left there for that reuse.
    tokenG = nullptr;
    if (t->type > 0) {
      nestingS[depthS++] = t;
      t->value.child = nullptr;
      linkS = &t->value.child;
    } else {
      linkS = &t->next;
    }
  }
  contextG.assign_target = false;
  macro();
}

// Closes the innermost open form. Without ok, or away from ")", it reports the token, skips the
// form's remaining items and closes it.
int match_endlist(int ok) {
  const Grammar &g = grammar();
  if (ok && type() == EDIF_CLOSE && depthS > 0) {
    EDIFNODE *form = nestingS[depthS - 1];
    // Must come before add_token, which already reads the next token, and that may use the keyword
    // just defined.
    if (form->type == g.kw_keyword_alias) keywordalias(form);
    if (form->type == g.kw_keyword_define) keyworddefine(form);
    add_token();
    return 1;
  }
  const char *rule = "???";
  if (depthS > 0 && keywordsG[nestingS[depthS - 1]->type]) rule = keywordsG[nestingS[depthS - 1]->type];
  fprintf(stderr, "%s token '%s' unexpected in '%s' grammar rule!\n", lineno(), tokentxt(), rule);
  // Scanner errors count here too. At depth 0 there is no form left to skip.
  if (++err_countG > 10 || depthS == 0) {
    fprintf(stderr, "Program aborted due to errors in EDIF input!\n");
    abandon(1);
  }
  while (match_anyitem()) {
  }
  if (type() == EDIF_CLOSE)
    add_token();
  else
    pop_form();  // the end of the input closes the form
  // The enclosing rule goes on as if the form had matched; parse_edif fails at the end because of
  // err_countG.
  return 1;
}

// Skipping keeps no count of levels on the call stack: a skipped form may
// nest as deep as the input goes.
int match_anyitem() {
  int t = type();
  if (t == EDIF_INTEGER || t == EDIF_STRING || identifier_type(t)) {
    // tokenG is not cleared, so macro reads the next token into the same node and the skipped one
    // never reaches the tree.
    macro();
    return 1;
  }
  if (!(t > 0 || t == EDIF_NOKEY)) return 0;
  // While this is above 0, str_hash stores no names and key_hash answers EDIF_NOKEY, so skipped
  // source text neither fills the tables nor starts a macro call.
  ++dont_hashG;
  macro();
  // For (a (b) c) the count is 1 at (a, 2 at (b, 1 after its parenthesis and 0 at the last one,
  // where the loop stops.
  for (long open = 1; open > 0;) {
    t = type();
    if (t == EDIF_EOF) break;
    if (t == EDIF_CLOSE && --open == 0) break;
    if (t > 0 || t == EDIF_NOKEY) ++open;
    macro();
  }
  // Lowered before the token after ")" is read, since that one has to be interned and numbered
  // again.
  --dont_hashG;
  if (type() != EDIF_CLOSE) return 0;
  macro();
  return 1;
}

void parse_start() {
  for (EDIFNODE *n = parsetreeG; n;) n = put_parsetree(n);
  parsetreeG = nullptr;
  linkS = &parsetreeG;
  depthS = 0;
  contextG = ParseContext{};
  dont_hashG = 0;
  err_countG = 0;
  // The lookahead token is not linked in the tree, so freeing the tree did not reach it.
  if (tokenG && tokenG->type != EDIF_FREE) put_parsetree(tokenG);
  tokenG = nullptr;
  macro_reset();
  // User keywords last for one input only. Their texts stay in the pool, so interned names that
  // share them remain valid.
  remove_user_keywords();
  parse_init();
}

int parse_edif() {
  // Loads the first token; the recognizers only look at tokenG.
  macro();
  int recognized = recognize(grammar().kw_edif);
  // recognized alone proves little, since recovered forms also return 1; the error count and the
  // end of the input must agree.
  if (recognized && err_countG == 0 && type() == EDIF_EOF) {
    if (debugG != 0) fprintf(stderr, "%s EDIF input successfully parsed.\n", lineno());
    return 0;
  }
  if (type() != EDIF_EOF) fprintf(stderr, "%s Unexpected token '%s'!\n", lineno(), tokentxt());
  fprintf(stderr, "Program aborted due to errors in EDIF input!\n");
  abandon(1);
}

// Does not end the process: it prints statistics at debug levels above 1 and hands the code back.
int terminate(int code) {
  if (debugG > 1) {
    hash_stats();
    mem_stats();
    fprintf(stderr, "Return value of the program is %d.\n", code);
  }
  return code;
}

// The result may lie in one static string, so it holds only until the next call; atom texts are
// cut to 63 characters.
const char *treetxt(const EDIFNODE *n) {
  static std::string text;
  if (!n) return "";
  if (n->type > 0) return (text = std::string("(") + (keywordsG[n->type] ? keywordsG[n->type] : "???")).c_str();
  switch (n->type) {
    case EDIF_EOF:
      return "End-of-file";
    case EDIF_NOKEY:
      return "unset keyword";
    case EDIF_CLOSE:
      return "End-of-form";
    case EDIF_INTEGER:
      return (text = std::to_string(n->value.integer)).c_str();
    default:
      return (text = std::string(n->value.text ? n->value.text : "").substr(0, 63)).c_str();
  }
}

// For each type of the list (ended by 0): the first node of that type among
// the current node's children, or with -1 before it among its following
// siblings.
EDIFNODE *locate(const char *, EDIFNODE *node, ...) {
  if (!node) {
    fprintf(stderr, "Program Error: locate( 0,..\n");
    abandon(3);
  }
  va_list types;
  va_start(types, node);
  // With the list A, -1, B, 0 the node moves to its first child of type A, then to the first B
  // after that. A step that finds nothing ends the loop, and the result is null.
  for (int t; node && (t = va_arg(types, int)) != 0;) {
    EDIFNODE *from = node->type > 0 ? node->value.child : nullptr;
    if (t == -1) {
      t = va_arg(types, int);
      from = node->next;
    }
    while (from && from->type != t) from = from->next;
    node = from;
  }
  va_end(types);
  return node;
}

namespace {
// Follows first children down to an atom. For (cell (rename a "B")) that is a, or B when real is
// set; rename counts only as the innermost form passed.
const char *name_of(const EDIFNODE *node, bool strings, int real) {
  const EDIFNODE *start = node, *rename = nullptr;
  while (node && node->type > 0) {
    rename = node->type == grammar().kw_rename ? node : nullptr;
    node = node->value.child;
  }
  if (node && (identifier_type(node->type) || (strings && node->type == EDIF_STRING))) {
    if (real && rename && rename->value.child && rename->value.child->next) {
      const EDIFNODE *second = rename->value.child->next;
      while (second && second->type > 0) second = second->value.child;  // a stringDisplay's string
      if (second) return second->value.text;
    }
    return node->value.text;
  }
  fprintf(stderr, "BUG: nameof() unsuccessfull!\n");
  if (start)
    fprintf(stderr, "     Line %d, %s\n", start->line, treetxt(start));
  else
    fprintf(stderr, "     had NULL argument!\n");
  abandon(3);
}
}  // namespace

const char *nameof(const EDIFNODE *node) { return name_of(node, false, 0); }
const char *realnameof(const EDIFNODE *node, int real) { return name_of(node, true, real); }

// For (port (array A 4 8)) this returns the node of 4, whose next is 8. Null means that the first
// child is not an array.
EDIFNODE *get_array_size(const EDIFNODE *node) {
  EDIFNODE *first = node && node->type > 0 ? node->value.child : nullptr;
  if (!first || first->type != grammar().kw_array) return nullptr;
  EDIFNODE *name = first->value.child;
  if (!name || !name->next) {
    fprintf(stderr, "BUG: (array has no integerValues ???\n");
    fprintf(stderr, "     Line %d: %s\n", first->line, treetxt(first));
    abandon(3);
  }
  return name->next;
}

}  // namespace edif
