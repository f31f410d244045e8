// Whole files read and written, and what the judge asks of a file.
#pragma once

#include <string>

// The bytes of the file at `path`; "" when it cannot be read.
std::string read_file(const std::string& path);

// Writes `bytes` as the whole file at `path`. False with the reason
// ("PATH: cannot be written: what the system said") when it cannot.
bool write_file(const std::string& path, const std::string& bytes, std::string& error);

// Makes the folder `path` and the folders above it that are missing.
// False with the reason ("PATH: what the system said") when it cannot, or
// when `path` is something other than a folder.
bool make_folder(const std::string& path, std::string& error);

// The folder `path` as a place of this user's alone: made (mode 0700)
// where missing; false where it is not a folder, is another user's or
// others may write to it.
bool own_folder(const std::string& path);

// Where the judges of this machine keep the locks named `name`: root's
// under /run where there is one (else /tmp), another user's under /tmp,
// one folder per user ("NAME-UID"); "" where that folder is not the
// user's alone (own_folder).
std::string lock_folder(const std::string& name);

// Writes `bytes` as the file at `path` by a new file renamed into its
// place: a reader sees the old file or the new one whole, and a link that
// stood at `path` is replaced, never followed. False with the reason
// ("PATH: cannot be written: what the system said").
bool replace_file(const std::string& path, const std::string& bytes, std::string& error);

// The bytes of the regular file at `path`, of at most `max_bytes`, opened
// without following a link; false with the reason (a link, not a regular
// file, too large, what the system said).
bool read_regular_file(const std::string& path, size_t max_bytes, std::string& bytes,
                       std::string& error);

// A copy of the regular file `from` (no link followed) at `to`, which is
// replaced: mode `mode`, or with 0 the original's for its owner and read
// (and run, where the owner may) for others; owned by `owner` unless that
// is 0; the original's modification time where `keep_time`. False when it
// cannot be made.
bool copy_file(const std::string& from, const std::string& to, unsigned mode, unsigned owner,
               bool keep_time);

// A regular file that this user may run.
bool executable(const std::string& path);

// The folder for temporary files: $TMPDIR where it is set and not empty,
// else /tmp.
std::string temp_dir();
