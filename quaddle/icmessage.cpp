// The message command: messages to the transcript at the message layer's
// levels, the message mode, and copies of every message to a Tcl channel.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "quaddle.h"
#include "ymessage.h"

namespace {

// Lets callers report and return in one statement, with the command's name already supplied.
template <class... A>
int fail(const char *format, A... args) {
  return ICbase_error("icmessage", format, args...);
}

struct ModeName {
  int bit;
  const char *name;
};
// A mode word is named by the first of these bits it has.
constexpr ModeName kModes[] = {
    {YMSGMODE_VERBOSE, "verbose"},
    {YMSGMODE_NORMAL, "normal"},
    {YMSGMODE_SILENT, "silent"},
    {YMSGMODE_MUTE, "mute"},
};

// Table order settles a word with several bits: verbose together with silent reads as verbose. No
// known bit gives an empty string.
const char *mode_name(int mode) {
  for (const ModeName &m : kModes)
    if (mode & m.bit) return m.name;
  return "";
}

void help() {
  Ymessage_print3(YMSG_ERROR, "icmessage", "%s",
                  "icmessage {errmsg|warnmsg|imsg|msg} {commandName|null} {message text}");
  const std::string lines[] = {
      "The routine writes the specified message to the transcript. There are 4 types of messages: "
      "errors, warnings, immediate messages and ordinary messages. The command name may be ommitted "
      "by specifying the string \"null\".",
      "icmessage register <channel> : register channel with Tcl interpreter.",
      "icmessage unregister <channel> : unregister channel with Tcl interpreter.",
      "icmessage mode : returns the current message mode.",
      "icmessage mode {verbose | normal | silent | mute} : sets the current message mode.",
      "The simple command: icmessage {message_text} is a shortcut for the command icmessage msg null "
      "{message_text}.\n",
  };
  for (const std::string &line : lines) Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s", line.c_str());
}

// One message of its own per word, each a line of the transcript; the text
// is not a format.
void print_word(int level, const char *text) {
  // Adds the line end only when it is missing, so "done" and "done\n" print alike and an empty
  // word becomes a blank line.
  size_t n = strlen(text);
  if (n && text[n - 1] == '\n') {
    Ymessage_print(level, nullptr, text);
    return;
  }
  Ymessage_print(level, nullptr, (std::string(text) + "\n").c_str());
}

// The operating-system handle of a channel for writing, or a message.
int channel_handle(Tcl_Interp *interp, const char *name, ClientData *handle) {
  int mode;
  Tcl_Channel channel = Tcl_GetChannel(interp, name, &mode);
  // Clears whatever Tcl_GetChannel left in the result, since failures are reported in this
  // command's own words.
  Tcl_ResetResult(interp);
  if (!channel) return fail("Could not find channel:%s\n", name);
  // Asking for the writable side makes a channel opened only for reading fail here.
  if (Tcl_GetChannelHandle(channel, TCL_WRITABLE, handle) != TCL_OK)
    return fail("Could not find channel file descriptor:%s\n", name);
  return TCL_OK;
}

int set_mode(Tcl_Interp *interp, const char *word) {
  // Whole words are compared without regard to case; 0 stands for an unknown word and is refused
  // before the mode changes.
  int bits = !strcasecmp(word, "verbose") ? YMSGMODE_VERBOSE
             : !strcasecmp(word, "normal") ? YMSGMODE_NORMAL
             : !strcasecmp(word, "silent") ? YMSGMODE_SILENT
             : !strcasecmp(word, "mute")   ? YMSGMODE_MUTE
                                           : 0;
  if (!bits) return fail("unknown mode:%s\n", word);
  Ymessage_mode(bits);
  // The answer is read back from the message layer, not echoed from the word.
  Tcl_SetObjResult(interp, Tcl_NewStringObj(mode_name(Ymessage_get_mode()), -1));
  return TCL_OK;
}

}  // namespace

int ICmessage_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) {
    help();
    return TCL_OK;
  }
  Tcl_ResetResult(interp);
  const char *word = Tcl_GetString(objv[1]);
  // With a single word only "mode" is special. Others are printed as text, so "icmessage errmsg"
  // prints the word errmsg.
  if (objc == 2) {
    if (!strcasecmp(word, "mode")) Tcl_SetObjResult(interp, Tcl_NewStringObj(mode_name(Ymessage_get_mode()), -1));
    else print_word(YMSG_PLAIN, word);
    return TCL_OK;
  }
  // A first word that matches none of the branches, "msg" included, keeps this plain level, and
  // word 2 is still taken as the routine name.
  int level = YMSG_PLAIN;
  if (!strcasecmp(word, "errmsg")) {
    level = YMSG_ERROR;
  } else if (!strcasecmp(word, "warnmsg")) {
    level = YMSG_WARNING;
  } else if (!strcasecmp(word, "imsg")) {
    level = YMSG_IMMEDIATE;
  } else if (!strcasecmp(word, "mode")) {
    return set_mode(interp, Tcl_GetString(objv[2]));
  } else if (!strncasecmp(word, "reg", 3) || !strncasecmp(word, "unr", 3)) {
    ClientData handle;
    if (channel_handle(interp, Tcl_GetString(objv[2]), &handle) != TCL_OK) return TCL_ERROR;
    // The channel's handle is both the hook's data and the key for its removal, so unregistering
    // needs a channel that can still be looked up.
    if (!strncasecmp(word, "reg", 3)) Ymessage_func(Ymessage_stream_msg, YMSGHOOK_DESCRIPTOR, handle, 0);
    else Ymessage_func_delete_clientData(handle);
    return TCL_OK;
  }
  const char *routine = Tcl_GetString(objv[2]);
  // Prints the routine name with empty text first, as a heading for the lines below; "null" leaves
  // it out.
  if (strcasecmp(routine, "null")) Ymessage_print(level, routine, "");
  for (int i = 3; i < objc; i++) print_word(level, Tcl_GetString(objv[i]));
  return TCL_OK;
}
