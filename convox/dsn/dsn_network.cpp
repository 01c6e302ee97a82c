// The DSN network: pin references bound to their nets.
#include <cstring>
#include <string>

#include "dsn_state.h"
#include "structure.h"
#include "ymessage.h"

namespace {

std::string netS;
int boundS = 0;  // references of the current net

}  // namespace

void cct_start_net(const char *name) {
  netS = name;
  boundS = 0;
}

void cct_net_end() {
  if (!boundS && cct_readerG->rest)
    Ymessage_print2(YMSG_WARNING, "icread_cct", "Net %s doesn't have any pins defined.\n", netS.c_str());
}

// A reference is an instance name, "-" and a pin name, split at the last "-".
void cct_net_bind(const char *reference) {
  ++boundS;
  if (!cct_readerG->rest) return;
  const char *dash = strrchr(reference, '-');
  if (!dash) {
    Ymessage_print2(YMSG_ERROR, "cct_net_bind", "Invalid connection string:%s\n", reference);
    return;
  }
  // One buffer for every reference: a board's network names hundreds of
  // thousands of pins.
  static std::string inst_name;
  inst_name.assign(reference, dash - reference);
  const char *pin = dash + 1;
  YINST *inst = cct_placed_instance(inst_name.c_str());
  if (!inst) {
    if (Ywarnctrl("convox/cct_net_bind"))
      Ymessage_print2(YMSG_ERROR, "cct_net_bind", "%s line %d: Couldn't find instance:%s of pin reference:%s\n",
                      cct_file_name(), cct_line(), inst_name.c_str(), reference);
    return;
  }
  Ystructure_sigbind_setup(inst, inst->model);
  if (YMPIN *found = Ystructure_find_pin(inst->model, pin)) {
    Ystructure_signal_bind_pin(netS.c_str(), found);
  } else {
    bool global = *pin && pin[strlen(pin) - 1] == '!';
    const char *routine = global ? "cct_global_net_bind" : "cct_net_bind";
    if (Ywarnctrl(global ? "convox/cct_global_net_bind" : "convox/cct_net_bind"))
      Ymessage_print2(global ? YMSG_WARNING : YMSG_ERROR, routine, "Couldn't find pin:%s in instance:%s model:%s\n",
                      pin, inst_name.c_str(), inst->model && inst->model->name ? inst->model->name : "");
  }
  Ystructure_abortG = 0;
}
