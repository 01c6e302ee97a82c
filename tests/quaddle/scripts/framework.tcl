# The command frame: help anywhere, abbreviations, the interpreter's lookup
# message, extensions and the extend function, icadjust.
cd $env(ZORVEX_TEST_DATA)/quaddle
t icdb_load cells.lib cells.ckt
# -help or --help anywhere after the command name, even as an object name.
t icmodel exists -help
t icmodel --help exists
# Neither with a capital H nor with more characters.
t icmodel exists -Help
t icmodel exists -helpme
# A unique abbreviation selects a word; an exact word wins over longer ones.
t icmodel exi AND2
t icmodel pin AND2 A ports
t icmodel del
t icmodel de AND2
t icmodel nosuchword
# An extension receives unknown words unchanged, and prints its usage after
# the command's own.
t icdb_extension
t icmodel hello a {b c}
t icmodel de AND2
t icmodel
# The extend function runs after every boundary change, not for sboundary.
t icdb_extend
t icmodel boundary RAM {0 0 10 20}
t icmodel sboundary RAM {0 0 10 20}
t icadjust {a b}
t icadjust abc
t icadjust {x {y}}
t icadjust
t icadjust a b
t icadjust -help
