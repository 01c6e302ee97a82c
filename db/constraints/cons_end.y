/* End of the constraints grammar: the syntax-error report needs the
 * generated tables, so it lives in the generated file. */
%%

static void cons_syntax_error(YLEX *lexer, const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  CONS_gyyerror(lexer, message);
}
