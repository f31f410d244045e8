// How large blocks (memory.h) get their pages: huge pages where they prove
// cheap, faulted in ahead of use a huge page at a time and each first
// touch timed; small pages for the rest of the process once one proves
// costly.
//
// Back to back, a 2 MiB page costs about as much to fault in as 25 small
// pages. But a virtual machine that hands its free memory back to its host
// after a few idle seconds (here 2 s, in 2 MiB blocks) gets it back a small
// page at a time on the first touch, and a huge page taken from such
// memory costs 4.4 ms here, against 25 us back to back and about 0.64 ms
// for the same bytes in small pages (which come from memory that the
// machine kept). Which huge page is which cannot be told before it is
// touched: after an idle pause most are slow, but not all.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kPagesHuge = size_t{2} << 20;

// Advises the pages of a mapping: huge ones while they prove cheap, small
// ones after.
void pages_advise(void* base, size_t bytes);

// Writes a 0 byte at p, the first touch of a fresh small page, and keeps
// the quickest such touch seen as the measure of what a small page costs.
void pages_touch_small(void* p);

// Faults in the bytes [from, to) of a mapping's data, which starts on a
// huge-page boundary and whose mapping ends at map_end: writes a 0 byte at
// `from` and at each huge-page boundary after it below `to` (the bytes
// there must be free to hold anything), one at a time and timed, while
// huge pages prove cheap. A touch that took longer than its bytes would
// have in small pages settles small pages for the rest of this mapping
// and for every later one. Does nothing once they are settled.
void pages_fault_in(char* data, size_t from, size_t to, char* map_end);

// Whether huge pages still count as cheap in this process.
bool pages_huge_cheap();

// Test seam: the clock that times the touches (nullptr: the monotonic
// clock), and huge pages counted as cheap again.
void pages_reset_for_test(uint64_t (*now_ns)());
