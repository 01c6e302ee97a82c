// The records the Verilog reader leaves for the flattener: the nets,
// instances, bindings and assignments of every module, kept beside the
// database model they describe, and the reading state the grammar's
// actions share.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "physical.h"
#include "verilog.h"
#include "yfile.h"
#include "yhash.h"
#include "ymessage.h"

// Owned by the translator's shell.
extern Tcl_Interp *interpreterG;
extern YHASH *dummy_cellsG;      // placeholder models by name
extern char *index_formatG;      // the vector format, "[%d]"
extern YHASH *apr_stopG;         // flattening stops by instance path (1 stop, -1 descend)
extern YHASH *apr_model_stopG;   // the same by model name
int is_not_global(YGPIN *pin, int value);

// Flags of a net.
constexpr int VNET_WHOLE = 0x1;
constexpr int VNET_VECTOR = 0x2;
constexpr int VNET_PORT = 0x4;
constexpr int VNET_BIT = 0x8;     // one bit of a vector port split when its module was kept
constexpr int VNET_SPLIT = 0x10;  // a vector port whose bits have ports of their own

// Net kinds from the declaration keyword.
enum {
  VKIND_SWIRE = 1, VKIND_WIRE, VKIND_TRI, VKIND_TRI1, VKIND_SUPPLY0, VKIND_WAND, VKIND_TRIAND, VKIND_TRI0,
  VKIND_SUPPLY1, VKIND_WOR, VKIND_TRIOR, VKIND_HEADER,
};

struct VerilogBitRef {
  std::string name;
  int bit = -1;  // -1: the whole net
};
using VerilogBits = std::vector<VerilogBitRef>;  // newest first, as the grammar made them

struct VerilogNet {
  std::string name;
  int type = 0;  // pin type: 2 input, 3 output, 4 inout, 11 wire, 0 none
  int flags = VNET_WHOLE;
  int kind = 0;
  int first = 0, second = 0;  // declared bounds of a vector
  YMPIN *pin = nullptr;       // the library pin a port stands for
  int index = 0;              // net index of a scalar while flattening
  std::vector<int> bits;      // net indexes of a vector, first bound first; -1 unbound
  VerilogNet *split_of = nullptr;  // a bit port: its vector, and its position there
  int split_position = 0;
  int width() const { return first > second ? first - second + 1 : second - first + 1; }
  bool vector() const { return flags & VNET_VECTOR; }
};

struct VerilogModule;

struct VerilogBind {
  VerilogNet *net = nullptr;   // of the enclosing module, or null
  VerilogNet *port = nullptr;  // of the instantiated module
  std::unique_ptr<VerilogBits> bits;
};

struct VerilogInst {
  std::string name;
  VerilogModule *module = nullptr;
  std::vector<VerilogBind> binds;  // newest first
  unsigned char flag = 1;
};

struct VerilogAssign {
  std::string left, right;
};

// A module, or the port list of a library model an instance refers to.
struct VerilogModule {
  std::string name;
  YMODEL *model = nullptr;             // the database model of that name
  std::vector<std::unique_ptr<VerilogNet>> nets;  // declaration order
  std::unordered_map<std::string_view, VerilogNet *> by_name;
  std::vector<std::unique_ptr<VerilogInst>> insts;  // list order
  std::vector<VerilogAssign> assigns;
  // Ports of a replaced placeholder: bindings made to it still name them.
  std::vector<std::unique_ptr<VerilogNet>> retired;
  bool dummy = false;  // a placeholder made for an instance
  bool vhdl = false;   // the VHDL reader declares its ports (an entity or a component's placeholder)
  VerilogNet *find(std::string_view n) const {
    auto it = by_name.find(n);
    return it == by_name.end() ? nullptr : it->second;
  }
  VerilogNet *add(std::unique_ptr<VerilogNet> net) {
    VerilogNet *n = net.get();
    nets.push_back(std::move(net));
    by_name[n->name] = n;
    return n;
  }
  std::vector<VerilogNet *> ports() const {
    std::vector<VerilogNet *> out;
    for (auto &n : nets)
      if ((n->flags & VNET_PORT) && !(n->flags & VNET_BIT)) out.push_back(n.get());
    return out;
  }
};

// Every module by name; records stay for the run.
extern std::unordered_map<std::string, std::unique_ptr<VerilogModule>> verilog_modulesG;
VerilogModule *verilog_module(const std::string &name);  // null when missing
VerilogModule *verilog_module_make(const std::string &name, YMODEL *model);
// The Verilog port list of a library model (built from its pins on first use).
VerilogModule *verilog_library_ports(YMODEL *model);

// ---- Settings ----
struct VerilogSettings {
  std::string tieoff_lo, tieoff_hi;
  std::unordered_set<std::string> aliases;
  FILE *header = nullptr;
  std::string header_module;
  bool header_active = false, header_ports_done = false;
  int header_column = 0, header_ports = 0;
  VerilogModule *last_module = nullptr;  // the default top module
  std::unordered_set<VerilogModule *> replaced;  // dummies replaced by a module
  int instance_count = 0;
};
extern VerilogSettings verilog_settingsG;

// ---- Reading state ----
struct VerilogConnection {
  std::string name;
  bool has_name = false;
  std::unique_ptr<VerilogBits> bits;
};

struct VerilogReader {
  std::string file;
  Tcl_Command transcmd = nullptr;
  std::string module_name;
  std::unique_ptr<VerilogModule> module;  // what the module being read declares
  std::vector<VerilogConnection> queue;   // declared names or positional connections, oldest first
  VerilogBits concat;                     // pending concatenation, newest first
  int first = -1, second = -1;            // pending range
  int kind = 0;                           // current net kind
  bool assign_valid = false;
  std::string cell_type;
  VerilogInst *inst = nullptr;  // the current instance
  bool dummy_inst = false;
  bool no_model = false;
  std::unique_ptr<std::unordered_map<std::string_view, VerilogInst *>> earlier;  // of the existing model
};
extern VerilogReader *verilog_readerG;

constexpr unsigned VBMODE_LITERAL = 0x1000;
constexpr unsigned VBMODE_QUIET = 0x2000;
constexpr unsigned VBMODE_NO_IMPLICIT_WARNINGS = 0x10000;
constexpr unsigned VBMODE_GLOBAL_EXPLICIT = 0x8000000;
constexpr unsigned VUMODE_BIG_ENDIAN = 0x80;
constexpr unsigned VUMODE_NO_PORT_CELLS = 0x100;
constexpr unsigned VUMODE_REFERENCE_SCAN = 0x800;
constexpr unsigned VUMODE_VHDL = 0x2000000;
constexpr unsigned VUMODE_PARTIAL = 0x4000000;
bool verilog_quiet();
bool verilog_scanning_references();

// ---- Scanner ----
// Loads a file's text (the scanner reads it from memory); false when it
// cannot be opened.
bool verilog_scan_open(const char *path);
void verilog_scan_text(std::string text, const char *file);  // the same from a text
void verilog_scan_close();
// The next token's code (0 at the end) and its text: identifiers, numbers,
// strings and keywords carry it, other characters none.
int verilog_scan(const char **value);
extern int VERILOG_yylineno;
extern const char *VERILOG_yytext;
// Texts the scanner hands the grammar live until the statement that read
// them is done; the grammar releases them between module items.
const char *verilog_pool(std::string_view text);
void verilog_pool_release();
// A fatal scanner error: reported with file and line, then the read is
// abandoned: the scanner throws to read_verilog, which answers 1.
struct VerilogScanError {};
[[noreturn]] void verilog_scan_fatal(const char *text);

// ---- Grammar actions ----
const char *verilog_fix_string(const char *identifier, const char *kind);
// A name filter procedure called with the name and its kind; false (the
// error and its trace reported under the routine) when it fails.
bool verilog_filter_call(Tcl_Interp *interp, const char *command, const char *text, const char *kind,
                         const char *routine, std::string *result);
// The builders' line callback, the design database and the unit scales.
void verilog_database_setup();
void Verilog_start();
void Verilog_module_name(const char *name);
void Verilog_module_init(const char *name);
void Verilog_add_net(const char *name, int is_port);
void Verilog_add_var(const char *name);
void Verilog_queue_name(const char *name);
void Verilog_net_type(int kind);
void Verilog_add_range(const char *first, const char *second);
void Verilog_check_nets(int pin_type);
void Verilog_add_internal_nets();
void Verilog_add_concat(const char *name);
void Verilog_add_instance(const char *instance, const char *model);
void Verilog_nameless_instance();
void Verilog_end_item();
void verilog_assign(const char *left, const char *right);
int verilog_assign_valid(int flag);
void verilog_instance_primative(const char *model);
void Verilog_order_connects();
void Verilog_bind_net(const char *net, const char *port);
void Verilog_bind_concat(VerilogBits *bits, const char *port);
void verilog_header_port(const char *name);
void verilog_header_declare(const char *name, int pin_type);
// The module finder: the model of that name, or a dummy with a pin per port.
YMODEL *verilog_find_model(const char *name, VerilogModule *ports, int with_layer);
// What every reader's placeholder model is made of, inside its version: the
// 100 by 100 outline from the origin, and pins of one point port at the
// origin (on layer 1 when asked).
void verilog_dummy_boundary();
YMPIN *verilog_dummy_pin(const char *name, const char *type, const std::string &port, bool with_layer = false);

// ---- Bindings ----
// Splits "name[i]" or "name[i:j]" into the name and its bits (j to i).
void verilog_split_net(std::string_view text, std::string *name, VerilogBits *bits);
VerilogNet *check_implicit_net(VerilogModule *module, const std::string &name, VerilogBits *bits);
// Rebinds the instances of the replaced models (by position); flag 1 counts ports only.
int rebind_models(const std::unordered_set<VerilogModule *> &models, int flag);

// ---- Flattening ----
extern int verilog_portcache_valid;
void verilog_portcache_clear();
const char *verilog_divider();
std::string verilog_bit_name(const std::string &name, int bit);
