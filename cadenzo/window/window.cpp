// Opening the flow window, drawing the flow through the window script's
// procedures, and waiting for the user.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "flow.h"
#include "html.h"
#include "jsbridge.h"
#include "pictrel.h"
#include "window.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yquad.h"

extern "C" int Blt_BgexecInit(Tcl_Interp *interp);

// process_graphics handles events for as long as this is nonzero; a handler ends the wait by
// setting it to 0.
int wait_loopG = 1;

namespace {

// The object drawn as selected. Drawing starts at object 1, so 0 selects none.
int selectedS;
// Set until the arc lines have been put in order, which changes the flow's own data and is done
// once.
int first_drawingS = 1;
int window_openS;
// Borrowed from the caller of init_graphics, because the window setup callback receives only the
// interpreter. It must stay valid until that callback has run.
const std::vector<std::string> *script_argsS;

// The variables page scripts hand their parameters in, cleared when the
// window opens.
const char *const kPageVariables[] = {"procedure", "tkwindow_fake", "args",   "width", "height",
                                      "align",     "padx",          "pady",   "alt",   "altw",
                                      "alth",      "expr",          "logic",  "html",  "tkplacement"};

// Evaluates a command built with printf-style arguments.
template <class... A>
int eval_format(const char *format, A... args) {
  Tcl_Interp *interp = ICinterpreter();
  if (!interp) return TCL_ERROR;
  char *text = Tcl_Alloc(1);
  // The first pass only measures and the second writes, so a long object name cannot be cut off.
  // The extra byte is for the terminator.
  int length = snprintf(nullptr, 0, format, args...);
  text = Tcl_Realloc(text, static_cast<unsigned>(length + 1));
  snprintf(text, static_cast<size_t>(length + 1), format, args...);
  int code = Tcl_Eval(interp, text);
  Tcl_Free(text);
  return code;
}

// Width or height of the flow canvas; 100 when the query fails.
double canvas_size(const char *which, const char *routine) {
  std::string command = std::string("winfo ") + which + " $::icflow::canS(path)";
  int error = 0;
  const char *answer = ICEval(command.c_str(), &error);
  if (error) {
    Ymessage_print2(YMSG_ERROR, routine, "%s\n", answer ? answer : "");
    // A nonzero size keeps the scale computed from it usable.
    return 100;
  }
  return answer ? atof(answer) : 100;
}

// The object whose box holds the point, or -1.
int object_at(double x, double y) {
  // Edges count as inside, and where boxes overlap the lowest number wins. The start object 0 is
  // not looked at.
  for (int i = 1; i <= numobjectsG; i++) {
    const FlowObject &o = proGraphG[i];
    if (x >= o.x1 && x <= o.x2 && y >= o.y1 && y <= o.y2) return i;
  }
  return -1;
}

// Arcs drawn as one line run from the predecessor to the object; lines
// from the start object run downwards.
void normalise_arc_lines() {
  for (int i = 1; i <= numobjectsG; i++)
    for (FlowEdge &arc : proGraphG[i].pred) {
      // Only an arc of a single line can be turned by swapping its ends; one made of several lines
      // keeps them as loaded.
      if (arc.lines.size() != 1) continue;
      FlowLine &l = arc.lines.front();
      if (arc.other != 0) {
        int a = object_at(l.x1, l.y1), b = object_at(l.x2, l.y2);
        if (a < 0 || b < 0) return;
        // For object 5 with predecessor 2, a line starting in box 5 and ending in box 2 has its
        // ends swapped, so that the arrow later leads from 2 to 5.
        if (a == i && b == arc.other) {
          std::swap(l.x1, l.x2);
          std::swap(l.y1, l.y2);
        }
      } else if (l.x1 == l.x2 && l.y1 < l.y2) {
        std::swap(l.y1, l.y2);
      }
    }
}

// The number of the object or node drawn at the point, or 0.
long item_at(YQUAD *tree, double x, double y) {
  // The tree is searched with a rectangle, so the point is widened by 0.001 each way, which also
  // absorbs small rounding differences.
  YRECT window{x - 0.001, y - 0.001, x + 0.001, y + 0.001};
  YQUADITEM *item = Yquad_enumerate(tree, &window, nullptr);
  if (!item) return 0;
  // The data pointer is the number itself, cast when it was added, and not an address to follow.
  // Numbers start at 1, which leaves 0 free to mean nothing found.
  long number = reinterpret_cast<long>(item->data);
  Yquad_free_qenum(tree, item);
  return number;
}

// Fits flow_graphics_exit to an exit function without a result; its answer is dropped here.
void exit_function(int code) { flow_graphics_exit(code); }

}  // namespace

int window_open() { return window_openS; }

// A package that fails to start is reported, but the interpreter is still installed and returned.
Tcl_Interp *create_interpreter() {
  Tcl_Interp *interp = Tcl_CreateInterp();
  ICsetInterpreter(interp);
  if (Tcl_Init(interp) != TCL_OK) Ymessage_print(YMSG_ERROR, "create_interpreter", "Couldn't start Tcl package.\n");
  if (Blt_BgexecInit(interp) != TCL_OK)
    Ymessage_print(YMSG_ERROR, "create_interpreter", "Couldn't start BLT package.\n");
  if (tcl_stdinG) ICtcl_stdin(interp, nullptr, 0);
  return interp;
}

void init_graphics(int argc, char **argv, int window_id, const std::vector<std::string> *script_args) {
  // Must come before ICinitGraphics, which is given flow_window_setup as a callback that reads it.
  script_argsS = script_args;
  Tcl_FindExecutable(argc > 0 ? argv[0] : nullptr);
  if (graphicsG) {
    const char *script = "cadenzo.tcl";
    int flag = 1;
    if (interfaceG) {
      // Static because script may point into it and is still used after this block has ended.
      static std::string named;
      flag = 0;
      named = std::string("=") + (cktNameG ? cktNameG : "");
      script = argc == 0 ? cktNameG : argc == 1 ? nullptr : named.c_str();
    }
    // Without a display the window cannot open; the program goes on without.
    bool opened = getenv("DISPLAY") && *getenv("DISPLAY");
    if (opened) {
      ICcolors_background("white");
      opened = ICinitGraphics(argc, argv, script, draw_the_data, nullptr, flow_window_setup,
                              static_cast<Window>(window_id), flag);
    }
    if (opened) {
      // Set only after the window has opened: until then draw_the_data returns at once and
      // flow_graphics_exit has nothing to close.
      window_openS = 1;
      Ycleanup_graphics(flow_graphics_exit);
      Yprogram_exitFunction(exit_function);
      if (!interfaceG) Ymessage_func(transcript_msg, YMSGHOOK_GRAPHICS, nullptr, 0);
      if (!interfaceG) ICexec_tcl("icgui_bindings", nullptr);
      ICready_func(1);
      return;
    }
    Ymessage_print(YMSG_ERROR, "initgraphics", "Aborting graphics.\n");
    // From here on programs run without the output pipe and the walk skips its drawing.
    graphicsG = 0;
  }
  // An interpreter already there is reused, so the flow commands and argument variables exist
  // without a window too.
  Tcl_Interp *interp = ICinterpreter() ? ICinterpreter() : create_interpreter();
  register_flow_commands(interp, script_args);
  ICarg_vars(interp, argc, argv, nullptr);
}

void flow_window_setup(Tcl_Interp *interp) {
  register_flow_commands(interp, script_argsS);
  if (FHJS *js = FHJS_Init(interp)) {
    Tcl_CreateObjCommand(interp, "icjavascript", javascript_cmd, js, nullptr);
    Tcl_CreateCommand(interp, "ichtml_xfont", html_xfont, nullptr, nullptr);
    // The clearing statements are gathered into one script and run in a single call, before the
    // page parser command is registered.
    std::string clear;
    for (const char *name : kPageVariables) clear += js_clearing_pair(name);
    FHJS_process_script(js, clear.c_str());
    Tcl_CreateCommand(interp, "icparse_html", parse_func, nullptr, nullptr);
    html_parse_init();
  }
  // The presence of the variable is enough to skip both evaluations, even when its value is empty.
  if (!getenv("DEVELOP_KIBO")) {
    Kiboeval_html(interp);
    Kiboeval_html_library(interp);
  }
}

int flow_graphics_exit(int code) {
  if (!window_openS) return 0;
  int answer = ICabort_graphics(code);
  // The window stays, so both flags must keep their values. Any other answer clears them, and a
  // second call then returns 0 at once.
  if (answer == YCLEANUP_CONTINUE) return YCLEANUP_CONTINUE;
  graphicsG = 0;
  window_openS = 0;
  return answer == YCLEANUP_END ? YCLEANUP_END : 0;
}

// The text goes through "%s" so that percent signs in a message are shown as they are.
void transcript_msg(const char *text, int, void *) { Tk_transcript("%s", text); }

// Takes four doubles in the order x1, y1, x2, y2, or null for the boundary of the whole flow.
// Objects are drawn before arcs because the arcs find their ends by looking up the boxes in the
// tree.
void draw_the_data(double *given) {
  if (!window_openS || proGraphG.empty()) return;
  double box[4] = {static_cast<double>(boundaryG.x1), static_cast<double>(boundaryG.y1),
                   static_cast<double>(boundaryG.x2), static_cast<double>(boundaryG.y2)};
  if (given) memcpy(box, given, sizeof box);
  ICexec_tcl("::icflow::clear_canvas", nullptr);
  // A tenth is added to each extent as a border; the margin is half of that for the height.
  double w = (box[2] - box[0]) * 1.1, h = (box[3] - box[1]) * 1.1;
  double margin = (box[3] - box[1]) * 0.05;
  double W = canvas_size("width", "draw_the_data"), H = canvas_size("height", "draw_the_data");
  double scale, xoff, yoff;
  // An empty or inverted box would otherwise lead to a division by zero or a negative scale.
  if (w <= 0 || h <= 0) w = h = 1;
  // The smaller ratio is taken so that both extents fit. A box of 1000 by 500 grows to 1100 by
  // 550; on a canvas of 550 by 550 the ratios are 0.5 and 1, so the width decides and the scale is
  // 0.5.
  if (W / w < H / h) {
    scale = W / w;
    xoff = static_cast<double>(boundaryG.x1);
    yoff = -static_cast<double>(boundaryG.y1);
  } else {
    scale = H / h;
    // The unused width is split evenly to centre the flow. With w and h of 550 on a canvas of 1100
    // by 550 the scale is 1 and the slack 550, so the drawing moves right by 275. Dividing by the
    // scale turns canvas units back into flow units.
    double slack = std::max(0.0, W - w * scale);
    xoff = static_cast<double>(boundaryG.x1) - slack * 0.5 / scale;
    yoff = margin - static_cast<double>(boundaryG.y1);
  }
  YQUAD *tree = Yquad_init(4096.0, 17592186044416.0);
  for (int i = 1; i <= numobjectsG; i++) {
    const FlowObject &o = proGraphG[i];
    YRECT r{static_cast<double>(o.x1), static_cast<double>(o.y1), static_cast<double>(o.x2),
            static_cast<double>(o.y2)};
    Yquad_add(tree, &r, reinterpret_cast<void *>(static_cast<long>(i)));
    // Positions are passed in flow units, already shifted, with the scale beside them. The braces
    // keep a name containing blanks together as one Tcl word.
    eval_format("::icflow::add_program_object %f %f %f %f %d {%s} %s %s", (o.x1 + o.x2) * 0.5 - xoff,
                (o.y1 + o.y2) * 0.5 + yoff, scale, H, i, o.name.c_str(), o.kind == FLOW_DECISION ? "1" : "0",
                i == selectedS ? "1" : "0");
  }
  if (first_drawingS) {
    normalise_arc_lines();
    first_drawingS = 0;
  }
  // Nodes are numbered on from the objects, since both share the tree and the arrow lists: with 3
  // objects the first node is 4.
  long node = numobjectsG;
  for (int i = 1; i <= numobjectsG; i++)
    for (const FlowEdge &arc : proGraphG[i].pred) {
      // The numbers along the arc in the order met, each once.
      std::vector<long> order;
      auto join = [&order](long number) {
        if (std::find(order.begin(), order.end(), number) == order.end()) order.push_back(number);
      };
      for (const FlowLine &l : arc.lines)
        for (int end = 0; end < 2; end++) {
          double x = end ? l.x2 : l.x1, y = end ? l.y2 : l.y1;
          // An end inside a box, or on a node made earlier, takes the existing number, so lines
          // that meet at a corner share one node.
          if (long found = item_at(tree, x, y)) {
            join(found);
            continue;
          }
          ++node;
          if (eval_format("::icflow::add_program_node %f %f %f %f %ld %d %d", x - xoff, y + yoff, scale, H, node,
                          arc.other, i) == TCL_OK) {
            // Only a node the script accepted enters the tree and the arc; after a failure its
            // number is simply left unused.
            YRECT r{x, y, x, y};
            Yquad_add(tree, &r, reinterpret_cast<void *>(node));
            join(node);
          }
        }
      // An arrow needs two different ends. An arc from object 1 to object 2 around one corner,
      // with 2 objects loaded, gives the list 1 3 2 and the tag "1_2", predecessor first.
      if (order.size() > 1) {
        std::string command = "::icflow::add_program_arrows {";
        for (long n : order) command += " " + std::to_string(n);
        command += "} " + std::to_string(arc.other) + "_" + std::to_string(i);
        ICexec_tcl(command.c_str(), nullptr);
      }
    }
  // The pending redraw is carried out first, then Tcl pauses for 200 milliseconds so that the
  // picture can be seen before the next step.
  ICexec_tcl("update idletasks ; after 200", nullptr);
  Yquad_free(tree, nullptr);
  if (YdebugAssert()) sleep(2);
}

void draw_single_program(const char *name, int decision) {
  if (!window_openS) return;
  ICexec_tcl("::icflow::clear_canvas", nullptr);
  double W = canvas_size("width", "draw_single_program"), H = canvas_size("height", "draw_single_program");
  // The single box is centred at scale 1 and shown as selected. Its number -1 belongs to no object
  // of a flow.
  eval_format("::icflow::add_program_object %f %f %f %f %d {%s} %s %s", W * 0.5, H * 0.5, 1.0, H, -1, name,
              decision ? "1" : "0", "1");
  ICexec_tcl("update idletasks; after 400", nullptr);
}

void set_window() {
  if (proGraphG.empty()) return;
  ICsetwindow(static_cast<double>(boundaryG.x1), static_cast<double>(boundaryG.y1),
              static_cast<double>(boundaryG.x2), static_cast<double>(boundaryG.y2), 1.0, 1);
}

void idle_msg() {
  ICset_pause(1);
  ICset_status(0);
}

void busy_msg() {
  ICset_status(2);
  ICset_pause(0);
}

void process_graphics() {
  if (window_openS) {
    draw_the_data(nullptr);
    ICmenuEnable();
    idle_msg();
    ICmessage("Cadenzo is waiting for your response...");
  }
  if (ICinterpreter()) {
    // Set before the loop so that a 0 left from earlier cannot end the wait at once. Each call
    // sleeps until there is an event to handle. This also runs without a window, as long as there
    // is an interpreter.
    wait_loopG = 1;
    while (wait_loopG) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    wait_loopG = 1;
  }
  if (window_openS) {
    ICmessage("Continuing - To interupt program click on the Continue/Pause button");
    ICinterupt();
    busy_msg();
  }
}

void process_edit(const char *do_file) {
  if (window_openS) {
    ICmenuEnable();
    ICset_status(0);
    ICset_pause(1);
  }
  Tcl_Interp *interp = ICinterpreter();
  if (do_file && interp) {
    Ymessage_print2(YMSG_PLAIN, nullptr, "Evaluating do file:%s\n", do_file);
    if (Tcl_EvalFile(interp, do_file) != TCL_OK) {
      // Read straight after the failure, before another evaluation can replace the trace.
      const char *info = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
      if (info)
        Ymessage_print2(YMSG_ERROR, "main", "Problem evaluating do file:%s\n%s\n", do_file, info);
      else
        Ymessage_print2(YMSG_ERROR, "main", "Problem evaluating do file:%s\n", do_file);
    }
  }
  // A failed do file does not prevent the wait. With neither a window nor commands from standard
  // input, the function returns once the file has been evaluated.
  if (window_openS || tcl_stdinG) process_graphics();
}

void graphics_display_msg(const char *text) {
  if (!graphicsErrorsG) return;
  if (!window_openS) {
    // A run without graphics is switched to graphics here, because init_graphics tries to open a
    // window only when this is set.
    graphicsG = 1;
    static char program[] = "cadenzo";
    char *argv[] = {program, nullptr};
    init_graphics(0, argv, 0, nullptr);
    if (!interfaceG) add_flow_tcl_cmds();
  }
  Ymessage_print2(YMSG_ERROR, "main", "%s", text);
  Ymessage_print(YMSG_ERROR, "main", "Opening log file to determine the problem...\n");
  ICexec_tcl("::icflow::read_logfile", nullptr);
  process_graphics();
}

// Only remembers the number; the mark shows at the next draw_the_data.
void graphics_set_object(int number) { selectedS = number; }
