/*
 * TChildProcess starts a program in its own process group with stdout on a pipe and stdin either
 * on a pipe or /dev/null. ReadLine splits the output into lines, buffering partial data in
 * pending_ and recording every returned line in lines_; WaitForLine runs ReadLine under one shared
 * deadline. Wait polls waitpid, and Stop (also run by the destructor) closes stdin, sends SIGTERM
 * to the group and escalates to SIGKILL. TTestServer launches the test server on port 0 and reads
 * its port from the first line. RunUnprivileged runs a check as an unprivileged user when the
 * tests run as root.
 */
#include "TestProcesses.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "TestEnv.h"

namespace zelk::test {

// ---- TChildProcess

TChildProcess::~TChildProcess() { Stop(); }

bool TChildProcess::Start(const std::vector<std::string>& argv, bool pipeStdin) {
  int inPipe[2] = {-1, -1}, outPipe[2];
  // Close-on-exec keeps these pipe ends out of other children; the dup2 copies on 0 and 1 do not
  // carry the flag.
  if (pipeStdin && pipe2(inPipe, O_CLOEXEC) < 0) return false;
  if (pipe2(outPipe, O_CLOEXEC) < 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipeStdin)
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child's own group lets Stop signal it and its descendants at once; all signals reset to
  // default, because the test main ignores SIGPIPE and an ignored disposition would survive exec.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // argv[0] is used as the path with no PATH search; environ passes ZELK_HOME and TZ on to the
  // child.
  int rc = posix_spawn(&pid_, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (pipeStdin) close(inPipe[0]);
  // The parent must close the child's ends, or end of output would never be seen on outPipe.
  close(outPipe[1]);
  if (rc != 0) {
    pid_ = -1;
    if (pipeStdin) close(inPipe[1]);
    close(outPipe[0]);
    return false;
  }
  in_ = pipeStdin ? inPipe[1] : -1;
  out_ = outPipe[0];
  reaped_ = false;
  return true;
}

bool TChildProcess::ReadLine(std::string& line, int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      lines_.push_back(line);
      return true;
    }
    // A timeout returns false but keeps any partial line in pending_ for the next call.
    if (out_ < 0 || !WaitReadable(out_, MsLeft(deadline))) return false;
    char buf[4096];
    ssize_t r = read(out_, buf, sizeof buf);
    // At end of output an unterminated tail is returned once as a last line, and the next call
    // returns false.
    if (r <= 0) {
      close(out_);
      out_ = -1;
      if (pending_.empty()) return false;
      line = pending_;
      pending_.clear();
      lines_.push_back(line);
      return true;
    }
    pending_.append(buf, static_cast<size_t>(r));
  }
}

bool TChildProcess::WaitForLine(const std::string& text, std::string* found, int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  std::string line;
  // Non-matching lines are consumed too, though they stay in lines_.
  while (ReadLine(line, MsLeft(deadline))) {
    if (line.find(text) != std::string::npos) {
      if (found) *found = line;
      return true;
    }
  }
  return false;
}

void TChildProcess::WriteInput(const std::string& bytes) {
  if (in_ < 0) return;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(in_, bytes.data() + done, bytes.size() - done);
    // A failed write stops quietly; with SIGPIPE ignored by the test main, a closed stdin yields
    // EPIPE instead of killing the test.
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

void TChildProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

int TChildProcess::Wait(int timeoutMs) {
  if (pid_ < 0) return -1;
  int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      pid_ = -1;
      // Death by a signal also gives -1, like a timeout, but pid_ is reset so a later Wait returns
      // -1 at once.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (NowMs() >= deadline) return -1;
    usleep(10000);
  }
}

void TChildProcess::Stop() {
  CloseInput();
  if (pid_ > 0 && !reaped_) {
    kill(-pid_, SIGTERM);
    // -1 with pid_ still set means a timeout, so the group is killed and reaped with a blocking
    // wait.
    if (Wait(3000) == -1 && pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_ = -1;
  if (out_ >= 0) close(out_);
  out_ = -1;
}

// ---- TTestServer

TTestServer::TTestServer(const std::vector<std::string>& extra) {
  std::vector<std::string> argv = {(BinaryDir() / "testserver" / "tavolin-testserver").string(), "--port", "0"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  if (!process_.Start(argv, false)) return;
  std::string line;
  // rfind(..., 0) == 0 tests the prefix; 13 is the length of "listening on ".
  if (process_.ReadLine(line) && line.rfind("listening on ", 0) == 0) port_ = std::stoi(line.substr(13));
}

int RunUnprivileged(const std::function<bool()>& check) {
  // Not root: the check runs in this process and its result maps straight to 1 or 0.
  if (::geteuid() != 0) return check() ? 1 : 0;
  // These ids are used when there is no "nobody" entry.
  uid_t uid = 65534;
  gid_t gid = 65534;
  if (const passwd* nobody = ::getpwnam("nobody")) {
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
  }
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Groups and gid are dropped before uid, which could not change them afterwards; exit 3 means
    // the drop failed and maps to -1.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0) _exit(3);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  // Retried only on EINTR.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return -1;
  switch (WEXITSTATUS(status)) {
    case 0: return 1;
    case 1: return 0;
    default: return -1;
  }
}

}  // namespace zelk::test
