// The binder benchmark's yardstick, started as a process of its own: one
// thread that opens, reads whole and closes each file named in the list
// file (one path a line) by the benchmarks' plain read.  Status 1 when the
// list or a file cannot be read.
#include <string>

#include "bench/bench_support.h"

int main(int argc, char** argv) {
  std::string text;
  size_t bytes = 0;
  if (argc != 2 || !Bench_Support::For_Each_Listed_Path(argv[1], [&](const std::string& path) {
        if (!Bench_Support::Read_Whole(path, text)) return false;
        bytes += text.size() - 1;
        return true;
      }))
    return 1;
  return bytes == 0;
}
