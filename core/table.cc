#include "core/table.h"

#include <cstdlib>
#include <string>

#include "core/debug.h"
#include "core/output.h"
#include "core/types.h"

namespace Tables {

namespace {
void* Platform_Realloc(void* block, size_t size) { return std::realloc(block, size); }
}  // namespace

Storage_Function Storage_Realloc = Platform_Realloc;

bool Growth_Trace() { return Debug::Plain_Flag('d'); }

void Free_Storage(void* items) { std::free(items); }

void Trace_Growth(const char* display_name, int64_t length) {
  Output::Put_String("--> Allocating new ");
  Output::Put_String(display_name);
  Output::Put_String(" table, size = ");
  Output::Put_Long_Int(length);
  Output::Put_Line_End();
}

static std::string Site_Text(Declaration_Site site) {
  const char* file = site.File;
  for (const char* p = site.File; *p != '\0'; ++p)
    if (*p == '/') file = p + 1;
  return std::string("table.h, instance at ") + file + ":" + std::to_string(site.Line);
}

void Memory_Exhausted(const char* display_name, Declaration_Site site) {
  Output::Select_Error_Output();
  Output::Put_String("available memory exhausted");
  Output::Put_Line_End();
  Output::Select_Standard_Output();
  Types::Raise(Types::Unrecoverable_Error, std::string(display_name) + ": " + Site_Text(site));
}

void Check_Failed(const char* check, Declaration_Site site) {
  Types::Raise(Types::Assert_Failure,
               std::string("failed check in ") + check + ": " + Site_Text(site));
}

void Index_Out_Of_Range(const char* display_name, int32_t index, Declaration_Site site) {
  Types::Raise(Types::Assert_Failure, std::string("index ") + std::to_string(index) + " outside " +
                                          display_name + ": " + Site_Text(site));
}

}  // namespace Tables
