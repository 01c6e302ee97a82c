// The status button.
#include "icinternal.h"
#include "ictk.h"
#include "ymessage.h"

namespace {

int statusG = 0;  // the current status: 0 idle, 1 busy, 2 running

struct StatusLook {
  const char *text, *background, *foreground;
};
const StatusLook status_looksG[] = {
    {"Idle", "#00ff00", "#000000"},
    {"Busy", "#ff0000", "#ffffff"},
    {"Running", "#ff0000", "#ffffff"},
    {"Running", "#ff0000", "#ffffff"},
};

}  // namespace

int ICset_status(int value) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!s->status_widget) return value;
  if (value == -1) return statusG;
  int status = value & 3;
  if (!(value & 4)) statusG = s->saved_status = status;
  const StatusLook &look = status_looksG[status];
  if (ICeval_words(s->interp, {s->status_widget, "configure", "-text", look.text, "-background", look.background,
                               "-foreground", look.foreground}) != TCL_OK)
    Ymessage_print2(YMSG_ERROR, "ICset_status", "%s\n", Tcl_GetStringResult(s->interp));
  else
    ICserviceEvents(TCL_DONT_WAIT);
  return status;
}
