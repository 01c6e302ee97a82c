
%%

/* The syntax report of every SVR grammar, under its routine name. */
static void svr_syntax(const char *message, int state_number, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state_number, token);
  svr_syntax_error(SVR_ROUTINE, message);
}
