// Framed messages arrive whole and in order, however the pipe splits them:
// a message larger than the pipe, an empty one, several framed into one
// write, and writes cut short by signals.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "running/channel.h"

namespace {

std::string pattern(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 131 + (i >> 9));
  return s;
}

void nothing(int) {}

}  // namespace

TEST(Channel, MessagesArriveWholeAndInOrder) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // Sizes about the pipe's 64 KiB and far beyond it, so that a write of a
  // length and its bytes together is cut short by the signals below.
  const std::vector<std::string> sent = {pattern(0, 'a'),       pattern(1, 'b'),
                                         pattern(65528, 'c'),   pattern(65536, 'd'),
                                         pattern(3 << 20, 'e'), pattern(7, 'f')};
  std::string stream;  // two messages framed into one write
  append_message(stream, sent[1]);
  append_message(stream, sent[5]);
  // A handler without SA_RESTART: a write that waits for room returns
  // what it has written so far when a signal comes.
  struct sigaction quiet = {}, before = {};
  quiet.sa_handler = nothing;
  ASSERT_EQ(sigaction(SIGUSR1, &quiet, &before), 0);
  std::atomic<bool> written{false};
  std::thread writer([&] {
    for (const std::string& m : sent) EXPECT_TRUE(send_message(p[1], m));
    EXPECT_TRUE(write_all(p[1], stream.data(), stream.size()));
    written = true;
    close(p[1]);
  });
  std::thread storm([&] {
    while (!written) {
      pthread_kill(writer.native_handle(), SIGUSR1);
      sched_yield();
    }
  });
  // What was sent, in order, once the two framed into one write are added;
  // the first difference stops the reading, and the rest is drained so that
  // the writer ends.
  std::vector<std::string> expected = sent;
  expected.push_back(sent[1]);
  expected.push_back(sent[5]);
  size_t same = 0;
  std::string got;
  while (same < expected.size() && recv_message(p[0], got) && got == expected[same]) ++same;
  const bool more = same == expected.size() && recv_message(p[0], got);
  char rest[4096];
  while (read(p[0], rest, sizeof rest) > 0) {
  }
  storm.join();
  writer.join();
  close(p[0]);
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_EQ(same, expected.size()) << "message " << same << " differs";
  EXPECT_FALSE(more) << "a message after the last";
}
