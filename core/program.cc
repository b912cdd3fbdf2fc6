#include "core/program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "core/atomic_file.h"
#include "core/file_services.h"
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
  File_Services::Write(2, line.data(), line.size());
}

namespace {

// Writes the line for the exception in flight, if any.
void Report_Current_Exception() {
  std::exception_ptr current = std::current_exception();
  if (current == nullptr) {
    Report_Unhandled(Types::Program_Error, "terminate called without an exception");
    return;
  }
  try {
    std::rethrow_exception(current);
  } catch (const Types::Ada_Exception& e) {
    Report_Unhandled(e.Name, e.Message.c_str());
  } catch (const std::bad_alloc&) {
    Report_Unhandled("STORAGE_ERROR", "allocation failed");
  } catch (const std::exception& e) {
    Report_Unhandled(Types::Program_Error, e.what());
  } catch (...) {
    Report_Unhandled(Types::Program_Error, "unknown exception");
  }
}

// An exception that leaves a function that may not throw ends the program
// the same way as one that reaches the entry.
[[noreturn]] void On_Terminate() {
  Report_Current_Exception();
  Atomic_File::Remove_Temporaries();
  std::_Exit(Unhandled_Status);
}

}  // namespace

int Run(int argc, char** argv, char** envp, Initialiser initialise_units,
        Main_Procedure main_procedure) {
  Argument_Count = argc;
  Argument_Vector = argv;
  Environment = envp;
  std::set_terminate(On_Terminate);
  int status = Unhandled_Status;
  try {
    initialise_units();
    status = main_procedure();
  } catch (...) {
    Output::Flush_Buffer();
    Report_Current_Exception();
  }
  // A file still being written when the program ends is no file to keep.
  Atomic_File::Remove_Temporaries();
  return status;
}

}  // namespace Program
