// A hash of a sequence of words (FNV-1a, 64 bits, each word ended by a
// byte of its own), for keys that must be the same on every machine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct hash_t {
  uint64_t h = 0xcbf29ce484222325ull;
  void add(const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    h = (h ^ 0xff) * 0x100000001b3ull;  // ends the word
  }
  // 16 hexadecimal digits.
  std::string text() const {
    char b[20];
    snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
    return b;
  }
};
