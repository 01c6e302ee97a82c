// Message delivery: prefixes, counting, the hook list and the mode filter.
//
// The channel's buffers live outside the suite heap on purpose: the heap
// reports its own corruption through this channel.
#include "ymessage.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <unistd.h>

#include "yprogram.h"
#include "ysystem.h"

char YlibmsgG[YMSGBUF_SIZE];
char YmsgG[YMSGBUF_SIZE];

namespace {

// Holds at most one waiting message; a null text means that nothing is queued.
struct QueuedMessage {
  int flags = 0;
  const char *routine = nullptr;
  const char *text = nullptr;
};

struct ChannelState {
  int errors = 0;
  int warnings = 0;
  int mode = YMSGMODE_NORMAL;
  std::string host;    // set while YMSGMODE_HOST is on
  std::string suffix;  // "#n"
  YMSGHOOK *hooks = nullptr;  // newest first
  int walking = 0;            // deliveries walking the hook list
  int depth = 0;              // nested Ymessage_print calls
  QueuedMessage queued;
  // One buffer per nesting depth, so the text of a message being delivered
  // stays intact while a hook raises another (re-entry) message.
  std::deque<std::string> built;  // a deque: growing it keeps earlier texts in place
};

ChannelState &channel() {
  static ChannelState *state = new ChannelState;  // never destroyed: used until _exit
  return *state;
}

// Separates the verbosity value from the host and flush option bits in the mode word.
constexpr int kVerbosityMask = YMSGMODE_NORMAL | YMSGMODE_VERBOSE | YMSGMODE_SILENT | YMSGMODE_MUTE;

// Maps a hook type to its skip flag: type 3 (stream) gives 0x1000 << 2 = 0x4000, YMSG_SKIP_STREAM.
// A type outside 1..5 gives 0 and cannot be skipped.
int skip_bit(int type) {
  return type >= YMSGHOOK_TERMINAL && type <= YMSGHOOK_OTHER ? YMSG_SKIP_TERMINAL << (type - 1) : 0;
}

// The delivery table for levels other than error and warning.
bool mode_admits(int verbosity, int type, int flags) {
  switch (verbosity) {
    case YMSGMODE_VERBOSE:
      return true;
    case YMSGMODE_SILENT:
      return type != YMSGHOOK_TERMINAL && type != YMSGHOOK_GRAPHICS;
    case YMSGMODE_MUTE:
      return type == YMSGHOOK_DESCRIPTOR;
    default:  // normal
      if (type == YMSGHOOK_TERMINAL) return false;
      if (type == YMSGHOOK_GRAPHICS) return (flags & YMSG_GRAPHICS) != 0;
      return true;
  }
}

void unlink_hook(YMSGHOOK *hook) {
  ChannelState &ch = channel();
  if (hook->prev)
    hook->prev->next = hook->next;
  else
    ch.hooks = hook->next;
  if (hook->next) hook->next->prev = hook->prev;
  delete hook;
}

// Removal during a delivery only marks the hook; the outermost walk unlinks it.
void remove_hook(YMSGHOOK *hook) {
  // A walk may be standing on this hook, so its links must survive. The removed mark keeps deliver
  // from calling the null function.
  if (channel().walking > 0) {
    hook->removed = 1;
    hook->func = nullptr;
  } else {
    unlink_hook(hook);
  }
}

void sweep_removed_hooks() {
  for (YMSGHOOK *h = channel().hooks, *next; h; h = next) {
    // The successor is read first because unlink_hook deletes h.
    next = h->next;
    if (h->removed) unlink_hook(h);
  }
}

bool has_live_hooks() {
  for (YMSGHOOK *h = channel().hooks; h; h = h->next)
    if (!h->removed) return true;
  return false;
}

// Descriptor hooks carry a descriptor, not a stream, as client data.
FILE *hook_stream(const YMSGHOOK *h) {
  if (h->removed || !h->client_data || h->func == Ymessage_stream_msg) return nullptr;
  if (h->type == YMSGHOOK_DESCRIPTOR) return nullptr;
  return static_cast<FILE *>(h->client_data);
}

void deliver(const char *text, int level, int flags) {
  ChannelState &ch = channel();
  // Read once per message, so a hook that changes the mode affects later messages, not the rest of
  // this walk. A hook registered during the walk goes in at the head, behind the walk, and misses
  // this message too.
  int verbosity = ch.mode & kVerbosityMask;
  ++ch.walking;
  for (YMSGHOOK *h = ch.hooks; h; h = h->next) {
    if (h->removed) continue;
    if ((flags & YMSG_REENTRY) && !h->reentry) continue;
    if (flags & skip_bit(h->type)) continue;
    bool wanted;
    // Errors pass every verbosity, and warnings all but mute. The re-entry and skip tests above
    // still apply to both.
    if (level == YMSG_ERROR)
      wanted = true;
    else if (level == YMSG_WARNING)
      wanted = verbosity != YMSGMODE_MUTE;
    else
      wanted = mode_admits(verbosity, h->type, flags);
    if (wanted) h->func(text, flags, h->client_data);
  }
  // A nested delivery brings the count back to 1 or more, so hooks are deleted only when no outer
  // loop can still hold a pointer to one.
  if (--ch.walking == 0) sweep_removed_hooks();
}

// Restores the depth on every return path of Ymessage_print, including the early ones.
struct DepthGuard {
  DepthGuard() { ++channel().depth; }
  ~DepthGuard() { --channel().depth; }
};

}  // namespace

char *Ymessage_print(int flags, const char *routine, const char *text) {
  ChannelState &ch = channel();
  if (ch.depth == 0 && !(flags & YMSG_REENTRY)) Ycleanup_poll();
  DepthGuard guard;

  if (ch.queued.text) {
    // The slot is cleared before the recursive call; otherwise that call would find the same
    // message and recurse without end. The queued message goes out ahead of the current one and
    // uses the next depth's buffer.
    QueuedMessage q = ch.queued;
    ch.queued = QueuedMessage{};
    Ymessage_print(q.flags, q.routine, q.text);
  }

  int level = flags & 7;
  // The three level bits can hold 5 to 7, which name no level and are treated as plain.
  if (level > YMSG_DEBUG) level = YMSG_PLAIN;
  const char *word = "";
  FILE *stream = stdout;
  // Debug messages produce no output, but a queued message has already been delivered by now.
  if (level == YMSG_DEBUG) return nullptr;
  if (level == YMSG_ERROR || level == YMSG_WARNING) {
    stream = stderr;
    // Pushes out earlier standard output first, so that it appears before the error or warning.
    fflush(stdout);
    word = level == YMSG_ERROR ? "ERROR" : "WARNING";
    // Only messages that name a routine are counted, and urgent ones are exempt. The count also
    // rises when YMSG_BUILD merely builds the text.
    if (routine) {
      if (flags & YMSG_URGENT)
        word = level == YMSG_ERROR ? "ERROR_" : "URGENT";
      else if (level == YMSG_ERROR)
        ++ch.errors;
      else
        ++ch.warnings;
    }
  }

  // Built aside and then moved into place, so a caller may pass a text that
  // an earlier call returned.
  std::string out;
  const char *newline = (flags & YMSG_NEWLINE) ? "\n" : "";
  if (routine) {
    // The spare 8 covers the newline, '[', '@' and "]:", five characters at most. With the host
    // option, an error reads like "ERROR[routine@host#2]:text".
    out.reserve(strlen(word) + strlen(routine) + ch.host.size() + ch.suffix.size() +
                (text ? strlen(text) : 0) + 8);
    out += newline;
    out += word;
    out += '[';
    out += routine;
    if (ch.mode & YMSGMODE_HOST) {
      out += '@';
      out += ch.host;
      out += ch.suffix;
    }
    out += "]:";
    if (text) out += text;
  } else if (flags & YMSG_WORD) {
    out += newline;
    out += word;
    out += ':';
    if (text) out += text;
  } else if (text) {
    out = text;
  }
  // Depth starts at 1 here, so depth d owns built[d - 1]. The deque only grows, and its buffers
  // are reused by later messages.
  if (ch.built.size() < static_cast<size_t>(ch.depth)) ch.built.resize(ch.depth);
  std::string *buffer = &ch.built[ch.depth - 1];
  // After the swap the old text lives in out until return, and the new one stays in the channel,
  // where the returned pointer can outlast this call.
  buffer->swap(out);
  char *built = buffer->data();

  if (flags & YMSG_BUILD) return built;

  if (has_live_hooks()) {
    deliver(built, level, flags);
  } else if (!buffer->empty()) {
    // Without live hooks the verbosity is not consulted. The flush option sends even errors to
    // standard output, keeping all messages in one ordered stream.
    FILE *fp = (ch.mode & YMSGMODE_FLUSH) ? stdout : stream;
    fputs(built, fp);
    if ((ch.mode & YMSGMODE_FLUSH) || level == YMSG_IMMEDIATE) fflush(fp);
  }
  if (level == YMSG_IMMEDIATE) Ymessage_flush();
  return nullptr;
}

// A second call replaces the waiting message, and a null text cancels it.
void Ymessage_queued(int flags, const char *routine, const char *text) {
  ChannelState &ch = channel();
  if (!text) {
    ch.queued = QueuedMessage{};
    return;
  }
  ch.queued.flags = flags;
  ch.queued.routine = routine;
  ch.queued.text = text;
}

// ---- Hooks ----

YMSGHOOK *Ymessage_func(YMSGFUNC func, int type, void *client_data, int flags) {
  if (!func) {
    Ymessage_print(YMSG_ERROR, "Ymessage_func", "Message function is NULL\n");
    return nullptr;
  }
  ChannelState &ch = channel();
  // The braces zero all fields, so prev is null and removed is clear before the hook is linked.
  auto *hook = new YMSGHOOK{};
  hook->func = func;
  hook->client_data = client_data;
  hook->type = type;
  hook->reentry = (flags & YMSGHOOK_REENTRY) != 0;
  hook->flush = (flags & YMSGHOOK_FLUSH) != 0;
  hook->close = (flags & YMSGHOOK_CLOSE) != 0;
  hook->next = ch.hooks;
  if (ch.hooks) ch.hooks->prev = hook;
  ch.hooks = hook;
  return hook;
}

// Removes only the newest live hook of this function; older registrations of the same function
// remain.
int Ymessage_func_delete(YMSGFUNC func) {
  if (!func) {
    Ymessage_print(YMSG_ERROR, "Ymessage_func_delete", "Message function is NULL\n");
    return 0;
  }
  for (YMSGHOOK *h = channel().hooks; h; h = h->next) {
    if (!h->removed && h->func == func) {
      remove_hook(h);
      return 1;
    }
  }
  return 0;
}

YMSGHOOK *Ymessage_func_find(YMSGFUNC func) {
  for (YMSGHOOK *h = channel().hooks; h; h = h->next)
    if (!h->removed && h->func == func) return h;
  return nullptr;
}

int Ymessage_func_objDelete(YMSGHOOK *hook) {
  if (!hook) {
    Ymessage_print(YMSG_ERROR, "Ymessage_func_objDelete", "Message object function is NULL\n");
    return 0;
  }
  // The handle is compared with the list members before any use, so one that is no longer listed
  // answers 0 without being dereferenced.
  for (YMSGHOOK *h = channel().hooks; h; h = h->next) {
    if (h == hook && !h->removed) {
      remove_hook(h);
      return 1;
    }
  }
  return 0;
}

namespace {
template <typename Pred>
int remove_hooks_if(Pred pred) {
  int removed = 0;
  for (YMSGHOOK *h = channel().hooks, *next; h; h = next) {
    // Outside a delivery remove_hook deletes h at once, so the successor must be saved first.
    next = h->next;
    if (!h->removed && pred(h)) {
      remove_hook(h);
      ++removed;
    }
  }
  return removed;
}
}  // namespace

int Ymessage_func_delete_type(int type) {
  return remove_hooks_if([type](const YMSGHOOK *h) { return h->type == type; });
}

// A null argument matches every live hook registered without client data.
int Ymessage_func_delete_clientData(void *client_data) {
  return remove_hooks_if([client_data](const YMSGHOOK *h) { return h->client_data == client_data; });
}

void Ymessage_stdout_msg(const char *text, int flags, void *) {
  int level = flags & 7;
  fprintf(level == YMSG_ERROR || level == YMSG_WARNING ? stderr : stdout, "%s", text);
}

void Ymessage_file_msg(const char *text, int, void *client_data) {
  if (client_data) fprintf(static_cast<FILE *>(client_data), "%s", text);
}

void Ymessage_stream_msg(const char *text, int, void *client_data) {
  // The descriptor number itself is stored in the pointer, so client_data must not be dereferenced
  // here.
  int fd = static_cast<int>(reinterpret_cast<intptr_t>(client_data));
  size_t left = strlen(text);
  while (left > 0) {
    // write may accept only part of the text, so the loop advances by n until nothing is left; an
    // interrupted call is retried.
    ssize_t n = write(fd, text, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed pipe to a parent is no reason to stop the program
    }
    text += n;
    left -= static_cast<size_t>(n);
  }
}

void Ymessage_flush() {
  for (YMSGHOOK *h = channel().hooks; h; h = h->next) {
    if (!h->flush || h->removed) continue;
    // Descriptor hooks give no stream here: their client data is a number, and write leaves
    // nothing in a stdio buffer.
    if (FILE *fp = hook_stream(h))
      fflush(fp);
    else if (h->func == Ymessage_stdout_msg)
      fflush(stdout);  // the terminal hook writes to standard output without a client
  }
}

void Ymessage_close_files() {
  for (YMSGHOOK *h = channel().hooks; h; h = h->next) {
    if (!h->close) continue;
    if (FILE *fp = hook_stream(h)) {
      fclose(fp);
      // Ymessage_file_msg ignores a null client, so the hook can stay registered.
      h->client_data = nullptr;  // later messages must not reach the closed stream
    }
  }
}

// ---- Mode and counters ----

int Ymessage_mode(int bits) {
  ChannelState &ch = channel();
  int old = ch.mode;
  int verbosity = ch.mode & kVerbosityMask;
  // When several verbosity bits are given the first match in this chain wins; when none is given
  // the current verbosity stays.
  if (bits & YMSGMODE_VERBOSE)
    verbosity = YMSGMODE_VERBOSE;
  else if (bits & YMSGMODE_NORMAL)
    verbosity = YMSGMODE_NORMAL;
  else if (bits & YMSGMODE_SILENT)
    verbosity = YMSGMODE_SILENT;
  else if (bits & YMSGMODE_MUTE)
    verbosity = YMSGMODE_MUTE;
  // The option bits are replaced, not merged: from verbose (2), passing 0x20 gives 0x22, and a
  // later call without 0x20 clears it. Passing back the returned word restores the earlier mode.
  ch.mode = verbosity | (bits & (YMSGMODE_HOST | YMSGMODE_FLUSH));
  if (ch.mode & YMSGMODE_HOST) {
    // Looked up once here and kept, so building a prefix needs no further host lookup.
    const char *host = Yhostname();
    ch.host = host ? host : "";
  } else {
    ch.host.clear();
  }
  return old;
}

int Ymessage_get_mode() { return channel().mode; }

// The suffix shows only while YMSGMODE_HOST is on, but it survives mode changes. The returned
// pointer is good until the next call, which rewrites the string.
const char *Ymessage_hostnameSuffix(int n) {
  ChannelState &ch = channel();
  ch.suffix = "#" + std::to_string(n);
  return ch.suffix.c_str();
}

void Ymessage_error_count() { ++channel().errors; }
void Ymessage_warning_count() { ++channel().warnings; }
// Clears errors only; the warning count keeps running.
void Ymessage_reset_errorcount() { channel().errors = 0; }
int Ymessage_get_errorcount() { return channel().errors; }
int Ymessage_get_warncount() { return channel().warnings; }
