// The generic companion stand-in, installed under the names of the project
// tools and other companions that the tools start: it appends its name, its
// argument vector and $VORN_DRIVER_COMMAND_LINE to $STANDIN_LOG and exits
// with $STANDIN_STATUS (default 0).  With $STANDIN_LOG_PATH set (not
// empty), $PATH follows as a last JSON string on the same line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/file_services.h"
#include "standin/json_text.h"

int main(int argc, char** argv) {
  const char* self = argc > 0 ? argv[0] : "";
  const char* slash = self;
  for (const char* p = self; *p; ++p)
    if (*p == '/') slash = p + 1;
  if (const char* log = std::getenv("STANDIN_LOG"); log && *log) {
    std::string line = std::string(slash) + " [";
    for (int i = 0; i < argc; ++i) line += (i ? "," : "") + Standin_Json::String(argv[i]);
    const char* cmd = std::getenv("VORN_DRIVER_COMMAND_LINE");
    line += "] " + (cmd ? Standin_Json::String(cmd) : std::string("null"));
    if (const char* log_path = std::getenv("STANDIN_LOG_PATH"); log_path && *log_path) {
      const char* path = std::getenv("PATH");
      line += " " + (path ? Standin_Json::String(path) : std::string("null"));
    }
    line += "\n";
    int fd = File_Services::Open_For_Writing(log, File_Services::Write_Kind::Append, 0644);
    if (fd >= 0) {
      File_Services::Write(fd, line.data(), line.size());
      File_Services::Close(fd);
    }
  }
  const char* status = std::getenv("STANDIN_STATUS");
  return status && *status ? std::atoi(status) : 0;
}
