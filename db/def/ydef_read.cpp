// The core DEF reader: the callback record, the read itself and its error
// reports.
#include <cstring>

#include "ydef.h"
#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"

// Slot i's user-data word is word YDEF_SLOTS + i of the record: the slots
// must be pointer-sized and packed for that.
static_assert(offsetof(DefReaderCallbacks, userdata) == YDEF_SLOTS * sizeof(void *));
static_assert(offsetof(DefReaderCallbacks, clf_wire_start) == YDEF_CLF_WIRE_START * sizeof(void *));

DefReaderCallbacks *Ydef_callbacksG = nullptr;

namespace {

LefDefLexer *lexerS = nullptr;  // the lexer of the file being read

void free_callbacks() {
  if (Ydef_callbacksG) YFREE(Ydef_callbacksG);
  Ydef_callbacksG = nullptr;
}

}  // namespace

DefReaderCallbacks *Ydef_read_callback_funcs(int clear) {
  if (!Ydef_callbacksG) {
    Ydef_callbacksG = YCALLOC(1, DefReaderCallbacks);
    Ydef_callbacksG->clf_width = -1.0;
  } else if (clear) {
    // Slots and user data are the leading words of the record.
    memset((void *)Ydef_callbacksG, 0, offsetof(DefReaderCallbacks, clf_width));
  }
  return Ydef_callbacksG;
}

void **Ydef_read_userdata() { return Ydef_callbacksG ? Ydef_callbacksG->userdata : nullptr; }

int Ydef_read(const char *filename, int flags, int report) {
  FILE *file = Yfile_open(filename, "Zr", report ? YFILE_REPORT : 0);
  if (!file) {
    free_callbacks();
    return -1;
  }
  // An empty file holds no design: a failure, not a design read well.
  int first = getc(file);
  if (first == EOF) {
    Ymessage_print2(YMSG_ERROR, "readdef", "file %c%s%c is empty.\n", '"', filename, '"');
    Yfile_close(file);
    free_callbacks();
    return 1;
  }
  ungetc(first, file);
  DefReaderCallbacks *callbacks = Ydef_read_callback_funcs(0);
  callbacks->extension = (flags & YDEF_NO_EXTENSION) ? -1.0 : 0.0;
  callbacks->clf_width = -1.0;
  callbacks->last_x = callbacks->last_y = callbacks->last_extension = 0.0;
  lexerS = Ydef_lexer_create(filename, file);
  callbacks->lexer = lexerS;
  if (callbacks->start) callbacks->start(callbacks->userdata[YDEF_START]);
  int result = DEF_yyparse(lexerS);
  // A file with syntax errors is not read well, even when the parser found
  // its way back to the following statements.
  if (lexerS->errors) result = 1;
  ldlex_free(lexerS);
  lexerS = nullptr;
  Yfile_close(file);
  free_callbacks();
  return result;
}

int def_line() { return lexerS ? lexerS->line + 1 : 0; }

const char *Ydef_filename() { return lexerS ? lexerS->filename : nullptr; }

void Ydef_release_string(char *text) {
  if (lexerS) ldlex_release_string(lexerS, text);
}

void Ydef_stop_read() {
  if (!lexerS) return;
  lexerS->not_text = 1;  // the lexer answers the end of the input
  ++lexerS->errors;
}

const char *Ydef_orient(int code) {
  static const char *const kWords[] = {"N", "FS", "FN", "S", "FE", "FW", "W", "E"};
  if (code >= 0 && code < 8) return kWords[code];
  Ymessage_print2(YMSG_ERROR, "Ydef_orient", "Unknown Zorvex orientation:%d\n", code);
  return "N";
}

void ldlex_syntax_error(LefDefLexer *lexer, const char *routine, const char *text) {
  if (lexer->errors++ == 0) {
    Ymessage_print2(YMSG_ERROR, routine, "problem reading file %c%s%c:", '"',
                    lexer->filename ? lexer->filename : "", '"');
    Ymessage_print2(YMSG_ERROR, nullptr, " line %d near '%s' : %s\n", lexer->line + 1, lexer->token, text);
  } else {
    Ymessage_print2(YMSG_ERROR, routine, "problem:line %d near '%s' : %s\n", lexer->line + 1, lexer->token,
                    text);
  }
}

void DEF_yyerror(LefDefLexer *lexer, const char *text) { ldlex_syntax_error(lexer, "readdef", text); }

int DEF_yywrap() { return 1; }
