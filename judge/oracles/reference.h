// The expected outcome of an instance: exactly what tamrilo8-hw12k-genref
// gives on it (standard output, standard error, exit status), computed by
// the program's own library. This is the judge's only use of that library.
//
// The library keeps its matrix table in global state and ends the process
// when memory runs out, so it runs in a server process of the judge's own
// (one per worker): the server reads the instance as the program reads its
// standard input, under the same address-space limit as the program under
// test, and its standard error is a file that the judge reads back, so
// that the error message or the out-of-memory report is the library's own
// text. A server that ended (out of memory) is started again for the next
// instance.
#pragma once

#include <cstdint>
#include <string>

#include "running/helper.h"
#include "running/outcome.h"

class reference_t {
 public:
  explicit reference_t(uint64_t memory_limit) : memory_limit_(memory_limit) {}
  ~reference_t();
  reference_t(const reference_t&) = delete;
  reference_t& operator=(const reference_t&) = delete;

  // The reference's outcome on `instance` into `o`. False with the reason
  // when no server can be started.
  bool expected(const std::string& instance, outcome_t& o, std::string& error);

 private:
  bool start(std::string& error);
  void stop();
  uint64_t memory_limit_;
  helper_t server_;
  int err_file_ = -1;
};

// The server process: answers instances on its standard input until it ends.
//   reference-server = MEMORY_LIMIT
int reference_server_main(int argc, char** argv);
