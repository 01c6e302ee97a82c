
%%

/* The syntax report of every grammar of the family, in its own form. */
static void svr_syntax(const char *message, int state_number, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state_number, token);
  SVR_SYNTAX_REPORT(message);
}
