// Messages between the judge and its helper processes (the runner inside
// the sandbox, the reference server): byte strings over pipes, each framed
// by its length, and the fields packed into them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes or reads exactly len bytes, retrying short and interrupted calls.
// False on an error or (for reading) the end of the stream.
bool write_all(int fd, const void* data, size_t len);
bool read_all(int fd, void* data, size_t len);

// Hands a descriptor (or, for -1, none) to the other end of a Unix socket;
// recv_fd gives it (close-on-exec), or -1.
void send_fd(int sock, int fd);
int recv_fd(int sock);

// message = length (8 bytes, little-endian) bytes
bool send_message(int fd, const std::string& message);
bool recv_message(int fd, std::string& message);
// Frames `message` onto the end of `stream`, for a writer that sends
// several messages in one write.
void append_message(std::string& stream, const std::string& message);
// The length of the next message alone, for a reader that takes its bytes
// from fd piecemeal.
bool recv_message_length(int fd, uint64_t& length);

// Builds a message from fields in order.
struct packer_t {
  std::string bytes;
  void u64(uint64_t v);
  void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
  void str(const std::string& s);
};

// Takes the fields of a message in the order they were packed; `ok` turns
// false (and stays false) when the message is too short.
struct unpacker_t {
  explicit unpacker_t(const std::string& b) : bytes(b) {}
  const std::string& bytes;
  size_t pos = 0;
  bool ok = true;
  uint64_t u64();
  int64_t i64() { return static_cast<int64_t>(u64()); }
  std::string str();
};
