// Starting a program of the suite on a host of the host table through the
// launcher, and the paths it needs there.  Commands are argument vectors;
// the one line that a remote shell must parse is built from single-quoted
// words, so no host-file value, path or name can change what runs there.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "ysystem.h"

namespace {

// Builds one launcher command as a word vector and runs it by one of four routes: directly on this
// host, through a line-based daemon, through an Expect script or through a remote shell. Paths for
// another host are first mapped from the master's mount point to that host's. The words stay
// unquoted until the route is known; a local start passes them on as they are, while the other
// three share one quoted line, built only after a check for control characters. The request
// carries the switches in and the process id out, with 0 where none was obtained.
std::string text(const char *s) { return s ? s : ""; }

// The host table counts from 1 and is scanned from its end, so of two records naming this host the
// later one wins. A null table gives a count of 0 and so no master.
HOSTREC *master_record(HOSTTABLE *table) {
  for (int h = table ? table->count : 0; h >= 1; h--)
    if (ICremote_compare_hname(table->hosts[h]->name, Yhostname()) == 0) return table->hosts[h];
  return nullptr;
}

// Splits on blanks and tabs only and knows no quotes, so an option value with a blank in it
// becomes two words. Null or blank input adds nothing.
void split_blanks(const char *words, std::vector<std::string> *out) {
  std::string all = text(words);
  size_t at = 0;
  while ((at = all.find_first_not_of(" \t", at)) != std::string::npos) {
    size_t end = all.find_first_of(" \t", at);
    out->push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
}

int run_and_wait(const std::vector<std::string> &argv) {
  std::vector<char *> words;
  // The pointers borrow the strings of argv, which must stay unchanged until _Yexec has returned.
  for (const std::string &w : argv) words.push_back(const_cast<char *>(w.c_str()));
  words.push_back(nullptr);
  const int pid = _Yexec(words.data(), 0);
  if (pid <= 0) return 0;
  int status = 0;
  // A signal may interrupt the wait before the child ends; only that case is retried, any other
  // error ends the loop. The exit status is read but not passed on, so a nonzero return means
  // started, not succeeded.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return pid;
}

}  // namespace

// Inside single quotes a shell treats nothing as special but the closing quote, so each quote in
// the word closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An
// empty word becomes '' and so still counts as an argument.
std::string remote_quote(std::string_view word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool remote_words_printable(const std::vector<std::string> &words, const char *host) {
  // Taking the byte as unsigned keeps bytes from 0x80 up, as in UTF-8 names, from turning negative
  // and counting as control characters. Tab and newline do count.
  auto control = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
  for (const std::string &w : words) {
    const auto bad = std::find_if(w.begin(), w.end(), control);
    if (bad == w.end()) continue;
    // The word is shown with its control characters as '?', so the message is one line.
    std::string shown = w;
    std::replace_if(shown.begin(), shown.end(), control, '?');
    Ymessage_print2(YMSG_ERROR, "ICremote_sh",
                    "not started on host %s: a word of its command holds control character 0x%02x: %s\n",
                    host ? host : "", static_cast<unsigned char>(*bad), shown.c_str());
    return false;
  }
  return true;
}

// Each word is quoted on its own and joined by one blank, so a shell that parses the line gets
// back exactly the words given.
std::string remote_line(const std::vector<std::string> &words) {
  std::string line;
  for (const std::string &w : words) line += (line.empty() ? "" : " ") + remote_quote(w);
  return line;
}

// host->name must not be null here. With host_before_args the order is ssh box1 -n -l ann, without
// it ssh -n -l ann box1; the options of shell_opts follow the login in both.
std::vector<std::string> remote_shell_argv(const HOSTREC *host) {
  std::vector<std::string> argv{host->remote_shell ? host->remote_shell : "ssh"};
  if (host->host_before_args) argv.push_back(host->name);
  // For ssh, -n ties standard input to /dev/null, so it is left out for a host that has a
  // password.
  if (!host->password) argv.push_back("-n");
  if (host->login) argv.insert(argv.end(), {"-l", host->login});
  split_blanks(host->shell_opts, &argv);
  if (!host->host_before_args) argv.push_back(host->name);
  return argv;
}

// Unlike remote_line, this joins the words without quoting them.
std::string ICremote_rhost_cmd(const HOSTREC *host) {
  std::string prefix;
  for (const std::string &w : remote_shell_argv(host)) prefix += (prefix.empty() ? "" : " ") + w;
  return prefix;
}

// Swaps the master's mount prefix for the host's: with master mount /export and mount /net/a/, the
// path /export/proj/x becomes /net/a/proj/x. Without a master record or a mount on it, the path
// comes back unchanged after a message.
std::string ICremote_adjust_mount_point(HOSTTABLE *table, HOSTREC *host, const char *mount, const char *path) {
  const std::string p = text(path);
  HOSTREC *master = master_record(table);
  if (!master) {
    Ymessage_print2(YMSG_ERROR, "ICremote_adjust_mount_point", "master:%s was not specified in .host file.\n",
                    Yhostname());
    return p;
  }
  if (!master->mount) {
    Ymessage_print2(YMSG_ERROR, "ICremote_adjust_mount_point", "mount point must be specified for master host:%s\n",
                    master->name);
    return p;
  }
  const std::string mm = master->mount;
  std::string m = text(mount);
  if (p.compare(0, mm.size(), mm) == 0) {
    if (!m.empty() && m.back() == '/') {
      m.pop_back();
      // When the caller passed the host's own mount string, the trailing slash is cut from the
      // record too, so later calls see the shorter string.
      if (host->mount && mount == host->mount) host->mount[m.size()] = '\0';
    }
    std::string rest = p.substr(mm.size());
    // The separator is added again below; dropping it here avoids a double slash.
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    return m + "/" + rest;
  }
  // A path outside the master's mount is returned as it is. The message is left out when the path
  // already begins with the host's mount or when the host is the master itself.
  if (p.compare(0, m.size(), m) != 0 && strcmp(host->name, master->name) != 0)
    Ymessage_print2(YMSG_ERROR, "ICremote_adjust_mount_point", "Master mounting point:%s inconsistent with path:%s\n",
                    mm.c_str(), p.c_str());
  return p;
}

// An explicit install_root is taken as written, without mapping; only the local root goes through
// the mount points.
std::string ICremote_calc_icdir(HOSTTABLE *table, HOSTREC *host, const char *local_root) {
  if (host->install_root) return host->install_root;
  return ICremote_calc_dofile(table, host, local_root);
}

std::string ICremote_calc_dofile(HOSTTABLE *table, HOSTREC *host, const char *path) {
  if (!path) return "";
  if (host->mount) return ICremote_adjust_mount_point(table, host, host->mount, path);
  return path;
}

// A configured working_dir wins over the mapped path, and the mapped path over the local one. With
// flag set, the part of path below the base's last component is carried over: base /work/proj and
// path /home/u/proj/run give /work/proj/run.
std::string ICremote_calc_workingdir(HOSTTABLE *table, HOSTREC *host, const char *path, int flag) {
  std::string base = host->working_dir ? std::string(host->working_dir)
                     : host->mount     ? ICremote_adjust_mount_point(table, host, host->mount, path)
                                       : text(path);
  if (!flag) return base;
  std::string key = base;
  const size_t slash = base.rfind('/');
  if (slash != std::string::npos) key = base.substr(slash + 1), base.erase(slash);
  const std::string p = text(path);
  // The search runs backwards, so the last occurrence of the key in the path decides. The start
  // may be negative when the key is longer than the path, which is why the index is signed; the
  // loop then does not run.
  for (long at = static_cast<long>(p.size()) - static_cast<long>(key.size()); at >= 1; at--)
    if (p.compare(at, key.size(), key) == 0) return base + "/" + p.substr(at);
  Ymessage_print2(YMSG_ERROR, "ICremote_calc_workingdir", "Could not calculate directory. Check .host file.\n");
  return base;
}

// The order is the launcher's own options, then the icdir and iccd pairs, then the program with
// its arguments and the design last. No word is quoted here, since the local start hands them over
// without a shell.
std::vector<std::string> remote_launcher_words(HOSTREC *host, const REMOTESTART *request, const std::string &root,
                                               const std::string &workdir) {
  std::vector<std::string> w{root + "/bin/kelvor", "-detach"};
  if (!request->output_name.empty()) w.insert(w.end(), {"-redirect", workdir + "/" + request->output_name});
  w.push_back("-echosub");
  if (host->install_root || host->mount) w.push_back("-override");
  w.insert(w.end(), {"icdir", root});
  if (request->change_directory) w.insert(w.end(), {"iccd", workdir});
  w.push_back(request->program);
  w.insert(w.end(), request->args.begin(), request->args.end());
  w.push_back(request->design);
  return w;
}

// Looks for the job line a shell prints for a background process: "[1] 4711" gives 4711, even with
// more words after it. Without "[1]" the last word is read as the number, and a reply of fewer
// than two words gives 0.
int remote_daemon_pid(const char *reply) {
  std::vector<std::string> words;
  std::string all = text(reply);
  size_t at = 0;
  while ((at = all.find_first_not_of(" #\r\t\n", at)) != std::string::npos) {
    size_t end = all.find_first_of(" #\r\t\n", at);
    words.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  if (words.size() < 2) return 0;
  int pid = atoi(words.back().c_str());
  for (size_t i = 0; i + 1 < words.size(); i++)
    if (words[i] == "[1]") return atoi(words[i + 1].c_str());
  return pid;
}

void ICremote_sh(HOSTTABLE *table, HOSTREC *host, REMOTESTART *request) {
  // Cleared first because several paths below return without setting it.
  request->pid = 0;
  if (!request->output_name.empty() && access(request->output_name.c_str(), F_OK) == 0)
    unlink(request->output_name.c_str());
  // A daemon port makes even this host count as remote, so its command goes through the daemon.
  const bool remote = host->daemon_port || (host->name && ICremote_compare_hname(host->name, Yhostname()) != 0);
  char cwd[4096];
  const char *here = Ygetwd(cwd, sizeof cwd) ? cwd : ".";
  const std::string root = remote ? ICremote_calc_icdir(table, host, request->local_root.c_str()) : request->local_root;
  const std::string workdir = remote ? ICremote_calc_workingdir(table, host, here, request->workdir_flag) : here;
  const std::vector<std::string> launcher = remote_launcher_words(host, request, root, workdir);
  const bool debug = request->options & 0x01;
  if (!remote) {
    std::vector<char *> argv;
    for (const std::string &w : launcher) argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    // Only the detached start records a process id; the other leaves it at 0.
    if (request->options & 0x20)
      request->pid = _Yexec(argv.data(), YEXEC_DETACH);
    else
      _Yexecp(argv.data(), 0);
    return;
  }
  // The line reaches a line-based daemon, a terminal (Expect) or a remote
  // login shell: a newline or another control character in a path or name
  // would end it early or edit it there.
  if (!remote_words_printable(launcher, host->name)) return;
  const std::string line = remote_line(launcher);
  if (host->daemon_port) {
    if (debug) fprintf(stderr, "daemon command: exec %s\n", line.c_str());
    char reply[1024];
    // The newline ends the command for the daemon, which is why none may occur within the words.
    const std::string ask = "exec " + line + "\n";
    // Without a send hook or a reply the pid stays 0, and no other route is tried.
    if (remote_daemon_sendG && remote_daemon_sendG(host, ask.c_str(), reply, sizeof reply) > 0) {
      if (debug) fprintf(stderr, "daemon reply: %s\n", reply);
      request->pid = remote_daemon_pid(reply);
    } else if (debug) {
      fprintf(stderr, "daemon reply: none\n");
    }
    return;
  }
  if (host->expect_script && table && table->interp) {
    request->options |= 0x04;
    if (debug) fprintf(stderr, "expect cmd[%s] = %s\n", host->name, line.c_str());
    std::string first_line;
    ICremote_expect_exec(table->interp, host->expect_script, host->name, host->login, line, request->options,
                         &first_line);
    const char *pid = Tcl_GetVar(table->interp, "exp_pid", TCL_GLOBAL_ONLY);
    if (!pid) {
      Ymessage_print2(YMSG_ERROR, "ICremote_sh", "Could not get process id.\n");
      return;
    }
    if (request->pid_file) request->pid = atoi(pid);
    return;
  }
  // The remote shell logs in with the user's keys (ssh) or host trust;
  // the remote side parses the one quoted line, through sh.
  std::vector<std::string> argv = remote_shell_argv(host);
  // The line is quoted a second time because two shells parse it: the login shell strips the outer
  // layer and hands sh a single -c argument, then sh strips the inner one and finds the launcher's
  // words.
  argv.push_back(remote_line({"sh", "-c", line}));
  if (debug) {
    for (size_t i = 0; i < argv.size(); i++) fprintf(stderr, "cmdvec[%zu]=%s\n", i, argv[i].c_str());
    fprintf(stderr, "cmdvec[%zu]=NULL\n", argv.size());
  }
  // This waits for the local shell process, and the pid stored is that process's, not one on the
  // remote host.
  request->pid = run_and_wait(argv);
}
