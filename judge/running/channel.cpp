/*
 * Carries byte strings over pipes and file descriptors over Unix sockets. A sender packs fields
 * into one string and frames it with an eight-byte length; the receiver reads the length, then
 * that many bytes, and unpacks them. Nothing in the bytes marks a field's type, so both ends must
 * name the fields in the same order.
 */
#include "running/channel.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool write_all(int fd, const void* data, size_t len) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    ssize_t n = write(fd, p, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

bool read_all(int fd, void* data, size_t len) {
  char* p = static_cast<char*>(data);
  while (len > 0) {
    ssize_t n = read(fd, p, len);
    // An interrupted call moved nothing and is made again; a return of 0 is the end of the stream
    // and fails below, even when part of the data has come.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

namespace {

// The lowest byte goes first whatever the machine's own order: 258 becomes 2, 1 and six zeros.
void put_u64(char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

uint64_t get_u64(const char* p) {
  uint64_t v = 0;
  // Without the step through unsigned char, a byte such as 0x80 could be sign-extended and set
  // every bit above it.
  for (int i = 0; i < 8; ++i)
    v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

}  // namespace

// The length and the bytes go in one call where the pipe takes them, so
// that the reader wakes once for the message, not for its length first.
bool send_message(int fd, const std::string& message) {
  char head[8];
  put_u64(head, message.size());
  struct iovec iov[2] = {{head, 8}, {const_cast<char*>(message.data()), message.size()}};
  ssize_t n;
  do n = writev(fd, iov, 2);
  while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  size_t done = static_cast<size_t>(n);
  // writev may stop anywhere. After 5 bytes, the last 3 of the head and the whole message remain;
  // after 20, the message goes on from its byte 12.
  if (done < 8)
    return write_all(fd, head + done, 8 - done) && write_all(fd, message.data(), message.size());
  done -= 8;
  return write_all(fd, message.data() + done, message.size() - done);
}

void append_message(std::string& stream, const std::string& message) {
  char head[8];
  put_u64(head, message.size());
  stream.append(head, 8);
  stream += message;
}

bool recv_message_length(int fd, uint64_t& length) {
  char head[8];
  if (!read_all(fd, head, 8)) return false;
  length = get_u64(head);
  return true;
}

bool recv_message(int fd, std::string& message) {
  uint64_t len;
  if (!recv_message_length(fd, len)) return false;
  // Tested before the resize, so that a garbled length does not become a huge allocation.
  if (len > (uint64_t{1} << 40)) return false;  // not a message of ours
  message.resize(len);
  return read_all(fd, &message[0], len);
}

void packer_t::u64(uint64_t v) {
  char b[8];
  put_u64(b, v);
  bytes.append(b, 8);
}

void packer_t::str(const std::string& s) {
  u64(s.size());
  bytes += s;
}

uint64_t unpacker_t::u64() {
  // pos never passes the size, so the subtraction cannot wrap.
  if (!ok || bytes.size() - pos < 8) {
    ok = false;
    return 0;
  }
  uint64_t v = get_u64(bytes.data() + pos);
  pos += 8;
  return v;
}

std::string unpacker_t::str() {
  uint64_t len = u64();
  // Compared with what remains, because pos + len could wrap for a huge length.
  if (!ok || bytes.size() - pos < len) {
    ok = false;
    return {};
  }
  std::string s = bytes.substr(pos, len);
  pos += len;
  return s;
}

void send_fd(int sock, int fd) {
  // A stream socket carries a descriptor only along with ordinary data, and for -1 this byte alone
  // is the answer.
  char byte = 0;
  struct iovec iov = {&byte, 1};
  struct msghdr msg;
  memset(&msg, 0, sizeof msg);
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (fd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  while (sendmsg(sock, &msg, 0) < 0 && errno == EINTR) {
  }
}

int recv_fd(int sock) {
  char byte;
  struct iovec iov = {&byte, 1};
  struct msghdr msg;
  memset(&msg, 0, sizeof msg);
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  while ((n = recvmsg(sock, &msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (n <= 0) return -1;
  struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
  if (!c || c->cmsg_type != SCM_RIGHTS) return -1;
  int fd;
  memcpy(&fd, CMSG_DATA(c), sizeof fd);
  return fd;
}
