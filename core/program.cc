#include "core/program.h"

#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

#include "core/output.h"
#include "core/types.h"

namespace Program {

int Argument_Count = 0;
char** Argument_Vector = nullptr;
char** Environment = nullptr;

namespace {
constexpr int Unhandled_Status = 4;
}

void Report_Unhandled(const char* name, const char* message) {
  std::string line = std::string("raised ") + name;
  if (message != nullptr && *message != '\0') line += std::string(" : ") + message;
  line += '\n';
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(2, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

int Run(int argc, char** argv, char** envp, Initialiser initialise_units,
        Main_Procedure main_procedure) {
  Argument_Count = argc;
  Argument_Vector = argv;
  Environment = envp;
  try {
    initialise_units();
    return main_procedure();
  } catch (const Types::Ada_Exception& e) {
    Output::Flush_Buffer();
    Report_Unhandled(e.Name, e.Message.c_str());
  } catch (const std::bad_alloc&) {
    Output::Flush_Buffer();
    Report_Unhandled("STORAGE_ERROR", "allocation failed");
  }
  return Unhandled_Status;
}

}  // namespace Program
