// icnroff and icmessage: overstruck text as tagged runs, and messages
// through the message channel from Tcl.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "icinternal.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// Turns overstruck text into a Tcl list for display and sends messages from scripts to the message
// channel. icnroff walks from backspace to backspace: text in between becomes a plain pair,
// scan_run gathers the struck characters, and append_pair quotes each piece with its tag. A
// character struck over itself is bold, one struck over an underscore is underlined. icmessage
// sorts its first word into mode, level or channel registration, and writes whatever fits none of
// these to the transcript.
constexpr char BACKSPACE = '\b';

// The values index kTags, so both must keep the same order.
enum RunKind { PLAIN, BOLD, UNDERLINE };
const char *const kTags[] = {"ic_normal", "ic_bold", "ic_underline"};

// "{" element " " tag "} ", the element in braces wherever Tcl allows.
void append_pair(std::string &out, std::string_view text, RunKind kind) {
  // Tcl_Merge needs a terminated string, which a view does not promise.
  const std::string element(text);
  int depth = 0;
  // A backslash at the end would escape the closing brace.
  bool braces_ok = element.empty() || element.back() != '\\';
  for (char c : element) {
    depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    // A closing brace ahead of its opening one also rules braces out: "a}b{" ends at depth 0 but
    // drops to -1 on the way.
    if (depth < 0) braces_ok = false;
  }
  out += "{";
  if (braces_ok && depth == 0) {
    out += "{" + element + "}";
  } else {
    const char *argv[] = {element.c_str()};
    // Here Tcl chooses the quoting, with backslashes where braces would not balance.
    char *merged = Tcl_Merge(1, argv);
    out += merged;
    Tcl_Free(merged);
  }
  out += std::string(" ") + kTags[kind] + "} ";
}

// The overstrike run that starts at the backspace at `at`; answers where
// the text goes on (a backspace when the kind changed there).
size_t scan_run(std::string_view text, size_t at, std::string &run, RunKind &kind) {
  kind = PLAIN;
  char last_bold = 0;  // the character of the run's last overstrike when it was bold
  size_t i = at;
  while (i < text.size() && text[i] == BACKSPACE) {
    // A backspace at either end of the text has a zero neighbour, which neither test below
    // accepts.
    const char before = i > 0 ? text[i - 1] : '\0';
    const char after = i + 1 < text.size() ? text[i + 1] : '\0';
    // Tested before the underscore case, so an underscore struck over itself is bold and not
    // underlined.
    if (before == after && after) {
      // A run has one kind. Stepping back to the character before this backspace lets the caller
      // start the next run with it and lose nothing.
      if (kind == UNDERLINE) return i - 1;
      if (!(kind == BOLD && last_bold == after)) run += after;
      kind = BOLD;
      last_bold = after;
    } else if (before == '_' && after) {
      if (kind == BOLD) return i - 1;
      run += after;
      kind = UNDERLINE;
      last_bold = 0;
    }
    // Two characters on, or to the backspace after the character there.
    size_t next = i + 2;
    // With ^ for a backspace, "a^ab^b" has its first at 1; next is 3, the "b", and moves to the
    // backspace at 4. So the word becomes the single run "ab".
    if (next + 1 < text.size() && text[next] != BACKSPACE && text[next + 1] == BACKSPACE) ++next;
    // A backspace near the end would carry the index past the text.
    i = std::min(next, text.size());
  }
  return i;
}

void help_icmessage() {
  Ymessage_print3(YMSG_ERROR, "icmessage", "icmessage {errmsg|warnmsg|imsg|msg} {commandName|null} {message text}\n");
  Ymessage_print3(YMSG_ERROR, "icmessage",
                  "The routine writes the specified message to the transcript. There are 4 types of messages: errors, "
                  "warnings, immediate messages and ordinary messages. The command name may be ommitted by specifying "
                  "the string %cnull%c.\n",
                  '"', '"');
  for (const char *line : {"icmessage register <channel> : register channel with Tcl interpreter.\n",
                           "icmessage unregister <channel> : unregister channel with Tcl interpreter.\n",
                           "icmessage mode : returns the current message mode.\n",
                           "icmessage mode {verbose | normal | silent | mute} : sets the current message mode.\n",
                           "The simple command: icmessage {message_text} is a shortcut for the command icmessage msg "
                           "null {message_text}.\n"})
    Ymessage_print3(YMSG_ERROR, "icmessage", "%s", line);
}

// If several bits are set, the first match in this order wins.
const char *mode_words() {
  const int mode = Ymessage_get_mode();
  if (mode & YMSGMODE_VERBOSE) return "verbose";
  if (mode & YMSGMODE_NORMAL) return "normal";
  if (mode & YMSGMODE_SILENT) return "silent";
  if (mode & YMSGMODE_MUTE) return "mute";
  return "unknown";
}

int set_mode(Tcl_Interp *interp, const char *word) {
  struct ModeWord {
    const char *word;
    int bits;
  };
  static const ModeWord modes[] = {{"verbose", YMSGMODE_VERBOSE}, {"normal", YMSGMODE_NORMAL},
                                   {"silent", YMSGMODE_SILENT}, {"mute", YMSGMODE_MUTE}};
  for (const ModeWord &m : modes)
    if (Ystricmp(word, m.word) == 0) {
      Ymessage_mode((Ymessage_get_mode() & ~0xf) | m.bits);  // the option bits stay
      // The mode is read back from the channel rather than echoed. The words are constants, so Tcl
      // may keep the pointer without a copy.
      Tcl_SetResult(interp, const_cast<char *>(mode_words()), TCL_STATIC);
      return TCL_OK;
    }
  Ymessage_print2(YMSG_ERROR, "icmessage", "unknown mode:%s\n", word);
  return TCL_ERROR;
}

// The writable descriptor of a Tcl channel; -1 after a message.
int channel_descriptor(Tcl_Interp *interp, const char *name) {
  int mode = 0;
  Tcl_Channel channel = Tcl_GetChannel(interp, name, &mode);
  if (!channel) {
    Ymessage_print2(YMSG_ERROR, "icmessage", "Could not find channel:%s\n", name);
    return -1;
  }
  ClientData handle = nullptr;
  // A channel open only for reading fails here.
  if (Tcl_GetChannelHandle(channel, TCL_WRITABLE, &handle) != TCL_OK) {
    Ymessage_print2(YMSG_ERROR, "icmessage", "Could not find channel file descriptor:%s\n", name);
    return -1;
  }
  // On Unix the handle is the descriptor itself, stored in a pointer.
  return static_cast<int>(reinterpret_cast<intptr_t>(handle));
}

}  // namespace

int icnroff(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 2) {
    Tcl_SetResult(interp, const_cast<char *>("ERROR[icnroff]: syntax - icnroff <string>\n"), TCL_STATIC);
    return TCL_ERROR;
  }
  const std::string_view text = argv[1];
  std::string out;
  size_t pos = 0;
  for (size_t bs; (bs = text.find(BACKSPACE, pos)) != std::string_view::npos;) {
    // The plain text before, without the character the backspace overstrikes.
    const size_t plain_end = bs > pos ? bs - 1 : pos;
    // Nothing is added when the struck character directly follows the previous run, so no empty
    // pairs appear between runs.
    if (plain_end > pos) append_pair(out, text.substr(pos, plain_end - pos), PLAIN);
    std::string run;
    RunKind kind;
    const size_t next = scan_run(text, bs, run, kind);
    if (kind != PLAIN) append_pair(out, run, kind);
    // Each round ends beyond the backspace it found, so the loop must finish.
    pos = next > bs ? next : bs + 1;
  }
  // Added even when empty, so an empty argument still gives one pair, "{{} ic_normal} ".
  append_pair(out, text.substr(pos), PLAIN);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

int icmessage(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICis_help(objc, objv)) {
    help_icmessage();
    return TCL_OK;
  }
  const char *first = Tcl_GetString(objv[1]);
  if (Ystricmp(first, "mode") == 0) {
    if (objc == 2) {
      Tcl_SetResult(interp, const_cast<char *>(mode_words()), TCL_STATIC);
      return TCL_OK;
    }
    // "mode" with further words is no mode request and falls through to the end, where it is
    // written as text.
    if (objc == 3) return set_mode(interp, Tcl_GetString(objv[2]));
  }
  struct Level {
    const char *word;
    int level;
  };
  static const Level levels[] = {{"errmsg", YMSG_ERROR}, {"warnmsg", YMSG_WARNING}, {"msg", YMSG_PLAIN},
                                 {"imsg", YMSG_IMMEDIATE}};
  // A level word alone has no name after it and is also treated as text.
  if (objc >= 3) {
    for (const Level &l : levels) {
      if (Ystricmp(first, l.word) != 0) continue;
      const char *name = Tcl_GetString(objv[2]);
      const int flags = l.level | YMSG_GRAPHICS;
      // The name goes out in a call of its own, ahead of the text; "null" leaves it off.
      if (Ystricmp(name, "null") != 0) Ymessage_print(flags, name, "");
      for (int i = 3; i < objc; ++i) Ymessage_print(flags, nullptr, Tcl_GetString(objv[i]));
      return TCL_OK;
    }
    // Three letters are enough, in either form.
    const bool reg = Ystrnicmp(first, "reg", 3) == 0, unreg = Ystrnicmp(first, "unr", 3) == 0;
    if (reg || unreg) {
      const int fd = channel_descriptor(interp, Tcl_GetString(objv[2]));
      if (fd < 0) return TCL_ERROR;
      // The descriptor itself serves as the client pointer, so unregistering rebuilds the same
      // value and finds the hook. The channel must therefore still be open under its name at that
      // time.
      void *client = reinterpret_cast<void *>(static_cast<intptr_t>(fd));
      if (reg)
        Ymessage_func(Ymessage_stream_msg, YMSGHOOK_DESCRIPTOR, client, 0);
      else
        Ymessage_func_delete_clientData(client);
      return TCL_OK;
    }
  }
  // The words are written one after another with no blank put between them.
  for (int i = 1; i < objc; ++i) Tk_transcript("%s", Tcl_GetString(objv[i]));
  return TCL_OK;
}
