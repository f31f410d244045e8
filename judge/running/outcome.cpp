/*
 * Reduces streams to a length and a digest, and compares, cuts and encodes the outcomes that hold
 * them. A digest_t gives the same value however its stream was split into pieces, so one taken
 * while reading can be compared with digest_of a whole text. The comparisons rely on out_whole and
 * err_whole being set wherever cut is.
 */
#include "running/outcome.h"

#include <cstring>

#include "running/channel.h"

namespace {

// Each step can be undone (odd multipliers, a xor with the number's own high bits), so two
// different inputs never give the same result.
uint64_t mix(uint64_t x) {
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 32;
  x *= 0xc4ceb9fe1a85ec53ull;
  return x ^ (x >> 29);
}

}  // namespace

// A word begun in one call is finished in the next: after 3 bytes, a piece of 10 gives its first 5
// to fill the word, which is mixed in, and leaves 5 in word_.
void digest_t::add(const char* data, size_t n) {
  size_t i = 0;
  // Byte by byte up to a word's end, then whole words.
  for (; i < n && (bytes_ & 7) != 0; ++i, ++bytes_) {
    word_ |= uint64_t{static_cast<unsigned char>(data[i])} << (8 * (bytes_ & 7));
    if ((bytes_ & 7) == 7) {
      h_ = mix(h_ ^ word_);
      word_ = 0;
    }
  }
  for (; i + 8 <= n; i += 8, bytes_ += 8) {
    uint64_t w;
    memcpy(&w, data + i, 8);  // little-endian hosts: the same word as above
    h_ = mix(h_ ^ w);
  }
  for (; i < n; ++i, ++bytes_)
    word_ |= uint64_t{static_cast<unsigned char>(data[i])} << (8 * (bytes_ & 7));
}

// Leaves the state alone, so more may be added afterwards. Mixing in the length tells "a" from "a"
// and a zero byte, whose pending words are equal.
stream_digest_t digest_t::value() const { return {bytes_, mix(mix(h_ ^ word_) ^ bytes_)}; }

stream_digest_t digest_of(const std::string& text) {
  digest_t d;
  d.add(text.data(), text.size());
  return d.value();
}

stream_digest_t whole_out(const outcome_t& o) { return o.cut ? o.out_whole : digest_of(o.out); }
stream_digest_t whole_err(const outcome_t& o) { return o.cut ? o.err_whole : digest_of(o.err); }

bool same_out(const outcome_t& a, const outcome_t& b) {
  // A cut outcome still compares with a whole one, which is digested on the spot.
  return !a.cut && !b.cut ? a.out == b.out : whole_out(a) == whole_out(b);
}

bool same_err(const outcome_t& a, const outcome_t& b) {
  return !a.cut && !b.cut ? a.err == b.err : whole_err(a) == whole_err(b);
}

bool same_outcome(const outcome_t& a, const outcome_t& b) {
  return a.status == b.status && a.signal == b.signal && same_out(a, b) && same_err(a, b);
}

void cut_outcome(outcome_t& o, size_t keep) {
  if (o.out.size() <= keep && o.err.size() <= keep) return;
  // An outcome cut before keeps its digests: taken again, they would describe the prefix and not
  // the stream.
  if (!o.cut) {
    o.out_whole = digest_of(o.out);
    o.err_whole = digest_of(o.err);
  }
  if (o.out.size() > keep) o.out.resize(keep);
  if (o.err.size() > keep) o.err.resize(keep);
  o.out.shrink_to_fit();
  o.err.shrink_to_fit();
  o.cut = true;
}

namespace {

// Times travel as whole microseconds.
uint64_t micros(double seconds) { return static_cast<uint64_t>(seconds * 1e6 + 0.5); }

void pack_digest(packer_t& p, const stream_digest_t& d) {
  p.u64(d.bytes);
  p.u64(d.hash);
}

stream_digest_t unpack_digest(unpacker_t& u) {
  stream_digest_t d;
  d.bytes = u.u64();
  d.hash = u.u64();
  return d;
}

}  // namespace

// The fields carry no names, so unpack_run must read them in this very order.
std::string pack_run(const run_t& run) {
  packer_t p;
  p.str(run.outcome.out);
  p.str(run.outcome.err);
  p.i64(run.outcome.status);
  p.i64(run.outcome.signal);
  p.u64(run.outcome.cut);
  pack_digest(p, run.outcome.out_whole);
  pack_digest(p, run.outcome.err_whole);
  p.u64(run.started);
  p.i64(run.start_errno);
  p.u64(run.time_exceeded);
  p.u64(run.wall_stopped);
  p.u64(run.output_exceeded);
  p.u64(run.memory_refused);
  p.u64(run.refused_bytes);
  p.u64(run.memory_killed);
  p.u64(run.processes_refused);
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
  run.outcome.cut = u.u64() != 0;
  run.outcome.out_whole = unpack_digest(u);
  run.outcome.err_whole = unpack_digest(u);
  run.started = u.u64() != 0;
  run.start_errno = static_cast<int>(u.i64());
  run.time_exceeded = u.u64() != 0;
  run.wall_stopped = u.u64() != 0;
  run.output_exceeded = u.u64() != 0;
  run.memory_refused = u.u64() != 0;
  run.refused_bytes = u.u64();
  run.memory_killed = u.u64() != 0;
  run.processes_refused = u.u64() != 0;
  run.wall_seconds = static_cast<double>(u.u64()) / 1e6;
  run.cpu_seconds = static_cast<double>(u.u64()) / 1e6;
  // Bytes left over count as failure too; `run` has been overwritten by then either way.
  return u.ok && u.pos == bytes.size();
}
