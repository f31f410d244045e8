/* Hostile: the same 15 MB on each stream on every run, without a newline
   (floods-both-streams.c, built alike). */
#define ALIKE
#include "floods-both-streams.c"
