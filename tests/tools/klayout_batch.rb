# Runs several KLayout scripts of the tests in one KLayout process, each as
# if it had been run alone (klayout -b -r SCRIPT -rd NAME=VALUE ...), so
# that a test judging several files starts KLayout once:
#   klayout -b -r klayout_batch.rb -rd jobs=FILE
# FILE holds one job per paragraph: a line "script PATH" (a .rb script or a
# .drc deck), then one line NAME=VALUE per variable, then an empty line.
# What job K prints goes to FILE.K.out and FILE.K.err, its exit status to
# FILE.K.status.  Each job sees only its own variables (the others' are
# nil, as in a run of its own), its top-level methods and constants stay
# in a module of its own, and its exit ends only it; a job that raises
# ends with status 1 and the message on its standard error, as a run of
# its own would.  The Python scripts have klayout_batch.py.
require "stringio"

jobs = []
File.read($jobs).split(/\n\s*\n/).each do |paragraph|
  lines = paragraph.lines.map(&:chomp).reject(&:empty?)
  next if lines.empty?
  script = lines.shift[/\Ascript (.+)\z/, 1] or raise "#{$jobs}: a job starts with its script"
  vars = lines.to_h do |l|
    name, value = l.split("=", 2)
    raise "#{$jobs}: bad variable line #{l}" unless value && name =~ /\A[a-z_][a-z0-9_]*\z/
    [name, value]
  end
  jobs << [File.expand_path(script), vars]
end

# A deck runs in an engine of its own and sees no local variable of this
# script; a Ruby script is loaded at a top level of its own.
def run_script(path)
  if path.end_with?(".drc")
    DRC::DRCEngine.new.instance_eval(File.read(path), path, 1)
  else
    load(path, true)
  end
  0
rescue SystemExit => e
  e.status
rescue Exception => e
  $stderr.puts "#{e.class}: #{e.message}"
  1
end

names = jobs.flat_map { |_, vars| vars.keys }.uniq
jobs.each_with_index do |(script, vars), k|
  names.each { |n| eval("$#{n} = nil") }
  vars.each { |n, v| eval("$#{n} = v") }
  out, err = StringIO.new, StringIO.new
  $stdout, $stderr = out, err
  begin
    status = run_script(script)
  ensure
    $stdout, $stderr = STDOUT, STDERR
  end
  File.write("#{$jobs}.#{k}.out", out.string)
  File.write("#{$jobs}.#{k}.err", err.string)
  File.write("#{$jobs}.#{k}.status", "#{status}\n")
  # The layouts of a job are freed before the next one reads its own.
  GC.start
end
