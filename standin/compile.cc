/*
 * Compiles one unit of an Ada source: it recognises the text, records the unit with its with
 * clauses and source dependencies in a library-file record, and writes C text for its procedures.
 * Compile makes a Compilation for a single run, and Run works in a fixed order: search path, main
 * source, own spec, subunits, with lines, dependency list, output paths, C text. Later stages rely
 * on maps that earlier ones filled; call resolution, for one, looks names up among the units read
 * while the with lines were made. Unit pointers passed between the methods point into the table of
 * loaded sources, which must outlive them. Errors gather in the result, and success needs that
 * list to be empty.
 */
#include "standin/compile.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "core/file_services.h"
#include "standin/ada_subset.h"
#include "standin/host.h"

namespace Standin_Compile {

using Ada_Subset::Unit;
using Ada_Subset::Unit_Kind;
using Standin_Host::Simple_Name;

// Each dot becomes two underscores and other characters pass unchanged, so "a.b" gives "a__b".
// Case is not folded here; a caller must pass the spelling it wants in the symbol.
std::string Link_Name(const std::string& unit_name) {
  std::string out;
  for (char c : unit_name) {
    if (c == '.')
      out += "__";
    else
      out += c;
  }
  return out;
}

// For "a.b" this gives "a__b___elabs" for the spec and "a__b___elabb" for the body.
std::string Elaboration_Symbol(const std::string& unit_name, bool is_body) {
  return Link_Name(unit_name) + (is_body ? "___elabb" : "___elabs");
}

// Bytes outside printable ASCII, quotes and backslashes become octal escapes; a question mark does
// too, so that no trigraph can form in the C text.
std::string C_String_Literal(const std::string& text) {
  std::string out = "\"";
  // Taken as unsigned so that a byte above 0x7F is not negative, which would pass the "below 0x20"
  // test for the wrong reason and print more than three octal digits.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\' || c == '?' || c < 0x20 || c > 0x7E) {
      char buf[8];
      // Three digits are written even for small values, because a C octal escape takes at most
      // three: byte 1 followed by the character "7" becomes \0017, which still reads as two
      // characters.
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

namespace {

// Instantiations and renamings count as specs, so they get the "%s" suffix and no body elaboration
// symbol. Run takes whatever is not listed here as a body, so a new Unit_Kind needs a decision at
// this point.
bool Is_Spec_Kind(Unit_Kind k) {
  return k == Unit_Kind::Package_Spec || k == Unit_Kind::Subprogram_Spec ||
         k == Unit_Kind::Package_Instantiation || k == Unit_Kind::Subprogram_Instantiation ||
         k == Unit_Kind::Package_Renaming || k == Unit_Kind::Subprogram_Renaming;
}

bool Is_Package_Kind(Unit_Kind k) {
  return k == Unit_Kind::Package_Spec || k == Unit_Kind::Package_Body ||
         k == Unit_Kind::Package_Instantiation || k == Unit_Kind::Package_Renaming;
}

// The roots of the predefined library, whose absence is told as such.
bool Is_Predefined_Root(const std::string& unit) {
  // The bare root names match, not their children: a missing "ada.x" gets the ordinary "file not
  // found" message.
  return unit == "ada" || unit == "system" || unit == "interfaces";
}

// The parents of a unit name, nearest last: "a.b.c" gives "a", "a.b".
std::vector<std::string> Parents_Of(const std::string& unit) {
  std::vector<std::string> parents;
  for (size_t dot = unit.find('.'); dot != std::string::npos; dot = unit.find('.', dot + 1))
    parents.push_back(unit.substr(0, dot));
  return parents;
}

// Cuts at the last dot, so "a.b.adb" gives "a.b"; a name without a dot comes back whole.
std::string Stem_Of_File(const std::string& file) {
  std::string name = Simple_Name(file);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// One source that was read and recognised in full. Pointers to its Units are kept in Specs and
// elsewhere, so the vector must not change once the file is in Loaded.
struct Source_File {
  std::string Path;
  std::string Text;
  uint32_t Checksum = 0;
  int64_t Modification_Time = 0;  // when it was read
  std::vector<Unit> Units;        // header level
};

// Where the naming rules put a unit, and what the search path found.
struct Unit_Files {
  std::string Spec_Name, Body_Name;  // file names
  std::string Spec_Path, Body_Path;  // "" when not on the search path
};

// A with clause to record, with the source whose context holds it.
struct Pending_With {
  // Held by value, since parents and the needs of generics are recorded through clauses made up on
  // the spot that exist nowhere else.
  Ada_Subset::With_Clause Clause;
  std::string File;
};

// Serves one run. It keeps references to the options and the result, so both must outlive it, and
// its caches assume that the search path and naming rules stay the same once Set_Search_Path has
// succeeded.
class Compilation {
 public:
  Compilation(const Options& o, Result& r) : Opt(o), Res(r) {}

  bool Run();

 private:
  const Options& Opt;
  Result& Res;
  // The key is the simple name, so two paths ending in the same file name share one entry. Map
  // nodes do not move on insertion, which keeps pointers to loaded units valid while more files
  // are read.
  std::map<std::string, Source_File> Loaded;  // simple file name -> contents
  struct Dependency {
    std::string Path;
    std::string Unit_Ref;
  };
  // Being an ordered map, it also puts the dependency lines of the library file in file name
  // order.
  std::map<std::string, Dependency> Deps;         // simple file name -> dependency
  std::string Main_File;                          // simple name of the compiled source
  // Points into Loaded and is null until Run has loaded the main source. Make_With uses it to find
  // units that share that file.
  const std::vector<Unit>* Main_Units = nullptr;  // all units of the compiled source
  // Failed searches are cached too, as empty paths, so a unit is looked up once.
  std::map<std::string, Unit_Files> Files;        // unit name -> its files
  // Needed because one missing unit or unreadable file can be reached by several routes, and a
  // load that failed is tried again on the next request.
  std::set<std::string> Reported;                 // error lines already given

  void Error(const std::string& file, int line, int col, const std::string& text) {
    std::string message =
        file + ":" + std::to_string(line) + ":" + std::to_string(col) + ": error: " + text;
    if (Reported.insert(message).second) Res.Errors.push_back(message);
  }

  bool Set_Search_Path();
  std::string Find_File(const std::string& simple);
  const Unit_Files& Files_Of(const std::string& unit);
  std::string Missing_Message(const std::string& unit);
  const Source_File* Load(const std::string& path, bool code_mode, bool check_marker = false);
  // The unit of a loaded file that holds the given unit ('s' or 'b'):
  // the one its explicit pragma's index names, else the first.
  const Unit* Unit_Of(const Source_File& file, const std::string& unit, char kind);
  // The first entry for a file stays: a later call with another unit reference does not replace
  // it.
  void Add_Dependency(const std::string& path, const std::string& unit_ref) {
    std::string simple = Simple_Name(path);
    if (!Deps.count(simple)) Deps[simple] = {path, unit_ref};
  }
  // Reads the spec (or the body when there is no spec) of a unit that the
  // compilation depends on, and everything that spec needs in turn; a unit
  // it needs that cannot be found is an error at that spec's with clause.
  // Returns the unit's header record, or nullptr when it is not read.
  const Unit* Read_Dependency(const std::string& unit);
  // What a unit read as a dependency needs: its parents and the units of
  // its (not limited) with clauses.
  void Read_Needs_Of(const Unit& u, const std::string& unit_name, const std::string& file);
  // Holds a body's header when the unit has no spec, and also units reached indirectly, so an
  // entry here does not mean that the compiled unit withs that name.
  std::map<std::string, const Unit*> Specs;  // unit name -> spec header (read units)

  Ali_Writer::With_Line Make_With(const Ada_Subset::With_Clause& w, const std::string& file,
                                  bool& ok, std::vector<Pending_With>& needs);
  // What every instance of a generic unit needs, recorded by the units that
  // with it: its parents and the withs of its spec and body.
  void Generic_Needs(const std::string& unit, const Unit& header, const std::string& header_file,
                     std::vector<Pending_With>& needs);
  std::string Translate(const Unit& main_unit, const Unit* spec_unit,
                        const std::vector<Unit>& subunits, const std::string& file, bool& ok);
  std::string Resolve_Call(const Unit& u, const Unit* spec, const Ada_Subset::Statement& s);
};

// Must succeed before the first call of Files_Of, which keeps whatever the lookup gives under the
// search path and naming rules of that moment. The first step that returns a message stops the
// run.
bool Compilation::Set_Search_Path() {
  if (Opt.Run_Time_Given) {
    std::string message = Standin_Host::Select_Run_Time(Opt.Run_Time);
    if (!message.empty()) {
      Res.Errors.push_back("zql: " + message);
      return false;
    }
  }
  Standin_Host::Set_Source_Search_Path(Opt.Source, Opt.Include_Dirs, Opt.No_Primary_Dir,
                                       Opt.No_Standard_Dirs, Opt.Mapping_File);
  if (!Opt.Ignore_Config_File) {
    std::string message = Standin_Host::Read_Naming_Pragmas();
    if (!message.empty()) {
      Res.Errors.push_back(message);
      return false;
    }
  }
  return true;
}

std::string Compilation::Find_File(const std::string& simple) {
  return Standin_Host::Find_Source(simple);
}

// Returns a reference into the map, which stays valid when other units are added. If both parts
// have the same file name, the two paths are equal, and Generic_Needs relies on that to avoid
// taking one file as a separate body.
const Unit_Files& Compilation::Files_Of(const std::string& unit) {
  auto it = Files.find(unit);
  if (it != Files.end()) return it->second;
  Unit_Files f;
  f.Spec_Name = Standin_Host::Unit_File_Name(unit, 's');
  f.Body_Name = Standin_Host::Unit_File_Name(unit, 'b');
  f.Spec_Path = Find_File(f.Spec_Name);
  f.Body_Path = f.Body_Name == f.Spec_Name ? f.Spec_Path : Find_File(f.Body_Name);
  return Files[unit] = std::move(f);
}

// Names the spec file even though callers use this when the body is missing as well.
std::string Compilation::Missing_Message(const std::string& unit) {
  if (Is_Predefined_Root(unit)) return "\"" + unit + "\" is not a predefined library unit";
  return "file \"" + Files_Of(unit).Spec_Name + "\" not found";
}

namespace {

// The first line whose end stands beyond the last column that the checksum
// scanner accepts (32,766; a tab moves to the next column 8k + 1, every
// other byte counts one), or 0.  Lines are numbered by line feeds, as the
// messages number them; the scanner's other line ends end a line too.
int Too_Long_Line(const std::string& text) {
  // The column is the one where the next byte would stand, starting at 1. A line of 32,765 plain
  // bytes ends at column 32,766 and passes; one byte more gives 32,767 and the line is reported.
  constexpr int64_t Last_Column = 32'766;
  int line = 1;
  int64_t column = 1;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      if (c == '\n') ++line;
      column = 1;
      continue;
    }
    // Integer division finds the tab group: from column 1 or column 8 a tab leads to 9, and from
    // column 9 it leads to 17.
    column = c == '\t' ? 8 * ((column - 1) / 8) + 9 : column + 1;
    if (column > Last_Column) return line;
  }
  return 0;
}

}  // namespace

// Goes from the cache to reading, the marker test, the line length, recognition and the checksum,
// and stops at the first failure with one error. Nothing is stored unless every step succeeds. A
// file already in the cache is returned as first read, whatever code_mode and check_marker the
// later call passes.
const Source_File* Compilation::Load(const std::string& path, bool code_mode, bool check_marker) {
  std::string simple = Simple_Name(path);
  auto it = Loaded.find(simple);
  if (it != Loaded.end()) return &it->second;
  Source_File f;
  f.Path = path;
  if (!Standin_Host::Read_File(path, f.Text, &f.Modification_Time)) {
    Error(simple, 1, 1, "cannot read file");
    return nullptr;
  }
  if (check_marker) {
    if (int marker = Ada_Subset::Find_Error_Marker(f.Text)) {
      Error(simple, marker, 1, "stand-in error marker");
      return nullptr;
    }
  }
  if (int line = Too_Long_Line(f.Text)) {
    // The column is the first one past the accepted range, not a position measured in the line.
    Error(simple, line, 32'767, "this line is too long");
    return nullptr;
  }
  Ada_Subset::Error err;
  if (!Ada_Subset::Recognise_Source(f.Text, code_mode, f.Units, err)) {
    Error(simple, err.Line, err.Column, err.Text);
    return nullptr;
  }
  f.Checksum = Standin_Host::Text_Checksum(f.Text);
  // The text and units are moved into the map and the address is taken there, so the pointer does
  // not refer to the local variable.
  return &(Loaded[simple] = std::move(f));
}

// Explicit indexes count from 1, so index 2 picks Units[1]. An index past the end gives null
// instead of falling back to the first unit.
const Unit* Compilation::Unit_Of(const Source_File& file, const std::string& unit, char kind) {
  if (file.Units.empty()) return nullptr;
  int index = Standin_Host::Explicit_Unit_Index(unit, kind);
  if (index > 0)
    return static_cast<size_t>(index) <= file.Units.size() ? &file.Units[index - 1] : nullptr;
  return &file.Units.front();
}

// Null covers several cases: no file found, the compiled source itself, a failed load, or no such
// unit in the file. A failed load has already been reported, so callers look at Files_Of to tell a
// missing unit from the rest.
const Unit* Compilation::Read_Dependency(const std::string& unit) {
  auto known = Specs.find(unit);
  if (known != Specs.end()) return known->second;
  const Unit_Files& f = Files_Of(unit);
  bool has_spec = !f.Spec_Path.empty();
  std::string path = has_spec ? f.Spec_Path : f.Body_Path;
  if (path.empty()) return nullptr;
  // The compiled source is recorded by Run with its own unit reference, so it must not be entered
  // here as a dependency.
  if (Simple_Name(path) == Main_File) return nullptr;  // the unit itself
  const Source_File* sf = Load(path, false);
  if (!sf) return nullptr;
  const Unit* u = Unit_Of(*sf, unit, has_spec ? 's' : 'b');
  if (!u) return nullptr;
  Add_Dependency(path, unit + (has_spec ? "%s" : "%b"));
  // Entered before the needs are followed. If a and b need each other, reading b finds a already
  // known and the recursion ends.
  Specs[unit] = u;
  Read_Needs_Of(*u, unit, Simple_Name(path));
  return u;
}

void Compilation::Read_Needs_Of(const Unit& u, const std::string& unit_name,
                                const std::string& file) {
  auto need = [&](const std::string& needed, int line, int column) {
    // Null alone is no error: the unit may be the one being compiled, or its load may have been
    // reported. The missing-file message is given just when neither part has a path.
    if (Read_Dependency(needed)) return;
    const Unit_Files& f = Files_Of(needed);
    if (f.Spec_Path.empty() && f.Body_Path.empty())
      Error(file, line, column, Missing_Message(needed));
  };
  for (const std::string& parent : Parents_Of(unit_name)) need(parent, u.Line, u.Column);
  for (const Ada_Subset::With_Clause& w : u.Withs)
    if (!w.Is_Limited) need(w.Unit, w.Line, w.Column);
}

// Appends to the list instead of making lines itself. The loop in Run passes the new entries
// through Make_With in turn, so a generic that withs another generic is unfolded step by step.
void Compilation::Generic_Needs(const std::string& unit, const Unit& header,
                                const std::string& header_file, std::vector<Pending_With>& needs) {
  auto add = [&](const std::string& needed, int line, int column, const std::string& file) {
    Ada_Subset::With_Clause w;
    w.Unit = needed;
    w.Line = line;
    w.Column = column;
    needs.push_back({w, file});
  };
  for (const std::string& parent : Parents_Of(unit))
    add(parent, header.Line, header.Column, header_file);
  for (const Ada_Subset::With_Clause& w : header.Withs)
    if (!w.Is_Limited) add(w.Unit, w.Line, w.Column, header_file);
  // The body, when the generic has one apart from its spec.
  const Unit_Files& f = Files_Of(unit);
  // Stops when the header already was the body (no spec), when there is no body, when both parts
  // share one file, or when the body is the source being compiled.
  if (f.Spec_Path.empty() || f.Body_Path.empty() || f.Body_Path == f.Spec_Path ||
      Simple_Name(f.Body_Path) == Main_File)
    return;
  const Source_File* body_file = Load(f.Body_Path, false);
  if (!body_file) return;
  const Unit* body = Unit_Of(*body_file, unit, 'b');
  if (!body) return;
  std::string simple = Simple_Name(f.Body_Path);
  // The generic's body becomes a source dependency of the unit that withs it, so a change to that
  // body shows in this unit's library file.
  Add_Dependency(f.Body_Path, unit + "%b");
  Read_Needs_Of(*body, unit, simple);
  for (const Ada_Subset::With_Clause& w : body->Withs)
    if (!w.Is_Limited) add(w.Unit, w.Line, w.Column, simple);
}

// Gives one of three forms: a unit of the same source file, a generic with its name but no files,
// or an ordinary unit with source and library file. Unit_Name stays empty when the unit is
// missing, and Run then drops the line.
Ali_Writer::With_Line Compilation::Make_With(const Ada_Subset::With_Clause& w,
                                             const std::string& file, bool& ok,
                                             std::vector<Pending_With>& needs) {
  Ali_Writer::With_Line line;
  line.Key = w.Is_Limited ? 'Y' : 'W';
  line.Elaborate = w.Elaborate;
  line.Elaborate_All = w.Elaborate_All;
  if (Main_Units && Main_Units->size() > 1) {
    // Another unit of the same file: its library file carries its index.
    for (size_t i = 0; i < Main_Units->size(); ++i) {
      const Unit& other = (*Main_Units)[i];
      if (other.Name != w.Unit || !other.Separate_Parent.empty()) continue;
      line.Unit_Name = w.Unit + (Is_Spec_Kind(other.Kind) ? "%s" : "%b");
      if (!other.Is_Generic) {
        line.Source_File = Main_File;
        // The third unit of "pkg.ada" gets "pkg~3.ali". Run builds its output names the same way
        // from the unit index, and the two must agree.
        line.Library_File = Stem_Of_File(Main_File) + "~" + std::to_string(i + 1) + ".ali";
      }
      // Makes the unit known to Resolve_Call, since this path returns without going through
      // Read_Dependency.
      Specs[w.Unit] = &other;
      return line;
    }
  }
  // The pointer may be null although a file exists, so the tests below go by the paths, and the
  // generic test checks the pointer first.
  const Unit* u = Read_Dependency(w.Unit);
  const Unit_Files& f = Files_Of(w.Unit);
  bool has_spec = !f.Spec_Path.empty();
  bool has_body = !f.Body_Path.empty();
  if (!has_spec && !has_body) {
    Error(file, w.Line, w.Column, Missing_Message(w.Unit));
    ok = false;
    return line;
  }
  line.Unit_Name = w.Unit + (has_spec ? "%s" : "%b");
  if (u && u->Is_Generic) {
    // Recorded without files; what its instances need is recorded instead.
    if (!w.Is_Limited)
      Generic_Needs(w.Unit, *u, Simple_Name(has_spec ? f.Spec_Path : f.Body_Path), needs);
    return line;
  }
  // The unit name prefers the spec while the files prefer the body. With files a.ads and a.adb,
  // the line says "a%s" but names a.adb and the library file that belongs to it.
  std::string source = has_body ? f.Body_Name : f.Spec_Name;
  line.Source_File = source;
  line.Library_File = Standin_Host::Library_File_Name(
      source, Standin_Host::Explicit_Unit_Index(w.Unit, has_body ? 'b' : 's'));
  return line;
}

void Add_Attribute(std::vector<std::string>& attrs, const char* a) { attrs.push_back(a); }

std::vector<std::string> Unit_Attributes(const Unit& u, bool is_spec_line, bool has_elab_code) {
  std::vector<std::string> a;
  if (is_spec_line && u.Elaborate_Body) Add_Attribute(a, "EB");
  if (u.Is_Generic) Add_Attribute(a, "GE");
  if (!has_elab_code) Add_Attribute(a, "NE");
  Add_Attribute(a, Is_Package_Kind(u.Kind) ? "PK" : "SU");
  if (u.Preelaborate) Add_Attribute(a, "PR");
  if (u.Pure) Add_Attribute(a, "PU");
  return a;
}

// Fills Res step by step and returns false at the first stage that cannot go on. Library data may
// be partly filled by then, so it has meaning only after success.
bool Compilation::Run() {
  Main_File = Simple_Name(Opt.Source);
  if (!Set_Search_Path()) return false;
  // Semantics-only runs still count as code mode: their source is recognised as for code, and it
  // is Make_Object that later keeps C text from being made.
  bool code_mode = !Opt.Empty_Objects && !Opt.Syntax_Only;
  if (!File_Services::Is_Regular_File(Opt.Source)) {
    Res.Errors.push_back(Main_File + ": error: cannot read file");
    return false;
  }
  const Source_File* main_file = nullptr;
  {
    // A file that cannot be read is told in the short form.
    size_t errors = Res.Errors.size();
    main_file = Load(Opt.Source, code_mode, true);
    if (!main_file && Res.Errors.size() > errors &&
        Res.Errors.back() == Main_File + ":1:1: error: cannot read file")
      Res.Errors.back() = Main_File + ": error: cannot read file";
  }
  if (!main_file) return false;
  Main_Units = &main_file->Units;
  if (main_file->Units.empty()) {
    Error(Main_File, 1, 1, "compilation unit expected");
    return false;
  }
  size_t index = 0;
  // The option counts from 1, and zero means that none was given. Without an index the file may
  // hold just one unit, and the error is placed at the second.
  if (Opt.Unit_Index > 0) {
    if (static_cast<size_t>(Opt.Unit_Index) > main_file->Units.size()) {
      Error(Main_File, 1, 1, "unit index " + std::to_string(Opt.Unit_Index) + " not found in file");
      return false;
    }
    index = static_cast<size_t>(Opt.Unit_Index) - 1;
  } else if (main_file->Units.size() > 1) {
    const Unit& second = main_file->Units[1];
    Error(Main_File, second.Line, second.Column,
          "end of file expected, file can have only one compilation unit");
    return false;
  }
  const Unit& unit = main_file->Units[index];
  if (!unit.Separate_Parent.empty()) {
    Error(Main_File, unit.Line, unit.Column, "subunits are compiled with their parent body");
    return false;
  }
  // Syntax checking ends here with the library, paths and C text untouched.
  if (Opt.Syntax_Only) return true;

  bool is_body = !Is_Spec_Kind(unit.Kind);
  // The unit's own spec, when this is a body.
  const Unit* spec = nullptr;
  std::string spec_file;
  if (is_body) {
    const Unit_Files& own = Files_Of(unit.Name);
    const std::string& spec_path = own.Spec_Path;
    if (!spec_path.empty() && Simple_Name(spec_path) != Main_File) {
      // Done before any with clause is followed, so the copy that stays in the cache is the one
      // recognised with this run's code_mode.
      const Source_File* sf = Load(spec_path, code_mode);
      if (!sf) return false;
      if (const Unit* s = Unit_Of(*sf, unit.Name, 's')) {
        spec = s;
        spec_file = Simple_Name(spec_path);
        Add_Dependency(spec_path, unit.Name + "%s");
        // A child unit or dependency that needs this unit then gets its spec from the map and does
        // not read it again.
        Specs[unit.Name] = spec;
      }
    } else if (unit.Kind == Unit_Kind::Package_Body) {
      Error(Main_File, unit.Line, unit.Column, "file \"" + own.Spec_Name + "\" not found");
      return false;
    }
  }
  Add_Dependency(Opt.Source, unit.Name + (is_body ? "%b" : "%s"));

  // Subunits of the body (stubs at its outermost level), with theirs in turn.
  std::vector<Unit> subunits;
  std::vector<std::string> subunit_files;
  std::vector<std::pair<std::string, const Unit*>> pending{{unit.Name, &unit}};
  bool ok = true;
  while (!pending.empty()) {
    // Copies the pair before pop_back destroys the element it came from.
    auto [parent_name, parent] = pending.back();
    pending.pop_back();
    for (const Ada_Subset::Subprogram& s : parent->Subprograms) {
      if (!s.Is_Separate) continue;
      std::string sub_name = parent_name + "." + s.Name;
      std::string sub_file = Standin_Host::Unit_File_Name(sub_name, 'b', true);
      std::string path = Find_File(sub_file);
      if (path.empty()) {
        Error(Main_File, s.Line, s.Column, "file \"" + sub_file + "\" not found");
        // Missing subunits are collected so that one run reports them together; a subunit that is
        // found but malformed stops the run at once.
        ok = false;
        continue;
      }
      const Source_File* sf = Load(path, code_mode, true);
      if (!sf) return false;
      if (sf->Units.empty() || sf->Units.front().Separate_Parent.empty()) {
        Error(Simple_Name(path), 1, 1, "subunit expected");
        return false;
      }
      // A subunit's reference is its full name, such as "pkg.proc", without the "%s" or "%b" that
      // units carry.
      Add_Dependency(path, sub_name);
      // These two lists run in parallel: entry i of subunit_files names the source of subunits[i].
      subunits.push_back(sf->Units.front());
      subunit_files.push_back(Simple_Name(path));
      // Points at the unit in Loaded, not at the copy in subunits, whose storage moves as that
      // vector grows.
      pending.push_back({sub_name, &sf->Units.front()});
    }
  }
  if (!ok) return false;

  // Library file.
  Ali_Writer::Library_File& lib = Res.Library;
  for (const std::string& sw : Opt.Recorded_Switches)
    for (const std::string& c : Standin_Host::Switch_Components(sw)) lib.Arguments.push_back(c);
  if (unit.Kind == Unit_Kind::Subprogram_Body && !unit.Is_Function && !unit.Has_Parameters &&
      !unit.Is_Generic && !(spec && spec->Is_Generic)) {
    // Just a parameterless, non-generic procedure body can be a main program. The spec is asked as
    // well, because a body with a separate spec does not show that it is generic.
    lib.Has_Main_Line = true;
    lib.Main.Kind = 'P';
  }
  if (Opt.Semantics_Only) lib.Configuration.push_back("NO");

  // The W and Y lines of one unit line: its with clauses (those of its
  // subunits too), its parents, and what the generic units it withs need,
  // transitively; one line a unit, sorted by unit name.
  auto with_lines = [&](const Unit& u, const std::string& file,
                        const std::vector<std::pair<const Unit*, std::string>>& extra,
                        bool with_parents) {
    // Order matters: the unit's own clauses come first, then those of its subunits, then the
    // parents. The first entry for a unit decides the line's key and elaborate flags, and later
    // ones are skipped.
    std::vector<Pending_With> work;
    for (const Ada_Subset::With_Clause& w : u.Withs) work.push_back({w, file});
    for (const auto& [e, e_file] : extra)
      for (const Ada_Subset::With_Clause& w : e->Withs) work.push_back({w, e_file});
    if (with_parents)
      for (const std::string& p : Parents_Of(u.Name)) {
        Ada_Subset::With_Clause w;
        w.Unit = p;
        w.Line = u.Line;
        w.Column = u.Column;
        work.push_back({w, file});
      }
    std::vector<Ali_Writer::With_Line> lines;
    std::set<std::string> seen;
    // Goes by index and reads the size on each pass, because entries are appended during the loop.
    // The seen set brings it to an end even when generics need each other.
    for (size_t i = 0; i < work.size(); ++i) {
      Pending_With p = work[i];  // a copy: the list grows below
      if (!seen.insert(p.Clause.Unit).second) continue;
      std::vector<Pending_With> needs;
      Ali_Writer::With_Line l = Make_With(p.Clause, p.File, ok, needs);
      if (!l.Unit_Name.empty()) lines.push_back(l);
      work.insert(work.end(), needs.begin(), needs.end());
    }
    std::sort(lines.begin(), lines.end(),
              [](const Ali_Writer::With_Line& a, const Ali_Writer::With_Line& b) {
                return a.Unit_Name < b.Unit_Name;
              });
    return lines;
  };

  Ali_Writer::Unit_Line first;
  first.Unit_Name = unit.Name + (is_body ? "%b" : "%s");
  first.Source_File = Main_File;
  first.Version = Ali_Writer::Render_Checksum(main_file->Checksum);
  // A package body counts as having elaboration code just when it has a begin part of its own.
  bool elab_code = unit.Kind == Unit_Kind::Package_Body && unit.Has_Begin;
  first.Attributes = Unit_Attributes(unit, !is_body, elab_code);
  if (spec) {
    Unit merged = unit;  // the body line carries the spec's generic flag
    merged.Is_Generic = spec->Is_Generic;
    // These properties belong to the spec's line, so they are cleared for the body's line when a
    // separate spec exists.
    merged.Pure = merged.Preelaborate = merged.Elaborate_Body = false;
    first.Attributes = Unit_Attributes(merged, false, elab_code);
  }
  std::vector<std::pair<const Unit*, std::string>> sub_ptrs;
  for (size_t i = 0; i < subunits.size(); ++i) sub_ptrs.push_back({&subunits[i], subunit_files[i]});
  // Parents are recorded once: on the spec's line if there is a spec, otherwise on the body's.
  first.Withs = with_lines(unit, Main_File, sub_ptrs, spec == nullptr);
  lib.Units.push_back(first);
  if (spec) {
    Ali_Writer::Unit_Line second;
    second.Unit_Name = unit.Name + "%s";
    second.Source_File = spec_file;
    // The entry exists, since a non-null spec came out of Load; the lookup therefore does not
    // insert an empty file.
    second.Version = Ali_Writer::Render_Checksum(Loaded[spec_file].Checksum);
    second.Attributes = Unit_Attributes(*spec, true, false);
    second.Withs = with_lines(*spec, spec_file, {}, true);
    lib.Units.push_back(second);
  }
  // Both tests are needed: ok turns false for a missing withed unit, while a dependency that
  // failed to load shows in the error list alone. Deps is read only after this point because
  // making the with lines still adds to it.
  if (!ok || !Res.Errors.empty()) return false;
  for (const auto& [file, dep] : Deps) {
    Ali_Writer::Source_Dependency d;
    d.File = file;
    // A source read has the stamp and checksum of the text read; the status
    // taken as it was read gives the stamp without another look at the file.
    auto loaded = Loaded.find(file);
    if (loaded != Loaded.end()) {
      d.Stamp = Standin_Host::Stamp_Of_Modification_Time(loaded->second.Modification_Time);
      d.Checksum = loaded->second.Checksum;
    } else {
      d.Stamp = Standin_Host::File_Stamp(dep.Path);
      d.Checksum = Standin_Host::Source_Checksum(dep.Path);
    }
    d.Unit_Or_Subunit = dep.Unit_Ref;
    lib.Dependencies.push_back(d);
  }

  // Where the files go.
  std::string stem = Stem_Of_File(Main_File);
  // Unit 2 of "x.ada" gives "x~2.o" and "x~2.ali" unless an object path was given.
  if (Opt.Unit_Index > 0) stem += "~" + std::to_string(Opt.Unit_Index);
  Res.Object_Path = Opt.Object.empty() ? stem + ".o" : Opt.Object;
  {
    std::string dir = Standin_Host::Directory_Of(Res.Object_Path);
    std::string name = Simple_Name(Res.Object_Path);
    size_t dot = name.rfind('.');
    // The library file follows the object, not the source: an object named a.o puts a.ali in the
    // object's directory, and only the last suffix is replaced.
    Res.Library_Path = dir + (dot == std::string::npos ? name : name.substr(0, dot)) + ".ali";
  }
  Res.Write_Library = true;
  Res.Make_Object = !Opt.Semantics_Only;
  // Comes after the with lines, because Resolve_Call needs the units they put in Specs. With empty
  // objects Make_Object is still set, but C_Text stays as it was.
  if (Res.Make_Object && code_mode) {
    Res.C_Text = Translate(unit, spec, subunits, Main_File, ok);
    if (!ok) return false;
  }
  return Res.Errors.empty();
}

// Returns the C symbol for a call, or an empty string when no parameterless procedure matches; the
// caller turns that into an error. Candidates are tried from nearest to farthest and the first
// match is taken.
std::string Compilation::Resolve_Call(const Unit& u, const Unit* spec,
                                      const Ada_Subset::Statement& s) {
  const std::string& n = s.Name;
  auto declares = [](const Unit* pkg, const std::string& name) {
    if (!pkg) return false;
    for (const Ada_Subset::Subprogram& p : pkg->Subprograms)
      if (p.Name == name && !p.Has_Parameters && !p.Is_Function) return true;
    return false;
  };
  // A body sees the with clauses of its spec too. This test goes along with the lookup in Specs,
  // which also holds units read only because something else needed them.
  auto withed = [&](const std::string& name) {
    for (const Unit* w : {&u, spec})
      if (w)
        for (const Ada_Subset::With_Clause& c : w->Withs)
          if (c.Unit == name) return true;
    return false;
  };
  auto library_procedure = [&](const std::string& name) {
    auto it = Specs.find(name);
    return withed(name) && it != Specs.end() &&
           (it->second->Kind == Unit_Kind::Subprogram_Spec ||
            it->second->Kind == Unit_Kind::Subprogram_Body) &&
           !it->second->Is_Function && !it->second->Has_Parameters && !it->second->Is_Generic;
  };
  bool own_package = Is_Package_Kind(u.Kind);
  size_t dot = n.rfind('.');
  if (dot == std::string::npos) {
    // In package "a.b", a call of "run" gives "a__b__run", the same form that Translate uses when
    // it defines the procedure.
    if (own_package && (declares(&u, n) || declares(spec, n))) return Link_Name(u.Name) + "__" + n;
    // A library subprogram that calls itself by its simple name.
    if (!own_package && n == u.Name) return "_ada_" + Link_Name(u.Name);
    std::vector<std::string> uses = u.Uses;
    if (spec) uses.insert(uses.end(), spec->Uses.begin(), spec->Uses.end());
    for (const std::string& used : uses) {
      auto it = Specs.find(used);
      if (it != Specs.end() && declares(it->second, n)) return Link_Name(used) + "__" + n;
    }
    if (library_procedure(n)) return "_ada_" + Link_Name(n);
  } else {
    std::string prefix = n.substr(0, dot), last = n.substr(dot + 1);
    // The whole name is tried as a library procedure before it is split: a withed procedure "a.b"
    // gives "_ada_a__b", while "b" declared in package "a" gives "a__b".
    if (library_procedure(n)) return "_ada_" + Link_Name(n);
    if (own_package && prefix == u.Name && (declares(&u, last) || declares(spec, last)))
      return Link_Name(u.Name) + "__" + last;
    auto it = Specs.find(prefix);
    if (withed(prefix) && it != Specs.end() && declares(it->second, last))
      return Link_Name(prefix) + "__" + last;
  }
  return "";
}

// Builds the function bodies first and puts the declarations in front at the end, since the
// external symbols are known only once the statements have been translated. Generic units get
// elaboration functions but no procedures of their own.
std::string Compilation::Translate(const Unit& u, const Unit* spec,
                                   const std::vector<Unit>& subunits, const std::string& file,
                                   bool& ok) {
  std::set<std::string> externs;
  std::string body;
  bool text_io_withed = false, text_io_used = false;
  for (const Unit* w : {&u, spec}) {
    if (!w) continue;
    for (const Ada_Subset::With_Clause& c : w->Withs)
      if (c.Unit == "ada.text_io") text_io_withed = true;
    for (const std::string& use : w->Uses)
      if (use == "ada.text_io") text_io_used = true;
  }
  // Errors do not stop the loop, so one run reports each bad statement; ok carries the failure
  // out, and Run then returns false.
  auto statements = [&](const Unit& owner, const std::vector<Ada_Subset::Statement>& list,
                        const std::string& where) {
    std::string out;
    for (const Ada_Subset::Statement& s : list) {
      bool text_io_call = s.Kind == Ada_Subset::Statement_Kind::Put_Line ||
                          s.Kind == Ada_Subset::Statement_Kind::Put ||
                          s.Kind == Ada_Subset::Statement_Kind::New_Line;
      // A qualified call needs the with clause; an unqualified one needs a use clause as well.
      // Either may stand in the body or in its spec.
      if (text_io_call && (!text_io_withed || (!s.Qualified && !text_io_used))) {
        // An unqualified New_Line may still be a procedure of the program.
        if (s.Kind == Ada_Subset::Statement_Kind::New_Line && !s.Qualified &&
            !Resolve_Call(u, spec, s).empty()) {
          std::string sym = Resolve_Call(u, spec, s);
          externs.insert(sym);
          out += "  " + sym + "();\n";
          continue;
        }
        Error(where, s.Line, s.Column,
              "\"" + s.Name + "\" is not visible (Ada.Text_IO must be withed" +
                  (s.Qualified ? "" : " and used") + ")");
        ok = false;
        continue;
      }
      switch (s.Kind) {
        case Ada_Subset::Statement_Kind::Null:
          break;
        case Ada_Subset::Statement_Kind::Put_Line:
        case Ada_Subset::Statement_Kind::Put:
          // The length is that of the original text, not of the escaped literal: a"b is written as
          // a\042b with length 3. Passing it also keeps a zero byte from ending the text early.
          out += std::string("  ") +
                 (s.Kind == Ada_Subset::Statement_Kind::Put ? "ada__text_io__put"
                                                            : "ada__text_io__put_line") +
                 "(" + C_String_Literal(s.Text) + ", " + std::to_string(s.Text.size()) + ");\n";
          break;
        case Ada_Subset::Statement_Kind::New_Line:
          out += "  ada__text_io__new_line();\n";
          break;
        case Ada_Subset::Statement_Kind::Call: {
          std::string sym = Resolve_Call(u, spec, s);
          if (sym.empty()) {
            Error(where, s.Line, s.Column,
                  "\"" + s.Name + "\" is not a visible parameterless library-level procedure");
            ok = false;
            break;
          }
          externs.insert(sym);
          out += "  " + sym + "();\n";
          break;
        }
      }
    }
    (void)owner;
    return out;
  };

  std::string link = Link_Name(u.Name);
  std::set<std::string> defined;
  // Defined for bodies as well as specs, and empty in both cases, so a call to the spec's
  // elaboration symbol links against this object.
  body += "void " + Elaboration_Symbol(u.Name, false) + "(void) {}\n";
  if (!Is_Spec_Kind(u.Kind)) {
    body += "void " + Elaboration_Symbol(u.Name, true) + "(void) {\n";
    // A package body's own statements run at elaboration. For a subprogram body the elaboration
    // function stays empty, and its statements go into the "_ada_" function below.
    if (u.Kind == Unit_Kind::Package_Body) body += statements(u, u.Statements, file);
    body += "}\n";
  }
  if (u.Kind == Unit_Kind::Subprogram_Body && !u.Is_Generic && !(spec && spec->Is_Generic)) {
    std::string sym = "_ada_" + link;
    defined.insert(sym);
    body += "void " + sym + "(void) {\n" + statements(u, u.Statements, file) + "}\n";
  }
  if (u.Kind == Unit_Kind::Package_Body && !(spec && spec->Is_Generic)) {
    // Statements are resolved in the context of the parent unit u, so a subunit's calls see the
    // names and with clauses of the body it belongs to.
    auto define = [&](const Ada_Subset::Subprogram& s, const std::string& where) {
      std::string sym = link + "__" + s.Name;
      defined.insert(sym);
      body += "void " + sym + "(void) {\n" + statements(u, s.Statements, where) + "}\n";
    };
    // Stubs marked separate are passed over because their code comes from the subunits below;
    // defining both would give the same symbol twice.
    for (const Ada_Subset::Subprogram& s : u.Subprograms)
      if (s.Has_Body && !s.Is_Separate) define(s, file);
    for (const Unit& sub : subunits)
      if (sub.Kind == Unit_Kind::Subprogram_Body) {
        // Wraps the subunit as an ordinary subprogram, so that it gets the same symbol form as one
        // written inside the body.
        Ada_Subset::Subprogram s;
        s.Name = sub.Name;
        s.Statements = sub.Statements;
        define(s, file);
      }
  }
  std::string out = "/* Object of " + file + ", made by the stand-in compiler. */\n";
  out += "extern void ada__text_io__put_line(const char *, int);\n";
  out += "extern void ada__text_io__put(const char *, int);\n";
  out += "extern void ada__text_io__new_line(void);\n";
  for (const std::string& e : externs)
    if (!defined.count(e)) out += "extern void " + e + "(void);\n";
  return out + body;
}

}  // namespace

// Expects a result with no errors in it, since any message already there makes the answer false.
// On failure the other fields may be partly set and should not be used.
bool Compile(const Options& options, Result& result) {
  Compilation c(options, result);
  bool ok = c.Run();
  return ok && result.Errors.empty();
}

}  // namespace Standin_Compile
