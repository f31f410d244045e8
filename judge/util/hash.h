// A hash of a sequence of words (FNV-1a, 64 bits, each word ended by a
// byte of its own), for keys that must be the same on every machine, and
// its mixed form for choices made by it.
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
  // The hash with every bit made to depend on every bit of it (SplitMix64's
  // output function), for a choice made by hash: FNV's low bits alone
  // depend on only some of the bytes' bits.
  uint64_t mixed() const {
    uint64_t z = h;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // 16 hexadecimal digits.
  std::string text() const {
    char b[20];
    snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
    return b;
  }
};
