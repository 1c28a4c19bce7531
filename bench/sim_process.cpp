/*
 * Runs the virtual sensor as a child process whose standard output is a pipe, takes the first line
 * it prints as its terminal path, and ends it with SIGTERM followed by a wait so that it is
 * reaped. ptyPath means something only after start has returned true. stop and the destructor may
 * run any number of times. Two free helpers ask the kernel for a free loopback port and spawn any
 * program from an argument list.
 */
#include "bench/sim_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

extern char** environ;

SimProcess::~SimProcess() { stop(); }

bool SimProcess::start(const std::string& program, bool instant, const std::string& wireTimesFile) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  if (instant) argv.push_back(const_cast<char*>("--instant"));
  if (!wireTimesFile.empty()) {
    argv.push_back(const_cast<char*>("--wire-times"));
    argv.push_back(const_cast<char*>(wireTimesFile.c_str()));
  }
  argv.push_back(nullptr);
  const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end so that the read below sees end of file when the child exits
  // without printing a newline, instead of blocking.
  close(out[1]);
  if (rc != 0) {
    m_pid = -1;
    close(out[0]);
    return false;
  }
  // The simulator prints its terminal's path as its first line.
  m_path.clear();
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') m_path.push_back(c);
  close(out[0]);
  if (m_path.empty()) {
    stop();
    return false;
  }
  return true;
}

void SimProcess::stop() {
  // m_pid is -1 after a failed start or an earlier stop, so a second call does nothing.
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_pid = -1;
}

int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  // Binding to port 0 lets the kernel choose the port, and getsockname reads the chosen one back.
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

pid_t SpawnProgram(std::vector<std::string> args, bool quiet) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}
