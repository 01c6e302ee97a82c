/*
 * Runs programs and captures text for the tests. run() forks a child that takes its pipes,
 * environment and directory in turn, then passes argv to klayout_job(); execve starts the program
 * only if that returns. Meanwhile the parent feeds the input and gathers both outputs in one poll
 * loop. klayout_job() sends what klayout_job_request() builds, with the real binary found by
 * started_program(). The remaining helpers collect what a callback prints, or handle small files
 * and their figures.
 */
#include "testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Read in the child after run() has applied its env entries, so the job request and execve both
// see the changed environment.
extern char **environ;

namespace ztest {

TempDir::TempDir() {
  const char *base = getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/ztest.XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own
  // terminating NUL.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {

// The real path of the program that execve (`search` false) or env (true)
// would start, or "" when there is none.
std::string started_program(const std::string &program, bool search) {
  std::vector<std::string> places = {program};
  if (search && program.find('/') == std::string::npos) {
    places.clear();
    const char *path = getenv("PATH");
    // An empty entry means the current directory: "/a::/b" tries /a, then ".", then /b.
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
      size_t colon = rest.find(':');
      std::string dir(rest.substr(0, colon));
      places.push_back((dir.empty() ? "." : dir) + "/" + program);
      rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
    }
  }
  for (const std::string &place : places) {
    char real[PATH_MAX];
    if (access(place.c_str(), X_OK) == 0 && realpath(place.c_str(), real)) return real;
  }
  return "";
}

// The KLayout job server's request for `klayout -b -r SCRIPT -rd NAME=VALUE
// ...` (the variables also before -r; also through /usr/bin/env), or ""
// when argv is some other start.
std::string klayout_job_request(const std::vector<std::string> &argv) {
  // Index of the program word: 1 behind /usr/bin/env, otherwise 0. Only the env form searches PATH
  // below.
  size_t k = 0;
  if (argv.size() > 1 && argv[0] == "/usr/bin/env") k = 1;
  const std::string &program = argv[k];
  if (program != "klayout" && !(program.size() > 8 && program.compare(program.size() - 8, 8, "/klayout") == 0))
    return "";
  if (argv.size() < k + 4 || argv[k + 1] != "-b") return "";
  std::string script, vars;
  // Options are read as pairs, so a word left over refuses the whole command. A second -r also
  // fails, because it falls through to the -rd test.
  for (size_t i = k + 2; i < argv.size(); i += 2) {
    if (i + 1 == argv.size()) return "";
    const std::string &value = argv[i + 1];
    if (argv[i] == "-r" && script.empty()) {
      script = value;
      continue;
    }
    if (argv[i] != "-rd") return "";
    size_t eq = value.find('=');
    // The name must be non-empty and made of letters, digits and underscores without a leading
    // digit: "a1=x" passes, "1a=x" and "=x" do not.
    if (eq == 0 || eq == std::string::npos || std::isdigit(static_cast<unsigned char>(value[0]))) return "";
    for (size_t c = 0; c < eq; c++)
      if (!std::isalnum(static_cast<unsigned char>(value[c])) && value[c] != '_') return "";
    vars += "var=" + value + '\0';
  }
  // Takes the suffix from the last dot. Without a dot, or without any script, substr starts at the
  // end and gives "", which the next test refuses.
  std::string_view kind = std::string_view(script).substr(script.rfind('.') == std::string::npos ? script.size()
                                                                                                   : script.rfind('.'));
  if (kind != ".rb" && kind != ".py" && kind != ".drc") return "";
  // The server takes the jobs of its own KLayout only, not of a test's stand-in.
  std::string real = started_program(program, k == 1);
  if (real.empty()) return "";
  std::string request = "program=" + real + '\0' + "script=" + script + '\0' + vars;
  char dir[4096];
  if (!getcwd(dir, sizeof dir)) return "";
  request += std::string("cwd=") + dir + '\0';
  for (char **e = environ; *e; e++) request += std::string("env=") + *e + '\0';
  // Each field ends in its own NUL, so values may hold spaces and newlines; this extra one leaves
  // an empty field at the end.
  return request + '\0';
}

// In the child of run(), before it starts argv: hands a KLayout batch run
// to the test run's job server, which runs it on these standard streams in
// a child of a KLayout already started, and ends as that child ended.
// Returns when argv is no such run, no server is up or the server does not
// take it (another program, or a server ending): then argv starts.
void klayout_job(const std::vector<std::string> &argv) {
#ifdef KLAYOUT_JOBS
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sizeof counts the terminating NUL, so a path that passes is copied whole.
  if (sizeof(KLAYOUT_JOBS) > sizeof address.sun_path) return;
  std::memcpy(address.sun_path, KLAYOUT_JOBS, sizeof(KLAYOUT_JOBS));
  std::string request = klayout_job_request(argv);
  if (request.empty()) return;
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  if (s < 0) return;
  if (connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    close(s);
    return;
  }
  // The three standard streams ride with the first part of the request.
  int fds[3] = {0, 1, 2};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
  iovec part{request.data(), request.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr *rights = CMSG_FIRSTHDR(&message);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(sizeof fds);
  std::memcpy(CMSG_DATA(rights), fds, sizeof fds);
  ssize_t sent = sendmsg(s, &message, 0);
  // The socket may take only part of the request. The descriptors went with sendmsg, so plain
  // writes carry the rest; a failed write sets -1, which ends this loop and skips the reading
  // below.
  while (sent > 0 && static_cast<size_t>(sent) < request.size()) {
    ssize_t more = write(s, request.data() + sent, request.size() - sent);
    sent = more > 0 ? sent + more : -1;
  }
  std::string answer;
  char buf[64];
  for (ssize_t r; sent > 0 && (r = read(s, buf, sizeof buf)) > 0;) answer.append(buf, r);
  // Not taken: nothing of the job has run.
  if (answer.compare(0, 4, std::string_view("run\0", 4)) != 0) {
    close(s);
    return;
  }
  answer.erase(0, 4);
  int code = 0;
  // _exit leaves out the exit handlers and the stdio buffers that fork copied from the test
  // program.
  if (std::sscanf(answer.c_str(), "exit %d", &code) == 1) _exit(code);
  if (std::sscanf(answer.c_str(), "signal %d", &code) == 1) {
    // Dying of the same signal lets run() report it in RunResult::signal, as if the program had
    // been its own child.
    signal(code, SIG_DFL);
    raise(code);
  }
  const char lost[] = "the KLayout job server gave no answer\n";
  if (write(2, lost, sizeof lost - 1) < 0) _exit(125);
  _exit(125);
#else
  (void)argv;
#endif
}

}  // namespace

// Empty in a build without KLAYOUT_JOBS, where klayout_job() does nothing and run() starts every
// program itself.
std::string klayout_jobs() {
#ifdef KLAYOUT_JOBS
  return KLAYOUT_JOBS;
#else
  return "";
#endif
}

RunResult run(const std::vector<std::string> &argv,
              const std::map<std::string, std::string> &env,
              const std::string &cwd, const std::string &input) {
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe(out_pipe) || pipe(err_pipe) || pipe(in_pipe)) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child must drop its copy of in_pipe[1], or its standard input would never reach an end.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    for (const auto &[key, value] : env) {
      if (value.empty())
        unsetenv(key.c_str());
      else
        setenv(key.c_str(), value.c_str(), 1);
    }
    // Setup failures show as exit codes: 126 for the directory, 127 for a failed execve, 125 for a
    // job whose answer was lost.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    // Comes after the streams, environment and directory are set, since the request hands over all
    // three.
    klayout_job(argv);
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execve(args[0], args.data(), environ);
    _exit(127);
  }
  // While the parent held the write ends of the output pipes, its reads would never see the end of
  // the output.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // A child may close its input early. With the signal ignored, write returns an error and the
  // loop drops the remaining input; the setting stays in force after run() returns.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (input.empty()) {
    close(in_pipe[1]);
    in_pipe[1] = -1;
  }
  RunResult result;
  bool out_open = true, err_open = true;
  char buf[8192];
  // Both outputs are drained together, so a child that fills one pipe is not stalled while the
  // parent waits on the other.
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    if (out_open) fds[n++] = {out_pipe[0], POLLIN, 0};
    if (err_open) fds[n++] = {err_pipe[0], POLLIN, 0};
    if (in_pipe[1] >= 0) fds[n++] = {in_pipe[1], POLLOUT, 0};
    if (poll(fds, n, -1) < 0) break;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in_pipe[1]) {
        ssize_t w = write(in_pipe[1], input.data() + written, input.size() - written);
        if (w > 0) written += w;
        if (w <= 0 || written == input.size()) {
          close(in_pipe[1]);
          in_pipe[1] = -1;
        }
        continue;
      }
      ssize_t r = read(fds[i].fd, buf, sizeof buf);
      std::string &dest = fds[i].fd == out_pipe[0] ? result.out : result.err;
      if (r > 0) {
        dest.append(buf, r);
      } else {
        if (fds[i].fd == out_pipe[0]) out_open = false; else err_open = false;
      }
    }
  }
  // Still open when the child ended both outputs before taking all input; closing it before
  // waitpid gives a child that still reads its end of input.
  if (in_pipe[1] >= 0) close(in_pipe[1]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

std::string captured(const std::function<void()> &f) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  f();
  std::string err = testing::internal::GetCapturedStderr();
  std::string text = testing::internal::GetCapturedStdout() + err, kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    // 14 is the length of the compared text, so only lines that begin with it go: "a\nMemory
    // status 5\nb" becomes "a\nb".
    if (text.compare(start, 14, "Memory status ") != 0) kept += text.substr(start, end - start);
    start = end;
  }
  return kept;
}

std::string stderr_of(const std::function<void()> &f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

std::string written(const std::function<void(std::FILE *)> &writer) {
  char *text = nullptr;
  size_t size = 0;
  std::FILE *stream = open_memstream(&text, &size);
  writer(stream);
  // Closing brings text and size up to date, so it must precede their use. The writer must leave
  // the stream open, and the buffer is then ours to free.
  std::fclose(stream);
  std::string out(text, size);
  std::free(text);
  return out;
}

std::string read_file(const std::string &path) {
  // A file that cannot be opened gives "", just as an empty one does.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool file_exists(const std::string &path) {
  // True for directories too; stat follows links, so a dangling link counts as missing.
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// With prefix "fig ", the line "fig area 12.5 um" gives area = 12.5 and the rest of the line is
// ignored. Lines without a number are skipped, and a repeated name keeps its last value.
std::map<std::string, double> figures(const std::string &text, const std::string &prefix) {
  std::map<std::string, double> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) {
      std::istringstream words(line.substr(prefix.size()));
      std::string name;
      double value;
      if (words >> name >> value) out[name] = value;
    }
  return out;
}

}  // namespace ztest
