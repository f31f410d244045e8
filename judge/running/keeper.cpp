#include "running/keeper.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "running/sweep.h"

namespace {

// The kept command, in the keeper's child: ended with the keeper, the
// signals as the keeper found them.
[[noreturn]] void start_kept(char** command, pid_t keeper, const sigset_t& before) {
  sigprocmask(SIG_SETMASK, &before, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != keeper) _exit(127);
  execvp(command[0], command);
  _exit(127);
}

}  // namespace

int keeper_main(int argc, char** argv) {
  if (argc < 2) return 127;
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // The judge's end comes as SIGTERM (the death signal the helper asked
  // for), the kept command's as SIGCHLD.
  sigset_t watched, before;
  sigemptyset(&watched);
  sigaddset(&watched, SIGCHLD);
  sigaddset(&watched, SIGTERM);
  sigprocmask(SIG_BLOCK, &watched, &before);
  const int signals = signalfd(-1, &watched, SFD_CLOEXEC);
  const pid_t judge = getppid();
  const pid_t kept = signals < 0 ? -1 : fork();
  if (kept == 0) start_kept(argv + 1, getppid(), before);
  if (kept < 0) return 127;
  ended_t end;
  bool judge_gone = judge == 1;
  while (!judge_gone && !end.reaped) {
    struct signalfd_siginfo info;
    if (read(signals, &info, sizeof info) != sizeof info) {
      if (errno == EINTR) continue;
      break;
    }
    if (info.ssi_signo == SIGTERM) judge_gone = true;
    int status;
    struct rusage usage;
    for (pid_t p; (p = wait4(-1, &status, WNOHANG | __WALL, &usage)) > 0;)
      if (p == kept) end = {true, status, usage};
  }
  // Whatever is left below the keeper goes: bwrap, and a child of bwrap's
  // that bwrap left waiting.
  end_everything(false, kept, end);
  if (WIFEXITED(end.status)) return WEXITSTATUS(end.status);
  return 128 + (WIFSIGNALED(end.status) ? WTERMSIG(end.status) : 0);
}
