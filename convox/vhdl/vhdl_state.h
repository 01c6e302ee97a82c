// What the VHDL scanner, grammar and reader share: the value of a grammar
// symbol, the state of one read, and the grammar's actions.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "verilog_store.h"

// The value of a grammar symbol: a text or none, and for a name indexed by
// one integer literal that index, or for a name constrained by one integer
// range its two bounds (as written: left, right).
// An integer literal keeps its value (first) for the name it may index;
// "open" as an actual is a kind of its own.
enum { VHDL_TEXT = 0, VHDL_BIT, VHDL_RANGE, VHDL_INTEGER, VHDL_OPEN };
struct VhdlValue {
  const char *text;
  int kind;
  int first, second;
};

// Texts of one read, freed together when it ends.
class VhdlTexts {
 public:
  const char *copy(std::string_view text);
  void clear();

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t used_ = 0, room_ = 0;
};

// A port of a component declaration: what a placeholder model of the
// component gets when no model of its name exists.
struct VhdlComponentPort {
  std::string name;
  int type;  // 2 input, 3 output, 4 bidirectional
  VhdlValue range;
};

// Where the interface elements being read stand.
enum { VHDL_IN_OTHER = 0, VHDL_IN_ENTITY_PORTS, VHDL_IN_COMPONENT_PORTS };

struct VhdlState {
  std::string path;
  VhdlTexts texts;
  std::vector<const char *> names;  // the identifier list being read
  bool interface_open = false;
  int interface_kind = VHDL_IN_OTHER;
  bool port_map = false;             // inside an instance's port map: associations bind
  VerilogModule *module = nullptr;   // the module instances and signals go to
  VerilogInst *inst = nullptr;       // the current instance
  bool positional_noted = false;     // its positional associations were reported
  YMODEL *entity = nullptr;          // the model of the last entity read
  int line = 1;
  bool lower = false;
  YHASH *supply = nullptr;
  const char *target = nullptr, *source = nullptr;  // the pending assignment
  std::string component;  // the component declaration being read
  std::unordered_map<std::string, std::vector<VhdlComponentPort>> components;
  // Instances by name of the modules that had instances before this read:
  // an instance read again takes its new bindings.
  std::unordered_map<VerilogModule *, std::unordered_map<std::string_view, VerilogInst *>> earlier;
  std::vector<VerilogModule *> entities;  // made by this read, in their order
};

// ---- Scanner ----
extern FILE *VHDL_yyin;    // the input of the read
extern FILE *VHDL_yyout;   // where literals are echoed
extern const char *VHDL_yytext;
int VHDL_yylex();
int VHDL_yywrap();
// Takes the whole input stream as the text to scan; false when it cannot be read.
bool vhdl_scan_start(VhdlState *state);
void vhdl_scan_end();
// The reserved word a text is, lower-cased (0 when none).
int vhdl_reserved(std::string_view word);
extern int VHDL_yydebug;
int VHDL_yyparse(VhdlState *state);
void VHDL_yyerror(VhdlState *state, const char *report);

// ---- Texts of names and expressions ----
VhdlValue vhdl_text(VhdlState *state, const char *text);
VhdlValue vhdl_join(VhdlState *state, const VhdlValue &a, const char *op, const VhdlValue &b);
VhdlValue vhdl_unary(VhdlState *state, const char *op, const VhdlValue &a);
VhdlValue vhdl_paren(VhdlState *state, const VhdlValue &a);
VhdlValue vhdl_literal(VhdlState *state, const VhdlValue &a);  // echoed
// prefix(arguments): the prefix's text, with the index or range of a single
// integer argument.
VhdlValue vhdl_indexed(const VhdlValue &prefix, const VhdlValue &arguments);
VhdlValue vhdl_range(VhdlState *state, const VhdlValue &left, const VhdlValue &right);

// ---- Actions ----
void vhdl_entity_init(VhdlState *state, const char *name);
void vhdl_architecture(VhdlState *state, const char *entity);
void vhdl_start_interface(VhdlState *state);
void vhdl_add_interface_variable(VhdlState *state, const char *name);
void vhdl_add_interface_element(VhdlState *state, const char *mode, const VhdlValue &subtype);
void vhdl_clear_names(VhdlState *state);
void vhdl_signal_declaration(VhdlState *state, const VhdlValue &subtype);
void vhdl_component_start(VhdlState *state, const char *name);
void vhdl_component_end(VhdlState *state);
void vhdl_add_instance(VhdlState *state, const char *label, const char *component);
void vhdl_labeled_call(VhdlState *state, const char *label, const char *name);
void vhdl_add_pmap_bind(VhdlState *state, const VhdlValue &actual, const VhdlValue &formal);
void vhdl_add_pmap_ordered_bind(VhdlState *state, const VhdlValue &actual);
void vhdl_start_assignment(VhdlState *state, const VhdlValue &target);
void vhdl_assignment_identifier(VhdlState *state, const VhdlValue &source);
void vhdl_end_assignment(VhdlState *state);
void vhdl_end(VhdlState *state);
