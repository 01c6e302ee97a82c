// Reading an SDL netlist: the component lines make instances of existing
// models, the net lines bind their pins.
#include <climits>
#include <cstring>
#include <deque>
#include <string>

#include "physical.h"
#include "sdl_state.h"
#include "ymessage.h"
#include "ystructure.h"
#include "ystructure_net.h"
// Last: the token names of the grammar are macros.
#include "sdl_parse.h"

namespace {

// The scanner's tables are sorted by byte value, so a new keyword must go in its place:
// END_OF_FILE follows ENDNETS because '_' ranks above the capital letters.
const SvrKeyword kSdlKeywords[] = {
    {"ALIAS", ALIAS},       {"BIDIRECT", BIDIRECT},       {"CEND", CEND},
    {"COMPSEGMENT", COMPSEGMENT}, {"END", END},           {"ENDC", ENDC},
    {"ENDCOMPS", ENDCOMPS}, {"ENDIMPLS", ENDIMPLS},       {"ENDMACRO", ENDMACRO},
    {"ENDNETS", ENDNETS},   {"END_OF_FILE", END_OF_FILE}, {"EQUIVALENCE", EQUIVALENCE},
    {"EXT", EXT},           {"EXTCONNECTOR", EXTCONNECTOR}, {"FROM", FROM},
    {"IMPLSEGMENT", IMPLSEGMENT}, {"INPUTS", INPUTS},     {"LEVEL", LEVEL},
    {"MACRO", MACRO},       {"NAME", NAME},               {"NETSEGMENT", NETSEGMENT},
    {"NULL", NULL_KEY},     {"OUTPUTS", OUTPUTS},         {"PURPOSE", PURPOSE},
    {"TO", TO},             {"TYPES", TYPES},             {"USER", USER},
    {"USERNAME", USERNAME},
};
static_assert(sizeof kSdlKeywords / sizeof kSdlKeywords[0] == 28);

struct SdlReader {
  YMODEL *model = nullptr;  // of the component line being read
  std::string net;          // whose pins are being bound
  int top = 0;              // LEVEL: TOP seen; kept from one read to the next
  // A deque, because push_back leaves its existing elements where they are: pointers already
  // handed out by sdl_at_name stay valid while more names are added.
  std::deque<std::string> at_names;
};
SdlReader sdlS;

}  // namespace

const SvrKeyword *sdl_keywords(int *count) {
  *count = int(sizeof kSdlKeywords / sizeof kSdlKeywords[0]);
  return kSdlKeywords;
}

const char *sdl_at_name(const char *name) {
  sdlS.at_names.push_back(std::string("@") + name);
  return sdlS.at_names.back().c_str();
}

void init_sdl_lib() {
  if (!svr_buildingG) return;
  Ystructure_lib_func(sdl_line);
  Ystructure_init(cktNameG, init_functionG);
}

// Any other level leaves the flag alone: GATE, which write_sdl puts out, changes nothing, and a
// TOP from an earlier read holds until PRIMITIVE is seen.
void sdl_level(const char *name) {
  if (!svr_buildingG) return;
  if (!strcasecmp(name, "primitive")) sdlS.top = 0;
  else if (!strcasecmp(name, "top")) sdlS.top = 1;
}

void sdl_type(const char *name) {
  if (!svr_buildingG || !model_treeG || !sdlS.top) return;
  sdlS.model = Ystructure_model_find(name);
  if (!sdlS.model) Ymessage_print2(YMSG_ERROR, "sdl_type", "Can not find model:%s\n", name);
}

// A null model reuses the one found last. A failed lookup leaves the current model null, so later
// instances on that line are skipped without a further report.
void sdl_inst(const char *instance, const char *model) {
  if (!svr_buildingG) return;
  if (model) {
    sdlS.model = Ystructure_model_find(model);
    if (!sdlS.model) Ymessage_print2(YMSG_ERROR, "sdl_inst", "Can not find model:%s\n", model);
  }
  if (!sdlS.model || Ystructure_abortG) return;
  if (instarrayG && Ystructure_inst_find(instance)) return;  // its pins bind below
  // A component line carries no position, so x gets INT_MIN in place of a coordinate. Instances
  // that already exist returned above and keep theirs.
  if (YINST *inst = Ystructure_inst_init(instance, sdlS.model->name, 0)) inst->x = double(INT_MIN);
}

void sdl_net(const char *name) {
  if (svr_buildingG) sdlS.net = name;
}

// The net comes from the last sdl_net call, so that must run first. An unknown instance loses only
// this pin; the net's other pins still bind.
void sdl_bind_pin(const char *instance, const char *pin) {
  if (!svr_buildingG || Ystructure_abortG) return;
  YINST *inst = Ystructure_inst_find(instance);
  if (!inst) {
    Ymessage_print2(YMSG_ERROR, "sdl_bind_pin", "Couldn't find instance:%s\n", instance);
    return;
  }
  // Setup must come before the bind, which is passed only the net and pin names and not the
  // instance.
  Ystructure_sigbind_setup(inst, inst->model);
  Ystructure_signal_bind(sdlS.net.c_str(), pin);
}

void sdl_end() {
  if (svr_buildingG) Ystructure_instance_end();
}

int read_sdl(const char *path) {
  static YYSTYPE *slot = &SDL_yylval;
  SvrRead format = {"read_sdl", kSdlKeywords, int(sizeof kSdlKeywords / sizeof kSdlKeywords[0]),
                    slot, DSTRING, INTEGER, STRING, SDL_yyparse, nullptr, nullptr};
  int status = svr_read(format, path);
  // This ends the life of every pointer sdl_at_name returned, so it has to wait until the parse is
  // over. The level flag is deliberately not reset here.
  sdlS.at_names.clear();
  sdlS.model = nullptr;
  return status;
}
