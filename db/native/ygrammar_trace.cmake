# Turns byacc's trace lines ("RULES_yydebug[3]: state 5, reading token 259 (X)"
# on standard error) into the classic form the readers document
# ("yydebug: state 5, reading 259 (X)" on standard output).
# Run as: cmake -DIN=<generated> -DOUT=<result> -P ygrammar_trace.cmake
file(READ ${IN} text)

# Every pattern must be there: another byacc skeleton fails the build here.
function(rewrite from to)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${IN}: no \"${from}\" to rewrite; the trace form would be wrong")
  endif()
  string(REPLACE "${from}" "${to}" result "${text}")
  set(text "${result}" PARENT_SCOPE)
endfunction()

rewrite("#define YYDEBUGSTR YYPREFIX \"debug\"" "#define YYDEBUGSTR \"yydebug\"")
rewrite("\"%s[%d]: " "\"%s: ")
rewrite("YYDEBUGSTR, yydepth" "YYDEBUGSTR")
rewrite("reading token %d" "reading %d")
rewrite("to final state %d" "to state %d")
# The banner and the stack-size note have no place in the classic trace.
rewrite("fprintf(stderr, \"%sdebug[<# of symbols on state stack>]\\n\", YYPREFIX);" "(void)0;")
rewrite("fprintf(stderr, \"%sdebug: stack size increased to %d\\n\", YYPREFIX, newsize);" "(void)0;")
rewrite("stderr" "stdout")
file(WRITE ${OUT} "${text}")
