// After each main's compile loop: the dependency listing, the executable
// check, the bind and the link; after the last main, the report of the
// links and the run's status.
#include <unistd.h>

#include <cstring>

#include "core/file_name_kinds.h"
#include "core/file_services.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/output.h"
#include "core/program.h"
#include "core/targparm.h"
#include "make/make.h"
#include "toolkit/vidorud.h"

namespace Make {

// Run_Build takes the mains in turn: for each it settles the executable name, compiles, and lets
// Finish_Main either stop early or go on to Bind and Link. The steps share the variables below:
// Executable_Name and Main_ALI_File belong to the current main, while the link lists and
// Run_Failure_Count gather over the run. Bind has to precede Link, because it may set the leading
// arguments that Link passes on. End_Run reads the gathered state and picks the exit status.
int32_t Run_Failure_Count = 0;

namespace {

// Set by Bind when the binder switches hold "-shared", and placed by Link straight after the main
// library file. It stays set for later mains until the next Run_Build clears it.
std::vector<std::string> Linker_Leading_Arguments;
// Both lists hold library file names, not executables, so the final report reads like: Linking of
// "hello.ali" succeeded.
std::vector<Name_Id> Successful_Links;
std::vector<Name_Id> Failed_Links;
Name_Id Executable_Name = Types::No_Name;
Name_Id Main_ALI_File = Types::No_Name;

// Entries without a file name are skipped, since there is nothing to report them under.
void List_Failed_Compilations() {
  for (const Bad_Compilation_Entry& e : Bad_Compilation) {
    if (e.File == Types::No_Name) continue;
    Vidorud::Report_About_File(e.File, e.Found ? "compilation error" : "not found");
  }
}

// A "-o" among the linker switches decides the name; without one it is derived from the main
// source. The scan runs backwards, so the last "-o" wins.
void Settle_Executable_Name() {
  for (size_t i = Linker_Switches.size(); i > 0; --i) {
    if (Linker_Switches[i - 1] != "-o") continue;
    // One "-o" name cannot serve several mains, as each link would write the same file.
    if (Osint::Command_Line_File_Count() > 1)
      Osint::Fail_Tool("cannot specify a single executable for several mains");
    // Here i is one past the index of "-o", so it is the index of the name. With "-g -o prog" the
    // match is at index 1, i is 2 and element 2 is "prog"; a trailing "-o" gives i equal to the
    // size and trips the check.
    Types::Internal_Check(i < Linker_Switches.size(), "make: -o without a name");
    Executable_Name = Namet::Find_Name_For_Text(Linker_Switches[i]);
    Vidorud::Verbose_Report(Executable_Name, "final executable", Types::No_Name, "", "  -> ", 1);
    return;
  }
  // For "hello.adb" this gives "hello" plus whatever executable suffix the target has.
  Executable_Name = Osint::Add_Executable_Suffix(Osint::Without_Suffix(Main_Source), false);
}

// The linker input check: records the input when it is newer than what was
// recorded and than the executable, or missing when nothing is recorded.
void Check_Linker_Input(std::string text, const Osint::Time_Stamp_Text& exe_stamp,
                        Osint::Time_Stamp_Text& stamp, Name_Id& reason) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  if (text.empty()) return;
  Name_Id input = Types::No_Name;
  if (text[0] == '-') {
    // Of the switches, just "-l" names a file that can be dated; the rest are no inputs.
    if (text.compare(0, 2, "-l") != 0) return;
    // "-lextra" is looked up as "libextra.a" along the library search path.
    std::string candidate = "lib" + text.substr(2) + ".a";
    input = Osint::Library_Path_Of(Namet::Find_Name_For_Text(candidate));
    // An archive not found on the path is passed over, not taken as missing, so it forces no link
    // by itself.
    if (input == Types::No_Name) return;
  } else {
    input = Namet::Find_Name_For_Text(text);
  }
  Osint::Time_Stamp_Text s = Osint::File_Stamp_Of(input);
  // A stamp starting with a blank stands for a file that is not there. A missing input counts only
  // while no reason is recorded, whereas a newer one replaces an older reason, so the newest input
  // ends up being reported.
  if ((Types::Stamp_Before(stamp, s) && Types::Stamp_Before(exe_stamp, s)) ||
      (reason == Types::No_Name && s.Chars[0] == ' ')) {
    stamp = s;
    reason = input;
  }
}

// The file the link driver makes: with "--subdirs=" it runs in the object
// directory, so a relative executable name is taken from there.
Name_Id Linked_Executable() {
  std::string text = Namet::Name_Text(Executable_Name);
  if (!Has_Object_Subdirectory || Object_Dir_Path.empty() || text.empty() || text[0] == '/')
    return Executable_Name;
  // The two texts are joined with nothing between them, so Object_Dir_Path must end in a
  // separator.
  return Namet::Find_Name_For_Text(Object_Dir_Path + text);
}

// True when the executable must be rebuilt (after its verbose reason).
bool Executable_Obsolete_Check() {
  Osint::Time_Stamp_Text e = Osint::File_Stamp_Of(Linked_Executable());
  // The reason r and its stamp t start as the newest object and are replaced below once the linker
  // inputs are examined; the messages at the end rely on the pair belonging together.
  Name_Id r = Most_Recent_Obj_File;
  Osint::Time_Stamp_Text t = Most_Recent_Stamp;
  bool obsolete = Executable_Obsolete || Types::Stamp_After(Most_Recent_Stamp, e);
  if (!obsolete) {
    // Walking from the last pair to the first lets a mark climb a chain in one pass. With (hello,
    // greet) recorded before (greet, util) and util marked, greet is marked first and hello after
    // it.
    for (size_t i = Dependencies.size(); i > 0; --i)
      if (Is_Source_Marked(Dependencies[i - 1].Dependee))
        Mark_Obsoleted(Dependencies[i - 1].Depender);
    Executable_Obsolete = Is_Source_Marked(Main_Source);
    Dependencies.clear();
    obsolete = Executable_Obsolete;
  }
  if (!obsolete) {
    // Start again from nothing, so that a reason found from here on can only be a linker input.
    t = Osint::Empty_Time_Stamp;
    r = Types::No_Name;
    for (int32_t k = 1; k <= ALI::Linker_Options_Last_Used(); ++k)
      Check_Linker_Input(Namet::Name_Text(ALI::Linker_Options[k].Name), e, t, r);
    for (size_t i = 0; i < Linker_Switches.size(); ++i) {
      // The element after "-Xlinker", "-u" or "-L" is that switch's operand. In "-u no_such_file"
      // the second element must not be taken for a missing object.
      if (i > 0 && (Linker_Switches[i - 1] == "-Xlinker" || Linker_Switches[i - 1] == "-u" ||
                    Linker_Switches[i - 1] == "-L"))
        continue;
      Check_Linker_Input(Linker_Switches[i], e, t, r);
    }
    obsolete = r != Types::No_Name;
  }
  if (!obsolete) return false;
  // The order of the tests matters: a missing executable is reported first, then a missing input,
  // then a newer one.
  if (e.Chars[0] == ' ') {
    // With No_Main_Program the reason line is left out, but the result is still true and the link
    // goes ahead.
    if (!No_Main_Program)
      Vidorud::Verbose_Report(Executable_Name, "missing.", Types::No_Name, "", "  ", 1);
  } else if (t.Chars[0] == ' ') {
    Vidorud::Verbose_Report(r, "missing.", Types::No_Name, "", "  ", 1);
  } else if (Types::Stamp_After(t, e)) {
    Vidorud::Verbose_Report(r, "(" + std::string(t.View()) + ") newer than", Executable_Name,
                            "(" + std::string(e.View()) + ")", "  -> ", 1);
  } else {
    // Reached when the main was marked obsolete although nothing is newer than its executable, for
    // example when an earlier main of the same run compiled a shared body.
    Vidorud::Verbose_Report(Executable_Name, "needs to be rebuilt", Types::No_Name, "", "  ", 1);
  }
  return true;
}

// Writes one make rule for each library file read, the object name followed by its sources. The
// listing goes to standard output, and error output is selected again afterwards unless
// Echo_To_Stdout is set.
void Write_Dependency_Listing() {
  Output::Select_Standard_Output();
  for (ALI::ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    Name_Id f = ALI::ALIs[a].Lib_Info_File;
    if (In_Place_Libraries) {
      Name_Id full = Osint::Library_Path_Of(f);
      if (full != Types::No_Name) f = full;
    }
    std::string o = Namet::Name_Text(Osint::Object_File_Of(f));
    Output::Put_String(o);
    Output::Put_String(" :");
    // The 2 accounts for the " :" just written.
    int32_t column = static_cast<int32_t>(o.size()) + 2;
    for (ALI::Sdep_Index d = ALI::ALIs[a].First_Sdep_Index; d <= ALI::ALIs[a].Last_Sdep_Index;
         ++d) {
      Name_Id sfile = ALI::Sdep[d].Sfile;
      // Internal units are left out unless read-only libraries are to be recompiled as well.
      if (!Recompile_Readonly_Libraries && File_Name_Kinds::Names_Internal_File(sfile, true))
        continue;
      Name_Id s = sfile;
      if (!Opt::Terse_Output) {
        Name_Id full = Osint::Source_Path_Of(sfile);
        if (full != Types::No_Name) s = full;
      }
      std::string text = Namet::Name_Text(s);
      // A name that would bring the count to 77 goes on a continuation line: at column 60 a name
      // of 17 characters is moved, one of 16 stays.
      if (column + static_cast<int32_t>(text.size()) >= 77) {
        Output::Put_String(" \\");
        Output::Put_Line_End();
        column = static_cast<int32_t>(text.size());
      }
      Output::Put_Char(' ');
      Output::Put_String(text);
      column += static_cast<int32_t>(text.size()) + 1;
    }
    Output::Put_Line_End();
  }
  if (!Echo_To_Stdout) Output::Select_Error_Output();
}

// With "--subdirs=", the binder and the link driver run in the object
// directory; the build tool's own directory stays, so that the next main is
// looked up where it was named.
Process_Services::Spawn_Options Companion_Options() {
  Process_Services::Spawn_Options options;
  if (Has_Object_Subdirectory) options.Working_Directory = Object_Dir_Path;
  return options;
}

// A relative main library file is given absolute to a companion that runs
// in another directory.
std::string Argument_Text(Name_Id n) {
  std::string text = Namet::Name_Text(n);
  if (Has_Object_Subdirectory && !text.empty() && text[0] != '/')
    text = OS_Services::Normalize_Pathname(text);
  return text;
}

void Bind() {
  // A copy, so that the "-P" added below does not pile up in Binder_Switches from one main to the
  // next.
  std::vector<std::string> b = Binder_Switches;
  for (const std::string& s : b)
    if (s == "-shared") Linker_Leading_Arguments = {"-shared-libzql"};
  if (Opt::Quillmap_Mode) b.push_back("-P");
  std::vector<std::string> args;
  std::string ali = Argument_Text(Main_ALI_File);
  // When the switches are exactly "-aO./" and "-I-" and the library file has no directory part,
  // they are dropped and the command is just "-x hello.ali". One further switch, or a path, keeps
  // them all.
  if (!(b.size() == 2 && b[0] == "-aO./" && b[1] == "-I-" && ali.find('/') == std::string::npos))
    args = b;
  args.push_back("-x");
  args.push_back(ali);
  Show_Command(Binder_Program, args);
  // Tested after the command is shown, so the user sees which command could not be run.
  if (Binder_Full_Path().empty()) Build_Failed("error, unable to locate " + Binder_Program);
  // Buffered text must be written before the child starts, or the child's messages would come out
  // ahead of the command line.
  Output::Flush_Buffer();
  if (Process_Services::Spawn_And_Wait(Binder_Full_Path(), args, Companion_Options()) != 0)
    Build_Failed("*** bind failed.");
}

void Link() {
  // The switches appended below are for this link only; cutting the list back to this size at the
  // end keeps a second main from getting "-R" or "-M" twice.
  size_t remembered = Linker_Switches.size();
  if (!Use_Run_Path) Linker_Switches.push_back("-R");
  if (Opt::Quillmap_Mode) Linker_Switches.push_back("-P");
  if (Has_Map_File_Name)
    Linker_Switches.push_back(Map_File_Name.empty() ? "-M" : "-M" + Map_File_Name);
  std::vector<std::string> k;
  bool extension = Targparm::Executable_Extension != Types::No_Name &&
                   Namet::Name_Length_Of(Targparm::Executable_Extension) > 0;
  // With an executable extension on the target, each "-o" is dropped with its operand and a single
  // one naming Executable_Name is added after the loop.
  for (size_t i = 0; i < Linker_Switches.size(); ++i) {
    if (extension && Linker_Switches[i] == "-o") {
      ++i;
      continue;
    }
    k.push_back(Linker_Switches[i]);
  }
  if (extension) {
    k.push_back("-o");
    k.push_back(Namet::Name_Text(Executable_Name));
  }
  std::vector<std::string> args;
  args.push_back(Argument_Text(Main_ALI_File));
  args.insert(args.end(), Linker_Leading_Arguments.begin(), Linker_Leading_Arguments.end());
  args.insert(args.end(), k.begin(), k.end());
  Show_Command(Linker_Program, args);
  if (Linker_Full_Path().empty()) Build_Failed("error, unable to locate " + Linker_Program);
  Output::Flush_Buffer();
  bool ok = Process_Services::Spawn_And_Wait(Linker_Full_Path(), args, Companion_Options()) == 0;
  if (ok) {
    Successful_Links.push_back(Main_ALI_File);
  } else {
    // A failed link is survived only with several mains and Continue_After_Errors; it is then
    // recorded, and End_Run makes the run fail.
    if (Osint::Command_Line_File_Count() == 1 || !Continue_After_Errors)
      Build_Failed("*** link failed.");
    Output::Select_Error_Output();
    Output::Put_String_Line("*** link failed");
    if (Echo_To_Stdout) Output::Select_Standard_Output();
    Failed_Links.push_back(Main_ALI_File);
  }
  Linker_Switches.resize(remembered);
}

// Early_End lets a run with a single main finish at once with success. Bound_And_Linked is also
// returned when failed compilations kept the main from being bound, so that End_Run is reached and
// reports them.
enum Main_Ending { Early_End, Bound_And_Linked };

// The steps after one main's compile loop.
Main_Ending Finish_Main() {
  if (Compile_Step_Wanted) {
    Run_Failure_Count += static_cast<int32_t>(Bad_Compilation.size());
    // The count is not reset between mains, so after one failure under Continue_After_Errors the
    // later mains are still compiled but neither bound nor linked.
    if (Run_Failure_Count != 0) {
      if (Continue_After_Errors) return Bound_And_Linked;
      if (!Vidorud::Silent_Failure_Exit) List_Failed_Compilations();
      Build_Failed_Without_Message();
    }
    if (List_Makefile_Dependencies) {
      // The listing is drawn from the library files, so it is refused as soon as one source needs
      // compiling.
      if (First_Compiled_File != Types::No_Name) {
        Vidorud::Report_About_File(First_Compiled_File,
                                   "must be recompiled. Can't generate dependence list.");
      } else {
        Write_Dependency_Listing();
      }
    } else if (First_Compiled_File != Types::No_Name) {
      if (Dry_Run) {
        Namet::Put_Name(First_Compiled_File);
        Output::Put_Line_End();
      }
    } else if (!Bind_Step_Wanted && !Opt::Terse_Output && Osint::Command_Line_File_Count() == 1) {
      Vidorud::Report_About_File(Types::No_Name, "objects up to date.");
      return Early_End;
    }
    if (!Full_Project_Build && !No_Main_Program &&
        (Dry_Run || List_Makefile_Dependencies || !Bind_Step_Wanted || !Main_Is_Program))
      return Early_End;
    if (Compile_Given_Only) return Early_End;
    // The check is made only when nothing needed compiling; otherwise the bind and the link follow
    // without it.
    if (!Opt::Quillmap_Mode && Link_Step_Wanted && First_Compiled_File == Types::No_Name) {
      if (!Executable_Obsolete_Check()) {
        if (!Opt::Terse_Output) Vidorud::Report_About_File(Executable_Name, "up to date.");
        return Early_End;
      }
    }
  }
  Name_Id lib = Osint::Library_File_Of(Osint::Without_Directory(Main_Source), Main_Index);
  Main_ALI_File = Osint::Library_Path_Of(lib);
  if (Main_ALI_File == Types::No_Name) {
    if (!In_Place_Libraries) Build_Failed("could not find the main ALI file");
    Name_Id source = Osint::Source_Path_Of(Main_Source);
    if (source != Types::No_Name) {
      // With In_Place_Libraries, a library file the search path does not give is looked for beside
      // the main source before giving up.
      Name_Id beside = Namet::Find_Name_For_Text(Namet::Name_Text(Osint::Directory_Of(source)) +
                                                 Namet::Name_Text(lib));
      if (File_Services::Exists(Namet::Name_Text(beside))) Main_ALI_File = beside;
    }
    if (Main_ALI_File == Types::No_Name) Build_Failed("could not find the main ALI file");
  }
  if (Bind_Step_Wanted) Bind();
  if (Link_Step_Wanted) Link();
  return Bound_And_Linked;
}

[[noreturn]] void End_Run() {
  if (!Failed_Links.empty()) {
    // Successes are listed only when some other link failed; they go to the current output, the
    // failures to error output.
    for (Name_Id n : Successful_Links)
      Output::Put_String_Line("Linking of \"" + Namet::Name_Text(n) + "\" succeeded.");
    Output::Select_Error_Output();
    for (Name_Id n : Failed_Links)
      Output::Put_String_Line("Linking of \"" + Namet::Name_Text(n) + "\" failed.");
    if (Echo_To_Stdout) Output::Select_Standard_Output();
    if (Run_Failure_Count != 0 && !Vidorud::Silent_Failure_Exit) List_Failed_Compilations();
    Build_Failed_Without_Message();
  }
  if (Run_Failure_Count != 0) {
    if (!Vidorud::Silent_Failure_Exit) List_Failed_Compilations();
    Build_Failed_Without_Message();
  }
  Vidorud::Finish_With_Message(Osint::E_Success, "");
}

}  // namespace

void Run_Build() {
  Start_Run();
  Linker_Leading_Arguments.clear();
  Failed_Links.clear();
  Successful_Links.clear();
  Settle_First_Main();
  const int32_t mains = Osint::Command_Line_File_Count();
  for (int32_t m = 1; m <= mains; ++m) {
    // Cleared for each main, or one obsolete executable would force the link of all later ones.
    Executable_Obsolete = false;
    Settle_Executable_Name();
    if (Compile_Step_Wanted) Compile_Sources();
    Main_Ending ending = Finish_Main();
    // With several mains an early end only moves on to the next one.
    if (ending == Early_End && mains == 1) Vidorud::Finish_With_Message(Osint::E_Success, "");
    if (m < mains) Settle_Next_Main();
  }
  End_Run();
}

int Vornmake() {
  try {
    Run_Build();
  } catch (const Types::Ada_Exception& e) {
    // Text already buffered goes out first, so it stands before the exception report.
    Output::Flush_Buffer();
    Program::Report_Unhandled(e.Name, e.Message.c_str());
    Build_Failed("INTERNAL ERROR. Please report.");
  }
}

}  // namespace Make
