/*
 * Turns a runner_config_t into one byte string and back. The fields carry no names or tags, so
 * pack_config and unpack_config must go through them in the same order with matching types, and a
 * field added to one needs its counterpart at the same place in the other.
 */
#include "runner_config.h"

#include "running/channel.h"

namespace {

void pack_words(packer_t& p, const std::vector<std::string>& words) {
  p.u64(words.size());
  for (const auto& w : words) p.str(w);
}

void pack_numbers(packer_t& p, const std::vector<int>& numbers) {
  p.u64(numbers.size());
  for (int n : numbers) p.i64(n);
}

std::vector<int> unpack_numbers(unpacker_t& u) {
  std::vector<int> numbers;
  const uint64_t n = u.u64();
  // The count comes from the message itself, so the loop also ends once u.ok is false;
  // unpack_config then refuses the whole.
  for (uint64_t i = 0; i < n && u.ok; ++i) numbers.push_back(static_cast<int>(u.i64()));
  return numbers;
}

std::vector<std::string> unpack_words(unpacker_t& u) {
  std::vector<std::string> words;
  const uint64_t n = u.u64();
  for (uint64_t i = 0; i < n && u.ok; ++i) words.push_back(u.str());
  return words;
}

}  // namespace

std::string pack_config(const runner_config_t& c) {
  packer_t p;
  p.u64(c.namespace_init);
  p.u64(c.build);
  // Sent as whole microseconds: 2.5 becomes 2500000, and anything finer is cut off.
  p.u64(static_cast<uint64_t>(c.time_seconds * 1e6));
  p.u64(static_cast<uint64_t>(c.wall_seconds * 1e6));
  p.u64(c.memory_bytes);
  p.u64(c.file_bytes);
  p.u64(c.output_bytes);
  p.u64(c.kept_bytes);
  p.u64(c.process_limit);
  p.u64(c.watch_memory);
  p.u64(c.run_uid);
  p.u64(c.fresh_ipc);
  p.u64(c.fresh_pids);
  p.u64(c.own_user);
  p.u64(c.place_bytes);
  pack_numbers(p, c.group_fds);
  // Signed, because -1 means no descriptor.
  p.i64(c.cpu_fd);
  p.str(c.work_dir);
  pack_words(p, c.scratch);
  p.str(c.program);
  pack_words(p, c.argv);
  pack_words(p, c.env);
  return p.bytes;
}

bool unpack_config(const std::string& bytes, runner_config_t& c) {
  unpacker_t u(bytes);
  c.namespace_init = u.u64() != 0;
  c.build = u.u64() != 0;
  c.time_seconds = static_cast<double>(u.u64()) / 1e6;
  c.wall_seconds = static_cast<double>(u.u64()) / 1e6;
  c.memory_bytes = u.u64();
  c.file_bytes = u.u64();
  c.output_bytes = u.u64();
  c.kept_bytes = u.u64();
  c.process_limit = u.u64();
  c.watch_memory = u.u64() != 0;
  c.run_uid = static_cast<uint32_t>(u.u64());
  c.fresh_ipc = u.u64() != 0;
  c.fresh_pids = u.u64() != 0;
  c.own_user = u.u64() != 0;
  c.place_bytes = u.u64();
  c.group_fds = unpack_numbers(u);
  c.cpu_fd = static_cast<int>(u.i64());
  c.work_dir = u.str();
  c.scratch = unpack_words(u);
  c.program = u.str();
  c.argv = unpack_words(u);
  c.env = unpack_words(u);
  // Bytes left over are refused too. By now c is already overwritten, so its contents count only
  // when this is true.
  return u.ok && u.pos == bytes.size() && !c.program.empty() && !c.argv.empty() &&
         !c.work_dir.empty();
}
