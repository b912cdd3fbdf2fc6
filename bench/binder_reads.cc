// What the binder's own reading of its library files costs with nothing
// done with the texts, started as a process of its own: each file named in
// the list file (one path a line) opened, read by one read from its start
// into one buffer and released to the batched closes, through the disk
// calls the binder makes; a file that fills the buffer has its status
// queried and is read whole, as the binder reads a large one.  The binder
// cannot be faster than this, so the distance between the two is the room
// its own work has.  Status 1 when the list or a file cannot be read.
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/file_services.h"

int main(int argc, char** argv) {
  File_Services::Initialize();
  constexpr int64_t Small = 64 * 1024;  // the binder's read without a status query
  std::vector<char> buffer(Small), large;
  size_t bytes = 0;
  auto read = [&](const std::string& path) {
    const int fd = File_Services::Open_For_Reading(path);
    int64_t got = 0;
    if (fd < 0 || !File_Services::Read_From_Start(fd, buffer.data(), Small, got)) return false;
    if (got >= Small) {
      File_Services::File_Status status;
      if (!File_Services::Status_Of_Open(fd, status)) return false;
      large.resize(static_cast<size_t>(status.Length) + 1);
      if (!File_Services::Read(fd, large.data(), status.Length, got)) return false;
    }
    bytes += static_cast<size_t>(got);
    File_Services::Close_After_Reading(fd);
    return true;
  };
  if (argc != 2 || !Bench_Support::For_Each_Listed_Path(argv[1], read)) return 1;
  File_Services::Close_Waiting_Descriptors();
  return bytes == 0;
}
