# The KLayout job server of a test run: KLayout binds its classes into Ruby
# and Python once, and each job runs in a child forked from it, as if
#   klayout -b -r SCRIPT -rd NAME=VALUE ...
# had been started for it:
#   klayout -b -r klayout_server.rb -rd socket=PATH -rd owner=PID -rd program=KLAYOUT
# listens on the Unix socket PATH (its process id and PID in PATH.pid) and
# ends when PID (the test run) is gone or on SIGTERM, then printing how many
# jobs it ran and the CPU time they took.  A client
# (tests/support/testsupport.cpp) connects and sends, in one message, its
# standard input, output and error as descriptors and then the fields
# "program=PATH" (the program it would start, its links resolved),
# "cwd=DIR", "env=NAME=VALUE" (its whole environment), "script=PATH" and
# one "var=NAME=VALUE" per variable, each ended by a NUL, the request by one
# more.  A job for another program than KLAYOUT (a test's stand-in of its
# own) is not taken: the connection closes unanswered, as it does when the
# server is ending, and the client starts the program itself.  A job taken
# is answered "run", and once it has ended "exit N" or "signal N", each
# ended by a NUL.  The job's child takes the client's descriptors as its
# own, so what it prints goes where a KLayout of its own would print it.  A
# child that crashes or hangs is only that job's: when the client goes (its
# test timed out), its child is killed.
require "socket"

module KlayoutJobs
  SERVER = File.expand_path(__FILE__)
  OWN = [SERVER, __FILE__]

  # The job's fields from the connection: descriptors and name-value pairs.
  def self.request(conn)
    data, _, _, control = conn.recvmsg(65536, 0, nil, scm_rights: true)
    ios = control ? control.unix_rights : nil
    raise "no descriptors" unless ios && ios.size == 3
    data = data.dup
    data << conn.readpartial(65536) until data.end_with?("\0\0")
    fields = data.chomp("\0\0").split("\0").map { |f| f.split("=", 2) }
    [ios, fields]
  end

  # An error a job did not rescue, printed as KLayout prints it: the message
  # and the job's own frames, with status 1.
  def self.report(message, frames)
    STDERR.write("ERROR: #{message}\n" + frames.map { |f| "  #{f}\n" }.join)
    STDERR.flush
    exit(1)
  end

  # Runs in the job's child: never returns.
  def self.job(ios, fields)
    STDIN.reopen(ios[0])
    STDOUT.reopen(ios[1])
    STDERR.reopen(ios[2])
    ios.each(&:close)
    $stdout, $stderr = STDOUT, STDERR
    env, vars, script, cwd = {}, [], nil, nil
    fields.each do |key, value|
      case key
      when "cwd" then cwd = value
      when "env" then name, v = value.split("=", 2); env[name] = v.to_s
      when "var" then vars << value.split("=", 2)
      when "script" then script = value
      end
    end
    Dir.chdir(cwd)
    ENV.replace(env)
    begin
      if script.end_with?(".py")
        py = RBA::Interpreter.python_interpreter
        py.define_variable("_job_env", env)
        py.eval_string("exec('import os; os.environ.clear(); os.environ.update(e)', {'e': _job_env})\n" \
                       "del _job_env\n", SERVER, 1)
        vars.each { |name, value| py.define_variable(name, value) }
        begin
          py.load_file(script)
        rescue SystemExit
          raise
        rescue Exception => e
          report(e.message.sub(/ in Interpreter::load_file\z/, ""), [])
        end
      else
        vars.each { |name, value| eval("$#{name} = value") }
        begin
          if script.end_with?(".drc")
            DRC::DRCEngine.new.instance_eval(File.read(script), script, 1)
          else
            eval(File.read(script), TOPLEVEL_BINDING, script, 1)
          end
        rescue SystemExit
          raise
        rescue Exception => e
          frames = (e.backtrace || []).take_while { |f| !f.start_with?(*OWN) }
          report(e.message, frames) unless script.end_with?(".drc")
          # KLayout's deck runner names the deck first.
          STDERR.write("ERROR: In #{script}: #{e.message}\n")
          report("#{e.message} in Executable::execute", frames)
        end
      end
    rescue SystemExit => e
      STDOUT.flush
      STDERR.flush
      exit!(e.status)
    end
    STDOUT.flush
    STDERR.flush
    exit!(0)
  end

  # Runs in a child of the server for one connection: starts the job's
  # child and answers how it ended.
  def self.handle(conn)
    ios, fields = request(conn)
    unless fields.include?(["program", $program])
      ios.each(&:close)
      exit!(0)
    end
    conn.write("run\0")
    done_r, done_w = IO.pipe
    pid = fork do
      done_r.close
      conn.close
      job(ios, fields)
    end
    ios.each(&:close)
    done_w.close
    ready, = IO.select([conn, done_r])
    if ready.include?(done_r)
      _, status = Process.waitpid2(pid)
      answer = status.signaled? ? "signal #{status.termsig}" : "exit #{status.exitstatus}"
      conn.write(answer + "\0")
    else
      # The client is gone: its test has ended or timed out.
      Process.kill("KILL", pid)
      Process.waitpid(pid)
    end
    exit!(0)
  rescue StandardError => e
    STDERR.puts "klayout job server: #{e.message}"
    exit!(1)
  end

  def self.reap
    loop { break unless Process.waitpid(-1, Process::WNOHANG) }
  rescue Errno::ECHILD
    nil
  end

  def self.serve(path, owner)
    File.unlink(path) if File.socket?(path)
    server = UNIXServer.new(path)
    File.write("#{path}.pid", "#{Process.pid} #{owner}\n")
    me = Process.pid
    jobs = 0
    Signal.trap("TERM") do
      if Process.pid == me
        File.unlink(path) rescue nil
        File.unlink("#{path}.pid") rescue nil
        reap
        t = Process.times
        STDERR.puts format("%d jobs, %.1f CPU-s (server %.1f)", jobs, t.utime + t.stime + t.cutime + t.cstime,
                           t.utime + t.stime)
        STDERR.flush
      end
      exit!(0)
    end
    loop do
      if IO.select([server], nil, nil, 1)
        conn = server.accept
        fork do
          Signal.trap("TERM", "DEFAULT")
          server.close
          handle(conn)
        end
        conn.close
        jobs += 1
      end
      reap
      begin
        Process.kill(0, owner)
      rescue Errno::ESRCH
        File.unlink(path) rescue nil
        File.unlink("#{path}.pid") rescue nil
        exit!(0)
      end
    end
  end
end

KlayoutJobs.serve($socket, $owner.to_i)
