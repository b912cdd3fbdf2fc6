// The binder benchmark's yardstick, started as a process of its own: one
// thread that opens, reads whole and closes each file named in the list
// file (one path a line), as a reader of library files must at the least.
// Status 1 when the list or a file cannot be read.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

bool Read_Whole(const char* path, std::string& text) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text.clear();
  char block[65536];
  ssize_t n;
  while ((n = ::read(fd, block, sizeof block)) > 0) text.append(block, static_cast<size_t>(n));
  ::close(fd);
  return n == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string list, text;
  if (argc != 2 || !Read_Whole(argv[1], list)) return 1;
  size_t bytes = 0;
  for (size_t from = 0; from < list.size();) {
    size_t end = list.find('\n', from);
    if (end == std::string::npos) end = list.size();
    list[end < list.size() ? end : from] = '\0';
    if (end > from) {
      if (!Read_Whole(list.c_str() + from, text)) return 1;
      bytes += text.size();
    }
    from = end + 1;
  }
  return bytes == 0;
}
