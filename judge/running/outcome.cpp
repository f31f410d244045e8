/*
 * Compares and trims the outputs of runs, and turns a run into bytes and back. pack_run and
 * unpack_run share one layout held only by the order of their calls, so a field added or moved in
 * one must be added or moved in the other.
 */
#include "running/outcome.h"

#include "running/channel.h"

bool same_outcome(const outcome_t& a, const outcome_t& b) {
  return a.status == b.status && a.signal == b.signal && a.out == b.out && a.err == b.err;
}

void cut_outcome(outcome_t& o, size_t keep) {
  if (o.out.size() <= keep && o.err.size() <= keep) return;
  if (o.out.size() > keep) o.out.resize(keep);
  if (o.err.size() > keep) o.err.resize(keep);
  // resize alone keeps the old capacity; this asks for the memory back.
  o.out.shrink_to_fit();
  o.err.shrink_to_fit();
  o.cut = true;
}

namespace {

// Times travel as whole microseconds.
uint64_t micros(double seconds) { return static_cast<uint64_t>(seconds * 1e6 + 0.5); }

}  // namespace

std::string pack_run(const run_t& run) {
  packer_t p;
  p.str(run.outcome.out);
  p.str(run.outcome.err);
  p.i64(run.outcome.status);
  p.i64(run.outcome.signal);
  p.u64(run.started);
  p.i64(run.start_errno);
  p.u64(run.time_exceeded);
  p.u64(run.output_exceeded);
  p.u64(run.memory_refused);
  p.u64(run.refused_bytes);
  p.u64(run.memory_killed);
  // Rounded to the nearest microsecond: 1.2345678 s travels as 1234568.
  p.u64(micros(run.wall_seconds));
  p.u64(micros(run.cpu_seconds));
  return p.bytes;
}

bool unpack_run(const std::string& bytes, run_t& run) {
  unpacker_t u(bytes);
  run.outcome.out = u.str();
  run.outcome.err = u.str();
  run.outcome.status = static_cast<int>(u.i64());
  run.outcome.signal = static_cast<int>(u.i64());
  run.started = u.u64() != 0;
  run.start_errno = static_cast<int>(u.i64());
  run.time_exceeded = u.u64() != 0;
  run.output_exceeded = u.u64() != 0;
  run.memory_refused = u.u64() != 0;
  run.refused_bytes = u.u64();
  run.memory_killed = u.u64() != 0;
  run.wall_seconds = static_cast<double>(u.u64()) / 1e6;
  run.cpu_seconds = static_cast<double>(u.u64()) / 1e6;
  // Leftover bytes fail the message too. By then run is already overwritten, so on false its
  // fields mean nothing.
  return u.ok && u.pos == bytes.size();
}
