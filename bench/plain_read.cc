// The binder benchmark's yardstick, started as a process of its own: one
// thread that opens, reads whole and closes each file named in the list
// file (one path a line) by the benchmarks' plain read.  Status 1 when the
// list or a file cannot be read.
#include <string>

#include "bench/bench_support.h"

int main(int argc, char** argv) {
  std::string list, text;
  if (argc != 2 || !Bench_Support::Read_Whole(argv[1], list)) return 1;
  list.pop_back();  // the end-of-text mark
  size_t bytes = 0;
  for (size_t from = 0; from < list.size();) {
    size_t end = list.find('\n', from);
    if (end == std::string::npos) end = list.size();
    if (end > from) {
      if (!Bench_Support::Read_Whole(list.substr(from, end - from), text)) return 1;
      bytes += text.size() - 1;
    }
    from = end + 1;
  }
  return bytes == 0;
}
