// vornclean: deletes (or lists) what the compiler, the binder and the linker
// produced for the units named on the command line and for every unit they
// depend on, found through their library-information files along the
// object search path.  Command lines that use project files go to the
// project-file clean tool "wuxclean".
#pragma once

#include <cstdint>
#include <string_view>

#include "core/table.h"
#include "core/types.h"

namespace Clean {

// The object-file suffix of the run time (".o" here).
extern std::string_view Object_Suffix_Text;

// The sources whose expanded-source and representation listings are to be
// deleted: emptied for each library-information file.
extern constinit Tables::Table<Types::Name_Id, 1, 10, 100> Processed_Projects;

// Forms the path of N in D (D may be empty) and deletes it, lists it (-n)
// or reports that it could not be deleted.
void Delete_Produced_File(std::string_view d, std::string_view n);

// Whether the file at PATH may be deleted without -f: it is writable by
// the caller, and, since the super-user passes every access check, some
// write permission bit is set on it.  A symbolic link always may.
bool Deletable_Without_Force(const char* path);

// The units of the program, once in unit order; the main procedure
// forwards to Clean_Main, which returns the process status.
void Initialize_Units();
void Initialize();
int Vornclean();
int Clean_Main();

}  // namespace Clean
