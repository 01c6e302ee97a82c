// The EDIF reader in process: its keyword grammar table, the scanner and
// name tables, keyword macros, bad input, and Yosys-written netlists of the
// IHP gcd against an s-expression count and Yosys's own statistics.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "edif.h"
#include "edif_grammar.h"
#include "testsupport.h"

using namespace edif;

namespace {

// Outcome of one read. err holds all that went to stderr, progress lines included, so it can be
// non-empty when status is 0.
struct Read {
  int status;
  std::string err;
};

// translate_edif on a file, with the options before its name.
Read read_file_edif(const std::string &path, std::vector<std::string> options = {}) {
  // Laid out like argv: a program name first, then the options, and the file name last. The
  // pointers borrow from options and path, which both outlive the call below.
  std::vector<const char *> words{"icread_edif"};
  for (const std::string &o : options) words.push_back(o.c_str());
  words.push_back(path.c_str());
  // Starts at a value that is neither the 0 nor the 1 the tests look for, so a status that was not
  // set cannot pass for a result.
  int status = -1;
  // The lambda captures by reference: translate_edif's return value goes into status while
  // stderr_of hands back the text written meanwhile.
  std::string err = ztest::stderr_of([&] { status = translate_edif(static_cast<int>(words.size()), words.data()); });
  return {status, err};
}

// Goes through a real file because translate_edif takes a file name. The directory object ends
// with this call, but the tree stays reachable through parsetreeG, which tests inspect until the
// next read.
Read read_text(const std::string &text, std::vector<std::string> options = {}) {
  ztest::TempDir dir;
  ztest::write_file(dir.file("in.edif"), text);
  return read_file_edif(dir.file("in.edif"), options);
}

// A small netlist; BODY is replaced by the contents of its one cell's view,
// KEYS by the items of its keywordMap after the level.
const char kNetlist[] =
    "(edif d (edifVersion 2 0 0) (edifLevel 0) (keywordMap (keywordLevel 0) KEYS)\n"
    " (library L (edifLevel 0) (technology (numberDefinition))\n"
    "  (cell c (cellType GENERIC)\n"
    "   (view v (viewType NETLIST) (interface (port a (direction INPUT)))\n"
    "    (contents BODY)))))\n";

std::string netlist(const std::string &body, const std::string &keys = "") {
  std::string t = kNetlist;
  t.replace(t.find("BODY"), 4, body);
  t.replace(t.find("KEYS"), 4, keys);
  return t;
}

// The text with the first `what` replaced by `by`.
std::string edited(std::string text, const std::string &what, const std::string &by) {
  // `what` must occur in the text: otherwise find gives npos and replace throws std::out_of_range.
  // The text is taken by value, so one good netlist can be edited again and again.
  return text.replace(text.find(what), what.size(), by);
}

// Moves on by one character after a hit, so overlapping matches count too. With "\n" as the word
// it counts lines.
size_t occurrences(const std::string &text, const std::string &word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Every node of a tree, depth first.
void walk(const EDIFNODE *n, const std::function<void(const EDIFNODE *)> &f) {
  // Siblings are handled by the loop and children by recursion, so the stack grows with nesting
  // depth and not with the length of a list.
  for (; n; n = n->next) {
    f(n);
    // Only a positive type, a keyword number, marks a form with children. The other types keep a
    // text or an integer in value, and following child there would be wrong.
    if (n->type > 0) walk(n->value.child, f);
  }
}

// The forms of the tree by keyword (in lower case).
std::map<std::string, int> form_counts(const EDIFNODE *root) {
  // Keys must be looked up in lower case, such as "userdata" for userData. A form that does not
  // occur reads as 0 through operator[].
  std::map<std::string, int> counts;
  walk(root, [&](const EDIFNODE *n) {
    if (n->type <= 0) return;
    // Copies the keyword before changing its case, since keywordsG is the table shared by the
    // whole reader. The test above keeps zero and negative types from being used as an index.
    std::string k = keywordsG[n->type];
    for (char &c : k) c = static_cast<char>(tolower(c));
    ++counts[k];
  });
  return counts;
}

// The cell names that instance forms refer to, counted.
std::map<std::string, int> instances_per_cellref(const EDIFNODE *root) {
  std::map<std::string, int> counts;
  // Looks the numbers up once per call rather than per node, so that the walk compares integers
  // only.
  int instance = key_hash("instance", 0), view_ref = key_hash("viewRef", 0), cell_ref = key_hash("cellRef", 0);
  walk(root, [&](const EDIFNODE *n) {
    if (n->type != instance) return;
    // Follows viewRef and then cellRef below the instance. An instance for which locate finds
    // nothing is left out of the counts. The cast is there because locate takes a non-const node.
    if (EDIFNODE *ref = locate("instance", const_cast<EDIFNODE *>(n), view_ref, cell_ref, 0)) ++counts[nameof(ref)];
  });
  return counts;
}

// The names of the nets in contents forms, in order.
std::string net_names(const EDIFNODE *root) {
  std::string names;
  int net = key_hash("net", 0), contents = key_hash("contents", 0);
  walk(root, [&](const EDIFNODE *n) {
    if (n->type != contents) return;
    // Looks at direct children only, so a net inside another net is not listed here although
    // form_counts would count it.
    for (const EDIFNODE *k = n->value.child; k; k = k->next)
      if (k->type == net) names += std::string(names.empty() ? "" : " ") + nameof(k);
  });
  return names;
}

}  // namespace

// The rule table: 335 keywords in strcmp order, "e" the 121st, 280 of them
// opening forms, every word of a production known.
TEST(EdifGrammar, TableIsSound) {
  EXPECT_STREQ(grammar_problems(), "");
  ASSERT_NE(builtin_keyword(EDIF_BUILTIN_KEYWORDS), nullptr);
  // Keyword numbers run from 1 to EDIF_BUILTIN_KEYWORDS, and a null pointer marks the number after
  // the last.
  EXPECT_EQ(builtin_keyword(EDIF_BUILTIN_KEYWORDS + 1), nullptr);
  for (int n = 2; n <= EDIF_BUILTIN_KEYWORDS; ++n)
    EXPECT_LT(strcmp(builtin_keyword(n - 1), builtin_keyword(n)), 0) << builtin_keyword(n);
  EXPECT_STREQ(builtin_keyword(121), "e");
  // strcmp puts capitals before small letters, so the all-capital value words fill numbers 1 to 55
  // and the opening forms start at 56.
  EXPECT_STREQ(builtin_keyword(55), "VOLTAGE");
  EXPECT_STREQ(builtin_keyword(335), "yCoord");
  int forms = 0;
  for (int n = 1; n <= EDIF_BUILTIN_KEYWORDS; ++n) forms += grammar().rules[n].form;
  EXPECT_EQ(forms, 280);
  // Together with the sum above this settles every rule: 335 keywords less these 55 leaves 280, so
  // each number from 56 to 335 must be a form.
  for (int n = 1; n <= 55; ++n) EXPECT_FALSE(grammar().rules[n].form) << n;
  // The keyword table numbers them alike, without regard to case.
  for (int n = 1; n <= EDIF_BUILTIN_KEYWORDS; ++n) EXPECT_EQ(key_hash(builtin_keyword(n), 0), n);
  EXPECT_EQ(key_hash("CELL", 0), 84);
  EXPECT_EQ(key_hash("ViewType", 0), 324);
  // A mere beginning of a keyword does not match; the whole word has to.
  EXPECT_EQ(key_hash("cel", 0), EDIF_NOKEY);
}

// Names that compare equal must also hash alike, or a lookup in another letter case would search
// the wrong table. The fixed hash values hold that down next to the comparison itself.
TEST(EdifNames, HashComparisonAndInterning) {
  EXPECT_EQ(name_hash("cell"), 308u);
  EXPECT_EQ(name_hash("CELL"), 308u);
  EXPECT_EQ(name_hash("NETLIST"), 531u);
  EXPECT_EQ(name_hash("a"), 97u);
  EXPECT_EQ(name_hash("dpath.b_reg.out"), 753u);
  EXPECT_TRUE(name_equal("Cell", "cELL"));
  EXPECT_TRUE(name_equal("a_1&", "A_1&"));
  EXPECT_FALSE(name_equal("@", "`"));  // differ by 32 below "a"
  EXPECT_FALSE(name_equal("cell", "cells"));
  EXPECT_FALSE(name_equal("\"abc\"", "\"ABC\""));  // strings compare exactly
  // A name met first as Netlist shares the keyword's text; e never does.
  EXPECT_EQ(str_hash("Netlist"), keywordsG[33]);
  // EXPECT_EQ on character pointers compares addresses, which shows sharing, while EXPECT_STREQ
  // compares the text. Here the keyword's capitals win over the form that was asked for.
  EXPECT_STREQ(str_hash("Netlist"), "NETLIST");
  // E has to be asked for before e: the first form met is the one stored, so the later lookup of e
  // leads to that entry and not to the keyword's text.
  EXPECT_STREQ(str_hash("E"), "E");
  EXPECT_NE(str_hash("e"), keywordsG[121]);
  // The form first met wins, also after a new read starts.
  const char *first = str_hash("FirstForm_7");
  parse_start();
  EXPECT_EQ(str_hash("FIRSTFORM_7"), first);
  EXPECT_STREQ(str_hash("firstform_7"), "FirstForm_7");
  // While skipping nothing is interned and no keyword recognized.
  ++dont_hashG;
  EXPECT_EQ(str_hash("never_stored"), nullptr);
  EXPECT_EQ(key_hash("cell", 0), EDIF_NOKEY);
  // dont_hashG is a counter shared with the reader, so each increment needs its decrement. Left
  // above zero, it would keep the lookups below from storing their names.
  --dont_hashG;
  // Many names stay distinct and found (each value of the hash grows its own table).
  std::vector<const char *> names;
  // Keeps the returned pointers, not the texts, so the next loop can tell whether a name still has
  // the same address after its table has grown.
  for (int i = 0; i < 20000; ++i) names.push_back(str_hash(("n" + std::to_string(i)).c_str()));
  // Asks with a capital N for names stored with a small one, taking every 997th: 21 samples from 0
  // to 19940.
  for (int i = 0; i < 20000; i += 997) EXPECT_EQ(str_hash(("N" + std::to_string(i)).c_str()), names[i]);
}

// The scanner through the token supply: each token as its type, with the
// text of names, strings and integers; the messages of the scanner.
TEST(EdifScanner, TokensAndMessages) {
  // tokens lists type, then ":value" for names, strings and integers, then "@line" when the line
  // is beyond 1. An opening parenthesis yields no token of its own but turns the next word into a
  // keyword: "(cell x)" gives 84 for "(cell", -2:x and -5 for the closing parenthesis. In "(12
  // cell)" the integer comes between, and cell is still read as 84. An unknown word in that place
  // gives -6. A string spanning lines carries the line of its end.
  struct Case {
    const char *input, *tokens, *messages;
  } cases[] = {
      {"(cell x)", "84 -2:x -5", ""},
      {"(  \n\t cell x)", "84@2 -2:x@2 -5@2", ""},
      {"(12 cell)", "-1:12 84 -5", ""},
      {"(\"s\" cell)", "-4:\"s\" 84 -5", ""},
      {"(foo)", "-6 -5", ""},
      {"& a&_1", "-2:& -2:a -2:&_1", ""},
      {"_abc", "-2:abc", "Line 1: Illegal character '_'!\n"},
      {"%", "", "Line 1: Illegal character octal 45!\n"},
      {"\x7f", "", "Line 1: Illegal character octal 177!\n"},
      {"+5 -3 +", "-1:5 -1:-3", "Line 1: Illegal character '+'!\n"},
      {"(_x", "-2:x", "Line 1: '_' illegal after '('!\n"},
      {"(()", "-5", "Line 1: '(' illegal after '('!\n"},
      {"\"open x", "-2:open -2:x", "Line 1: Illegal character '\"'!\n"},
      {"\"a\nb\" x", "-4:\"a\nb\"@2 -2:x@2", ""},
  };
  for (const Case &c : cases) {
    // Resets the reader's state between cases, so that line numbers and errors of one input do not
    // reach the next.
    parse_start();
    // The length leaves out the terminating zero byte, which the scanner would otherwise meet as a
    // character. The stream is opened for reading only, so the cast does not lead to a write into
    // the literal.
    FILE *in = fmemopen(const_cast<char *>(c.input), strlen(c.input), "r");
    scan_start(in);
    std::string tokens;
    std::string err = ztest::stderr_of([&] {
      // macro() returns the type and leaves the token itself in tokenG. End of file ends the loop
      // and therefore never shows up in the expected strings.
      for (int t; (t = macro()) != EDIF_EOF;) {
        tokens += (tokens.empty() ? "" : " ") + std::to_string(t);
        if (t == EDIF_IDENT || t == EDIF_STRING) tokens += std::string(":") + tokenG->value.text;
        if (t == EDIF_INTEGER) tokens += ":" + std::to_string(tokenG->value.integer);
        if (tokenG->line > 1) tokens += "@" + std::to_string(tokenG->line);
      }
    });
    // Takes the stream away from the scanner before it is closed, so no closed FILE stays behind
    // as its input.
    scan_start(nullptr);
    fclose(in);
    EXPECT_EQ(tokens, c.tokens) << c.input;
    EXPECT_EQ(err, c.messages) << c.input;
  }
}

// A long string is cut to its first 22 characters, the opening quote and a to u, followed by three
// dots. A form is shown with its parenthesis, and the end of input has a text of its own.
TEST(EdifScanner, TokenTextForMessages) {
  parse_start();
  const char input[] = "\"abcdefghijklmnopqrstuvwxyz0123\" (cell";
  FILE *in = fmemopen(const_cast<char *>(input), strlen(input), "r");
  scan_start(in);
  macro();
  EXPECT_STREQ(tokentxt(), "\"abcdefghijklmnopqrstu...");
  macro();
  EXPECT_STREQ(tokentxt(), "(cell");
  macro();
  EXPECT_STREQ(tokentxt(), "<end-of-file>");
  scan_start(nullptr);
  fclose(in);
}

TEST(EdifRead, GoodNetlistAndItsTree) {
  // timing and userData hold words that are no keywords, such as any, thing and u. The read still
  // has to succeed, which it can only do if the insides of these forms are not checked against the
  // grammar.
  Read r = read_text(netlist("(net n (joined (portRef a)))(comment \"kept\")"
                             "(timing (any (thing \"x\") 1 (a (b (c)))))(userData (u 1))"),
                     {"-d", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The parse, then the cells taken out of the tree (with no instance for a
  // design, none taken).
  EXPECT_EQ(r.err.substr(0, r.err.find("ERROR")),
            "Line 6: EDIF input successfully parsed.\n1 EDIF cell translated.\n");
  std::map<std::string, int> forms = form_counts(parsetreeG);
  EXPECT_EQ(forms["net"], 1);
  EXPECT_EQ(forms["comment"], 1);  // parsed and stored
  EXPECT_EQ(forms["timing"], 0);   // skipped whole
  EXPECT_EQ(forms["userdata"], 0);
  EXPECT_EQ(net_names(parsetreeG), "n");
  // Value keywords in any case; a quoted value is refused.
  EXPECT_EQ(read_text(edited(netlist(""), "NETLIST", "netList")).status, 0);
  // The quotes turn the word into a string token, which the viewType rule does not take even
  // though the characters match a value keyword.
  Read quoted = read_text(edited(netlist(""), "NETLIST", "\"NETLIST\""));
  EXPECT_EQ(quoted.status, 1);
  EXPECT_NE(quoted.err.find("token '\"NETLIST\"' unexpected in 'viewType' grammar rule!"), std::string::npos)
      << quoted.err;
}

// Bad input: a line-numbered message, status 1, no crash.
TEST(EdifRead, BadInput) {
  // Each round leaves its net open, and the 260 parentheses added afterwards close them. As edif,
  // library, cell, view and contents are already open, the 252nd net would be the 257th open form,
  // so the limit of 256 is passed well before the end.
  std::string nested;
  for (int i = 0; i < 260; ++i) nested += "(net n" + std::to_string(i) + " (joined) ";
  nested += std::string(260, ')');
  // Far above the 1023 characters a token may have, so the message must report the full length and
  // not a cut one.
  std::string long_name(5000, 'q');
  std::string good = netlist("");
  struct Case {
    std::string name, text;
    std::vector<std::string> messages;
  } cases[] = {
      {"stray form in a cell", edited(good, "(view", "(foo 1 (bar)) (view"),
       {"Line 4: token '(foo' unexpected in 'cell' grammar rule!\n",
        "Program aborted due to errors in EDIF input!\n"}},
      {"257 nested forms", netlist(nested), {"Maximum nesting level of (()) reached (=256)\nProgram aborted...\n"}},
      {"cut off inside a form", netlist("(net n (joined").substr(0, netlist("(net n (joined").find(")))))")),
       {"token '<end-of-file>' unexpected in 'joined' grammar rule!", "Program aborted due to errors"}},
      {"unknown keyword", edited(good, "(viewType", "(vieType"),
       {"Line 4: token '(vieType' unexpected in 'view' grammar rule!\n"}},
      {"5,000-character name", netlist("(net " + long_name + " (joined))"),
       {"Line 5: token of 5000 characters is longer than 1023 characters!\n",
        "Program aborted due to errors in EDIF input!\n"}},
      {"outermost form not edif", "(library L (edifLevel 0))", {"Line 1: Unexpected token '(library'!\n"}},
      {"text after the edif form", good + " trailing", {"Line 6: Unexpected token 'trailing'!\n"}},
      {"second direction of a port", edited(good, "INPUT)", "INPUT) (direction OUTPUT)"),
       {"token '(direction' unexpected in 'port' grammar rule!"}},
      {"transform out of order", netlist("(instance i (viewRef v) (transform (orientation R0) (scaleX 1 2)))"),
       {"token '(scaleX' unexpected in 'transform' grammar rule!"}},
      {"instance without a view", netlist("(instance i (cellRef c))"),
       {"token '(cellRef' unexpected in 'instance' grammar rule!"}},
      {"contents in an external library",
       "(edif d (edifVersion 2 0 0) (edifLevel 0) (keywordMap (keywordLevel 0))\n"
       " (external L (edifLevel 0) (technology (numberDefinition))\n"
       "  (cell c (cellType GENERIC) (view v (viewType NETLIST) (interface) (contents)))))\n",
       {"Line 3: token '(contents' unexpected in 'view' grammar rule!\n"}},
  };
  for (const Case &c : cases) {
    Read r = read_text(c.text);
    EXPECT_EQ(r.status, 1) << c.name;
    for (const std::string &m : c.messages) EXPECT_NE(r.err.find(m), std::string::npos) << c.name << "\n" << r.err;
  }
  // The eleventh error aborts the read there.
  std::string eleven;
  // Each net carries one unknown form and so brings one error. Twelve are supplied and exactly
  // eleven reports expected, which shows that the last one is not reached.
  for (int i = 0; i < 12; ++i) eleven += "(net n" + std::to_string(i) + " (joined) (bad)) ";
  Read r = read_text(netlist(eleven));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(occurrences(r.err, "grammar rule!"), 11u) << r.err;
  EXPECT_EQ(occurrences(r.err, "Program aborted due to errors in EDIF input!"), 1u);
  // A missing file, and debug levels above 19.
  r = read_file_edif("/nonexistent/x.edif");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Could not open /nonexistent/x.edif for reading."), std::string::npos) << r.err;
  EXPECT_NE(read_text(good, {"-d", "20"}).err.find("Illegal debug value 20!"), std::string::npos);
  // -v raises the debug level by one: 19 is accepted alone, as the next check shows, but becomes
  // 20 with -v and is refused.
  EXPECT_NE(read_text(good, {"-d", "19", "-v"}).err.find("Illegal debug value 20!"), std::string::npos);
  EXPECT_EQ(read_text(good, {"-d", "19"}).status, 0);
  // The usage asked for is no failure; a word the options do not know is.
  r = read_text(good, {"-h"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_text(good, {"-x"}).status, 1);
}

TEST(EdifRead, ModulePath) {
  std::string good = netlist("");
  // Read at run time because the expected text has to hold the expansion of the tilde for whoever
  // runs the test.
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  // Starts from a known state whatever the caller's environment holds. Without the variable, the
  // path is the current directory alone.
  unsetenv("MODULEPATH");
  EXPECT_NE(read_text(good, {"-d", "2"}).err.find("MODULEPATH = '.'\n"), std::string::npos);
  setenv("MODULEPATH", "~/cells:/lib/edif", 1);
  EXPECT_NE(read_text(good, {"-d", "2"}).err.find("MODULEPATH = '" + home + "/cells' '/lib/edif'\n"),
            std::string::npos);
  EXPECT_EQ(n_module_dirsG, 2);
  // With -c the path is not reported even at the debug level that showed it before.
  EXPECT_EQ(read_text(good, {"-d", "2", "-c"}).err.find("MODULEPATH"), std::string::npos);
  // The environment belongs to the whole process, so a value left here would carry over into later
  // tests.
  unsetenv("MODULEPATH");
}

// Each read starts with no user keywords and a zero error count; the name
// table (the first written form of a name) stays.
TEST(EdifRead, NextReadStartsClean) {
  // This read defines net2 and stores the name Shared. The checks below need this order: net2 has
  // to be gone again, while Shared has to survive.
  std::string with_alias = netlist("(net2 Shared (joined))", "(keywordAlias net2 net)");
  EXPECT_EQ(read_text(with_alias).status, 0);
  EXPECT_EQ(key_hash("net2", 0), EDIF_BUILTIN_KEYWORDS + 1);
  // A failing read in between leaves errors behind. The good read further down could not return 0
  // if they were carried over.
  EXPECT_EQ(read_text(netlist("(bad)")).status, 1);
  Read r = read_text(netlist("(net2 n (joined))"));
  EXPECT_NE(r.err.find("token '(net2' unexpected in 'contents' grammar rule!"), std::string::npos) << r.err;
  EXPECT_EQ(key_hash("net2", 0), EDIF_NOKEY);
  r = read_text(netlist("(net SHARED (joined))", "(keywordAlias other net)"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(key_hash("other", 0), EDIF_BUILTIN_KEYWORDS + 1);  // numbered from 336 again
  // The last file wrote SHARED, but the tree shows the form stored by the first read.
  EXPECT_EQ(net_names(parsetreeG), "Shared");
}

TEST(EdifMacros, AliasesAndDefinitions) {
  struct Case {
    std::string name, keys, body;
    int status;
    std::string nets;  // the nets of the tree, in order
    std::vector<std::string> messages;
  } cases[] = {
      {"alias in source and expansion", "(keywordAlias net2 net)(keywordAlias n3 net2)"
       "(keywordDefine two (keywordParameters (formal a) (formal b))"
       " (generate (build net2 (actual a) (build joined)) (build n3 (actual b) (build joined))))",
       "(net2 nx (joined)) (two ny nz)", 0, "nx ny nz", {}},
      {"forEach over a collector", "(keywordDefine nets (keywordParameters (formal names (collector)))"
       " (generate (forEach names (build net (actual names) (build joined)))))",
       "(nets ma mb mc)", 0, "ma mb mc", {}},
      {"forEach over a formal list", "(keywordDefine pairs (keywordParameters (formal p (collector)) (formal q (collector)))"
       " (generate (forEach (formalList p q) (build net (actual p) (build joined)) (build net (actual q) (build joined)))))",
       "(pairs ma mb mc)", 0, "ma mb", {}},
      {"optional value and literal", "(keywordDefine opt (keywordParameters (formal a) (formal b (optional (literal dflt))))"
       " (generate (literal (net lit (joined))) (build net (actual b) (build joined))))",
       "(opt mx)", 0, "lit dflt", {}},
      {"alias of a built-in keyword", "(keywordAlias cell net)", "", 1, "",
       {"Line 1: keywordAlias redefines existing keyword 'cell'!\n"}},
      {"alias of an unknown keyword", "(keywordAlias n2 nett)", "", 1, "",
       {"keywordAlias references unknown keyword 'nett'!\n"}},
      {"definition of an existing keyword", "(keywordDefine net (keywordParameters) (generate))", "", 1, "",
       {"keywordDefine redefines existing keyword 'net'!\n"}},
      {"too many and too few", "(keywordDefine two (keywordParameters (formal a) (formal b))"
       " (generate (build net (actual a) (build joined))))",
       "(two mp mq mr) (two ms)", 1, "mp ms",
       {"macro call (two has too many arguments!\n", "macro call (two has too few arguments!\n"}},
      {"optional of two values", "(keywordDefine o2 (keywordParameters (formal a (optional (literal x y))))"
       " (generate))",
       "(o2)", 1, "", {"(formal a (optional returns several values!\n"}},
      {"attribute missing on a later formal", "(keywordDefine m (keywordParameters (formal fa (collector)) (formal fb))"
       " (generate))",
       "(m 1)", 1, "", {"(formal fb must also have (collector attached!\n"}},
      {"unknown formal", "(keywordDefine u (keywordParameters (formal a)) (generate (actual zz)))", "(u 1)", 1, "",
       {"formal parameter zz unknown!\n"}},
      {"build of no keyword", "(keywordDefine b (keywordParameters)\n (generate (build nokey 1)))", "(b)", 1, "",
       {"and 2: (build of unknown keyword 'nokey', form skipped!\n"}},
      {"self-calling definition", "(keywordDefine loop (keywordParameters) (generate (build loop)))", "(loop)", 1,
       "", {"macro call (loop expands without end!\n"}},
  };
  for (const Case &c : cases) {
    Read r = read_text(netlist(c.body, c.keys));
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    // The nets are compared for successful reads only; a case with status 1 is judged by its
    // messages.
    if (c.status == 0) {
      EXPECT_EQ(net_names(parsetreeG), c.nets) << c.name;
    }
    for (const std::string &m : c.messages) EXPECT_NE(r.err.find(m), std::string::npos) << c.name << "\n" << r.err;
  }
}

// Messages of an expansion carry the lines of the call.
TEST(EdifMacros, CallLinesInMessages) {
  std::string text = "(edif d (edifVersion 2 0 0) (edifLevel 0)\n"
                     " (keywordMap (keywordLevel 0)\n"
                     "  (keywordDefine two (keywordParameters (formal a) (formal b))\n"
                     "   (generate (build net (actual a) (build joined)))))\n"
                     " (library L (edifLevel 0) (technology (numberDefinition))\n"
                     "  (cell c (cellType GENERIC)\n"
                     "   (view v (viewType NETLIST) (interface)\n"
                     "    (contents\n"
                     "\n"
                     "     (two p\n"
                     "      q\n"
                     "      r))))))\n";
  Read r = read_text(text);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Line 10-12: macro call (two has too many arguments!\n"), std::string::npos) << r.err;
}

// Yosys writes the IHP gcd as EDIF, with and without bracketed vectors; the
// tree holds every form of the file, and its instances per cell are Yosys's.
TEST(EdifRead, YosysGcd) {
  if (access("/usr/bin/yosys", X_OK) != 0) GTEST_SKIP() << "yosys is not installed";
  ztest::TempDir dir;
  std::string data = std::string(TEST_DATA_DIR) + "/ihp-sg13g2/";
  // Runs inside the temporary directory, so the relative names in the script, gcd.edif,
  // gcd_bra.edif and stat.txt, end up there.
  ztest::RunResult y = ztest::run({"/usr/bin/yosys", "-q", "-p",
                                   "read_liberty -lib " + data + "sg13g2_gcd_cells.lib; read_verilog " + data +
                                       "gcd_ihp.v; hierarchy -top gcd; write_edif gcd.edif; write_edif -pvector bra "
                                       "gcd_bra.edif; tee -q -o stat.txt stat"},
                                  {}, dir.path());
  ASSERT_EQ(y.status, 0) << y.err;
  // Yosys's counts of the flat design's cells.
  std::map<std::string, int> yosys;
  std::string stat = ztest::read_file(dir.file("stat.txt"));
  // Starts at the totals for the whole design so that counts listed per module before it are not
  // picked up. If the heading were absent, substr would throw.
  std::istringstream lines(stat.substr(stat.find("=== design hierarchy ===")));
  for (std::string name; lines >> name;) {
    int n;
    // Takes a word with the cell prefix only when a number follows. A failed number also fails the
    // stream, which ends the loop.
    if (name.rfind("sg13g2_", 0) == 0 && lines >> n) yosys[name] = n;
  }
  // Guards the comparison further down: with an empty map its loop would check nothing and pass.
  ASSERT_GT(yosys.size(), 10u);
  std::map<std::string, int> plain;
  for (std::string file : {"gcd.edif", "gcd_bra.edif"}) {
    ztest::RunResult count = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/sexp_count.py",
                                         dir.file(file)});
    ASSERT_EQ(count.status, 0) << count.err;
    std::map<std::string, int> forms, cellrefs;
    std::istringstream in(count.out);
    // The script's output is read as triples of kind, name and count. Kind "form" goes to the form
    // counts and any other kind to the cell references.
    for (std::string kind, name; in >> kind >> name;) {
      int n;
      in >> n;
      (kind == "form" ? forms : cellrefs)[name] = n;
    }
    EXPECT_EQ(forms["cell"], 27);
    EXPECT_EQ(forms["instance"], 337);
    EXPECT_EQ(forms["net"], 454);
    Read r = read_file_edif(dir.file(file), {"-d", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string lines = std::to_string(occurrences(ztest::read_file(dir.file(file)), "\n") + 1);
    EXPECT_NE(r.err.find("Line " + lines + ": EDIF input successfully parsed.\n"), std::string::npos) << r.err;
    std::map<std::string, int> tree = form_counts(parsetreeG);
    for (const char *k : {"cell", "instance", "net", "portref", "rename", "array", "member", "joined"})
      EXPECT_EQ(tree[k], forms[k]) << file << " " << k;
    std::map<std::string, int> per_cell = instances_per_cellref(parsetreeG);
    // Comparing whole maps catches names missing on either side. It has to come before the next
    // loop, whose per_cell[name] would add a zero entry for a name not found.
    EXPECT_EQ(per_cell, cellrefs) << file;
    for (auto [name, n] : yosys) EXPECT_EQ(per_cell[name], n) << file << " " << name;
    if (file == "gcd.edif") plain = tree;
  }
  // Compressed, the same file reads alike.
  ASSERT_EQ(ztest::run({"/bin/gzip", "-k", dir.file("gcd.edif")}).status, 0);
  Read gz = read_file_edif(dir.file("gcd.edif.gz"));
  EXPECT_EQ(gz.status, 0) << gz.err;
  // The counts of all forms must agree with those kept from the uncompressed gcd.edif, not just
  // the eight keywords compared above.
  EXPECT_EQ(form_counts(parsetreeG), plain);
}
