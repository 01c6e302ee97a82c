# Messages, process ids, command recording and memory messages.
t icmessage hello
t icmessage MoDe
t icmessage errmsg null a b
t icmessage errmsg myproc a b
t icmessage warnmsg myproc careful
t icmessage imsg null now
t icmessage msg null {100%s %d done}
t icmessage foo bar baz
t icmessage mode loud
t icmessage mode SILENT
t icmessage mode
t icmessage errmsg null hidden
t icmessage mode normal extra
# A registered channel gets a copy of every message until it is unregistered.
proc copied {} {
  set f [open copy.txt w]
  icmessage regular $f
  icmessage "to both"
  icmessage unregister $f
  icmessage "to the transcript only"
  icmessage unregister stdout
  close $f
  set f [open copy.txt]
  set text [read $f]
  close $f
  return $text
}
t copied
t icmessage register nosuch
t icmessage unr nosuch
t icmessage
# Processes: kill refuses process groups and every process of the user.
proc own {} { icpid exists [pid] }
t own
t icpid exists x
t icpid exists
t icpid kill 0
t icpid kill -1
t icpid kill -42
t icpid kill
proc child {} {
  set p [exec sleep 30 &]
  set killed [icpid kill $p]
  after 100
  catch {exec true}
  list $killed [icpid exists $p]
}
t child
t icpid ex 1
t icpid stop 1
t icpid
# Recording into the history, with and without evaluation.
t icrecord
t icrecord -always -noexec
t icrecord -noexec set x 1
t info exists x
t history event 0
t icrecord set x 2
t set x
t icrecord -- -noexec
t icrecord error boom
t icrecord -help
# Memory messages.
t icmemory messages off
t icmemory messages
t icmemory messages on
t icmemory messages
t icmemory messages maybe
t icmemory mess
t icmemory bogus
t icmemory
t icmemory -help
# The version text.
t ictools_version
t ictools_version extra words
t ictools_version -help
