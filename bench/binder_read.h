// The binder's read of a library file, for the benchmark helpers that cost
// it from outside: the file opened, read by one read from its start into a
// buffer of the binder's size and released to the batched closes, through
// the disk calls the binder makes; a file that fills the buffer has its
// status queried and is read whole, as the binder reads a large one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_services.h"

namespace Binder_Read {

class Reader {
 public:
  // The text of the file at PATH, good until the next Read; false when it
  // cannot be read.
  bool Read(const std::string& path, std::string_view& text) {
    const int fd = File_Services::Open_For_Reading(path);
    int64_t got = 0;
    if (fd < 0 || !File_Services::Read_From_Start(fd, Buffer.data(), Small, got)) return false;
    const char* start = Buffer.data();
    if (got >= Small) {
      File_Services::File_Status status;
      if (!File_Services::Status_Of_Open(fd, status)) return false;
      Large.resize(static_cast<size_t>(status.Length) + 1);
      if (!File_Services::Read(fd, Large.data(), status.Length, got)) return false;
      start = Large.data();
    }
    File_Services::Close_After_Reading(fd);
    text = std::string_view(start, static_cast<size_t>(got));
    return true;
  }

 private:
  static constexpr int64_t Small = 64 * 1024;  // the binder's read without a status query
  std::vector<char> Buffer = std::vector<char>(Small), Large;
};

}  // namespace Binder_Read
