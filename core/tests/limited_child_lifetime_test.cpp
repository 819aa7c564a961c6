// How long a limited child may live: work that blocks without using the
// processor ends at the wall-clock limit, and a child never outlives the
// process that started it.

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "core/limited_child.h"
#include "testsupport/temp_dir.h"

namespace zen::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

TEST(LimitedChildLifetime, WorkBlockedOnAFifoEndsAtTheWallClockLimit) {
  testsupport::TempDir dir;
  const auto fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ChildLimits limits;
  limits.wallSeconds = 1;
  const auto start = Clock::now();
  const ChildResult r = runInLimitedChild(
      [&](Bytes&, std::string&) { return ::open(fifo.c_str(), O_RDONLY) >= 0; },  // no writer ever comes
      limits);
  EXPECT_EQ(r.outcome, ChildOutcome::TookTooLong);
  EXPECT_EQ(modelReaderFailureText(r, ""), "reading the model took too long");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

// Whether `pid`, a child of this process, has ended within `limit`; reaps it.
bool endsWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  do {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (Clock::now() < until);
  return false;
}

// The limited child's process id, as the parent's side of the test reads it
// from the pipe `fds` (whose write end it closes); 0 when none came.
pid_t childIdFrom(int fds[2]) {
  close(fds[1]);
  pid_t child = 0;
  if (read(fds[0], &child, sizeof child) != static_cast<ssize_t>(sizeof child)) child = 0;
  close(fds[0]);
  return child;
}

// The child ends within a second of its parent; else the test fails with
// `why`, and the child is ended so that it outlives no test.
void expectEndedSoon(pid_t child, const std::string& why) {
  const bool ended = endsWithin(child, std::chrono::seconds(1));
  EXPECT_TRUE(ended) << why;
  if (!ended) kill(child, SIGKILL), waitpid(child, nullptr, 0);
}

TEST(LimitedChildLifetime, TheChildEndsWithinASecondOfItsParent) {
  // Orphans come to this process, so that it can see when they end.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const int signal : {SIGKILL, SIGTERM}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {  // a parent that waits for a child that sleeps and tells its process id
      close(fds[0]);
      runInLimitedChild(
          [&](Bytes&, std::string&) {
            const pid_t self = getpid();
            if (write(fds[1], &self, sizeof self) != sizeof self) return false;
            std::this_thread::sleep_for(std::chrono::seconds(60));
            return true;
          },
          {});
      _exit(0);
    }
    const pid_t child = childIdFrom(fds);
    ASSERT_GT(child, 0);
    kill(parent, signal);
    EXPECT_TRUE(endsWithin(parent, std::chrono::seconds(5))) << strsignal(signal);
    expectEndedSoon(child, std::string("the child outlived a parent ended by ") + strsignal(signal));
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The fork handlers of the parent below: the child tells its process id and
// waits until its parent has ended, before it sets up the parent-death
// signal; the parent ends as soon as the child exists.
int gChildIdPipe = -1;
pid_t gParentBeforeFork = 0;

void tellIdAndWaitForTheParentToEnd() {
  const pid_t self = getpid();
  if (write(gChildIdPipe, &self, sizeof self) != sizeof self) _exit(2);
  while (getppid() == gParentBeforeFork) usleep(1000);
}

TEST(LimitedChildLifetime, AChildWhoseParentEndedBeforeItsSignalWasSetEndsAtOnce) {
  // The signal set up after the parent is gone never comes, so the child has
  // to notice that it has a new parent.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    close(fds[0]);
    gChildIdPipe = fds[1];
    gParentBeforeFork = getpid();
    pthread_atfork(nullptr, [] { _exit(0); }, tellIdAndWaitForTheParentToEnd);
    runInLimitedChild(
        [](Bytes&, std::string&) {
          std::this_thread::sleep_for(std::chrono::seconds(60));
          return true;
        },
        {});
    _exit(0);
  }
  const pid_t child = childIdFrom(fds);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(endsWithin(parent, std::chrono::seconds(5)));
  expectEndedSoon(child, "the child worked on for a parent that was gone");
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
}  // namespace zen::core
