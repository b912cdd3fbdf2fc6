// The generated files and the list files of the binder.  The two generated
// files of a main are written as atomic files and renamed to their names
// together, once the body is complete and what the binder printed while
// writing it is out, so that a failed run leaves neither (nor a temporary).
#include "bind/bind_files.h"

#include <climits>
#include <string>

#include "core/atomic_file.h"
#include "core/file_services.h"
#include "core/namet.h"
#include "core/osint.h"
#include "core/osint_files.h"
#include "core/output.h"

namespace Bind_Files {

int32_t Current_Main_File_Index = 0;

namespace {

// The spec waits, complete, for the body; Writing is the one being written.
// Made on first use, never destroyed: no work in global constructors.
struct Generated_Files {
  Atomic_File::File Spec, Body;
  Atomic_File::File* Writing = nullptr;
  Types::File_Name_Id Writing_Name = Types::No_File;
};
Generated_Files* Generated = nullptr;
Types::File_Name_Id Generated_Name = Types::No_File;

Atomic_File::File* Listing = nullptr;

Generated_Files& The_Generated_Files() {
  if (Generated == nullptr) Generated = new Generated_Files;
  return *Generated;
}

// The host reports no limit on file-name lengths.
constexpr int32_t Maximum_File_Name_Length = INT_MAX;

std::string Default_Generated_Name(char kind) {
  int32_t index = Current_Main_File_Index > 0 ? Current_Main_File_Index : 1;
  std::string file(Osint::Without_Directory_Text(Osint::Command_Line_File(index)));
  size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.erase(dot);
  if (static_cast<int64_t>(file.size()) >= static_cast<int64_t>(Maximum_File_Name_Length) - 1)
    file.resize(static_cast<size_t>(Maximum_File_Name_Length - 2));
  return "b~" + file + ".ad" + kind;
}

void Discard_Temporaries() {
  Generated_Files& g = The_Generated_Files();
  g.Spec.Abandon();
  g.Body.Abandon();
  g.Writing = nullptr;
}

// A message of the binder's own: on standard error, whatever the current
// output was (it may be the very file that could not be written).
[[noreturn]] void Report_Disk_Full(std::string_view name) {
  Output::Select_Error_Output();
  Output::Put_String("error: disk full writing ");
  Output::Put_String(name);
  Output::Put_Line_End();
  Discard_Temporaries();
  Osint::Terminate_With_Code(Osint::E_Fatal);
}

}  // namespace

Types::File_Name_Id Create_Generated_File(std::string_view name, char kind) {
  std::string file;
  if (name.empty()) {
    file = Default_Generated_Name(kind);
  } else {
    file = std::string(name);
    if (kind == 's') file.back() = 's';
  }
  Generated_Name = Namet::Find_Name_For_Text(file);
  Generated_Files& g = The_Generated_Files();
  // A spec starts a new pair: one left from before is dropped.
  if (kind == 's' || g.Writing == &g.Body) Discard_Temporaries();
  Atomic_File::File& target = kind == 's' ? g.Spec : g.Body;
  target.Abandon();
  g.Writing = nullptr;
  if (!target.Open(file)) Osint::Fail_Tool("Cannot create: " + file);
  g.Writing = &target;
  g.Writing_Name = Generated_Name;
  return Generated_Name;
}

void Write_Generated_Line(std::string_view text) {
  Generated_Files& g = The_Generated_Files();
  if (g.Writing == nullptr || !g.Writing->Write(text) || !g.Writing->Write('\n'))
    Report_Disk_Full(Namet::Name_View(g.Writing_Name));
}

void Close_Generated_File() {
  Generated_Files& g = The_Generated_Files();
  Atomic_File::File* file = g.Writing;
  g.Writing = nullptr;
  if (file == nullptr) return;
  // The spec waits, written out, for its body.
  if (file == &g.Spec && g.Spec.Is_Open()) {
    if (!g.Spec.Flush()) Report_Disk_Full(g.Spec.Target());
    return;
  }
  // What was printed while the body was written goes out first: a full
  // standard output ends the run with neither file made.
  Output::Flush_Buffer();
  // Both are finished before either is renamed.
  for (bool rename : {false, true}) {
    for (Atomic_File::File* f : {&g.Spec, &g.Body}) {
      if (!f->Is_Open()) continue;
      std::string name = f->Target();
      if (!(rename ? f->Commit() : f->Finish())) {
        // The last lines written are written only now.
        if (f->Failure() == Atomic_File::File::Write_Failed) Report_Disk_Full(name);
        Discard_Temporaries();
        Osint::Fail_Tool("error while closing generated file " + name);
      }
    }
  }
}

void Delete_Generated_File() { Discard_Temporaries(); }

Types::File_Name_Id Last_Generated_File() { return Generated_Name; }

bool Try_Open_Listing_File(std::string_view file_name) {
  Close_Listing_File();
  if (Listing == nullptr) Listing = new Atomic_File::File;
  if (!Listing->Open_Through_Links(std::string(file_name))) return false;
  Output::Select_Output_Descriptor(Listing->Descriptor_Of());
  return true;
}

void Open_Listing_File(std::string_view file_name) {
  if (!Try_Open_Listing_File(file_name))
    Osint::Fail_Tool("cannot create list file: " + std::string(file_name));
}

void Close_Listing_File() {
  if (Listing == nullptr || !Listing->Is_Open()) return;
  Output::Select_Standard_Output();
  std::string name = Listing->Target();
  if (!Listing->Commit()) Osint::Fail_Tool("cannot create list file: " + name);
}

}  // namespace Bind_Files
