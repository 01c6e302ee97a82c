// What the constraints grammar's actions share, whichever statement family
// they belong to: callback slots, the apply and echo tests, keywords as
// written, the NET option echo and keyword contexts.
#pragma once
#include <cstddef>
#include <cstdio>
#include <initializer_list>

#include "native.h"
#include "ycons.h"

/* Calls a callback slot, when set, with its own user word. */
#define CONS_SLOT(member, ...)                                                             \
  do {                                                                                     \
    ConsReaderState *st_ = ICreadcons_state();                                             \
    if (st_->callbacks.member)                                                             \
      st_->callbacks.member(                                                               \
          st_->user[offsetof(ConsReaderCallbacks, member) / sizeof(void (*)())] __VA_OPT__(,) __VA_ARGS__); \
  } while (0)

inline bool cons_applies(unsigned kind) {
  ConsReaderState *st = ICreadcons_state();
  return st->apply && (st->apply_mask & kind);
}

/* The stream to echo a statement of this kind to, or null. */
inline FILE *cons_echo(unsigned kind) {
  ConsReaderState *st = ICreadcons_state();
  return st->out && (st->echo_mask & kind) ? st->out : nullptr;
}

/* A keyword as written: with "FH" in front in context-free mode. */
inline const char *kw(const char *keyword) {
  return Yreadpar_cf_string(keyword, ICreadcons_state()->keyword);
}

/* The stream for an option of the current NET statement, or null: options
 * are written while the echo output state is on, the header once before the
 * first of them. */
inline FILE *net_option_echo(unsigned kind) {
  ConsReaderState *st = ICreadcons_state();
  FILE *out = cons_echo(kind);
  if (!out || !st->output_state) return nullptr;
  if (st->net_header_pending) {
    fputs(kw("NET"), out);
    if (st->net_create) fprintf(out, " %s", kw("CREATE"));
    fprintf(out, " %s", st->net_name);
    if (st->net_group >= 1) fprintf(out, " GROUP %ld", (long)st->net_group);
    st->net_header_pending = 0;
  }
  return out;
}

inline void cons_only_keywords(std::initializer_list<const char *> words) {
  ICreadcons_keywords(0);
  for (const char *word : words) ICreadcons_keyword(word, 1);
}
