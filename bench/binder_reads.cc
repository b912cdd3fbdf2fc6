// What the binder's own reading of its library files costs with nothing
// done with the texts, started as a process of its own: each file named in
// the list file (one path a line) read as the binder reads it
// (bench/binder_read.h).  The binder cannot be faster than this, so the
// distance between the two is the room its own work has.  Status 1 when
// the list or a file cannot be read.
#include <string>
#include <string_view>

#include "bench/bench_support.h"
#include "bench/binder_read.h"
#include "core/file_services.h"

int main(int argc, char** argv) {
  File_Services::Initialize();
  Binder_Read::Reader reader;
  size_t bytes = 0;
  auto read = [&](const std::string& path) {
    std::string_view text;
    if (!reader.Read(path, text)) return false;
    bytes += text.size();
    return true;
  };
  if (argc != 2 || !Bench_Support::For_Each_Listed_Path(argv[1], read)) return 1;
  File_Services::Close_Waiting_Descriptors();
  return bytes == 0;
}
