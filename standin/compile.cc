#include "standin/compile.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "standin/ada_subset.h"
#include "standin/host.h"

namespace Standin_Compile {

using Ada_Subset::Unit;
using Ada_Subset::Unit_Kind;
using Standin_Host::Simple_Name;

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

std::string Elaboration_Symbol(const std::string& unit_name, bool is_body) {
  return Link_Name(unit_name) + (is_body ? "___elabb" : "___elabs");
}

std::string C_String_Literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\' || c == '?' || c < 0x20 || c > 0x7E) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

namespace {

bool Is_Spec_Kind(Unit_Kind k) {
  return k == Unit_Kind::Package_Spec || k == Unit_Kind::Subprogram_Spec ||
         k == Unit_Kind::Package_Instantiation || k == Unit_Kind::Subprogram_Instantiation ||
         k == Unit_Kind::Package_Renaming || k == Unit_Kind::Subprogram_Renaming;
}

bool Is_Package_Kind(Unit_Kind k) {
  return k == Unit_Kind::Package_Spec || k == Unit_Kind::Package_Body ||
         k == Unit_Kind::Package_Instantiation || k == Unit_Kind::Package_Renaming;
}

std::string Root_Of(const std::string& name) { return name.substr(0, name.find('.')); }

bool Is_Predefined(const std::string& unit) {
  std::string root = Root_Of(unit);
  return root == "ada" || root == "system" || root == "interfaces";
}

// The predefined units that the stand-in run time holds, with their file stems.
const std::map<std::string, std::string>& Runtime_Units() {
  static const std::map<std::string, std::string> units = {
      {"ada", "ada"},
      {"ada.text_io", "a-textio"},
      {"system", "system"},
      {"system.standard_library", "s-stalib"},
  };
  return units;
}

// The file stem of a unit: the run time's own names for predefined units.
std::string File_Stem(const std::string& unit) {
  auto it = Runtime_Units().find(unit);
  if (it != Runtime_Units().end()) return it->second;
  return Ada_Subset::Default_File_Stem(unit);
}

std::string Stem_Of_File(const std::string& file) {
  std::string name = Simple_Name(file);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

struct Source_File {
  std::string Path;
  std::string Text;
  std::vector<Unit> Units;  // header level
};

class Compilation {
 public:
  Compilation(const Options& o, Result& r) : Opt(o), Res(r) {}

  bool Run();

 private:
  const Options& Opt;
  Result& Res;
  std::map<std::string, Source_File> Loaded;        // simple file name -> contents
  struct Dependency {
    std::string Path;
    std::string Unit_Ref;
  };
  std::map<std::string, Dependency> Deps;  // simple file name -> dependency
  std::string Main_File;                   // simple name of the compiled source
  const std::vector<Unit>* Main_Units = nullptr;  // all units of the compiled source

  void Error(const std::string& file, int line, int col, const std::string& text) {
    Res.Errors.push_back(file + ":" + std::to_string(line) + ":" + std::to_string(col) +
                         ": error: " + text);
  }

  bool Set_Search_Path();
  std::string Find_File(const std::string& simple);
  const Source_File* Load(const std::string& path, bool code_mode);
  void Add_Dependency(const std::string& path, const std::string& unit_ref) {
    std::string simple = Simple_Name(path);
    if (!Deps.count(simple)) Deps[simple] = {path, unit_ref};
  }
  // Reads the spec (or the body when there is no spec) of a unit that the
  // compilation depends on, and everything that spec needs in turn.
  // Returns the unit's header record, or nullptr when it is not found.
  const Unit* Read_Dependency(const std::string& unit, bool& has_spec, bool& has_body,
                              std::string& body_file);
  std::map<std::string, const Unit*> Specs;  // unit name -> spec header (read units)
  std::set<std::string> In_Progress;

  Ali_Writer::With_Line Make_With(const Ada_Subset::With_Clause& w, const std::string& file,
                                  bool& ok);
  std::string Translate(const Unit& main_unit, const Unit* spec_unit,
                        const std::vector<Unit>& subunits, const std::string& file, bool& ok);
  std::string Resolve_Call(const Unit& u, const Unit* spec, const Ada_Subset::Statement& s);
};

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
  return true;
}

std::string Compilation::Find_File(const std::string& simple) { return Standin_Host::Find_Source(simple); }

namespace {

// The first line whose end stands beyond the last column that the checksum
// scanner accepts (32,766; a tab moves to the next column 8k + 1, every
// other byte counts one), or 0.  Lines are numbered by line feeds, as the
// messages number them; the scanner's other line ends end a line too.
int Too_Long_Line(const std::string& text) {
  constexpr int64_t Last_Column = 32'766;
  int line = 1;
  int64_t column = 1;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      if (c == '\n') ++line;
      column = 1;
      continue;
    }
    column = c == '\t' ? 8 * ((column - 1) / 8) + 9 : column + 1;
    if (column > Last_Column) return line;
  }
  return 0;
}

}  // namespace

const Source_File* Compilation::Load(const std::string& path, bool code_mode) {
  std::string simple = Simple_Name(path);
  auto it = Loaded.find(simple);
  if (it != Loaded.end()) return &it->second;
  Source_File f;
  f.Path = path;
  if (!Standin_Host::Read_File(path, f.Text)) {
    Error(simple, 1, 1, "cannot read file");
    return nullptr;
  }
  if (int line = Too_Long_Line(f.Text)) {
    Error(simple, line, 32'767, "this line is too long");
    return nullptr;
  }
  Ada_Subset::Error err;
  if (!Ada_Subset::Recognise_Source(f.Text, code_mode, f.Units, err)) {
    Error(simple, err.Line, err.Column, err.Text);
    return nullptr;
  }
  return &(Loaded[simple] = std::move(f));
}

const Unit* Compilation::Read_Dependency(const std::string& unit, bool& has_spec, bool& has_body,
                                         std::string& body_file) {
  std::string stem = File_Stem(unit);
  std::string spec_path = Find_File(stem + ".ads");
  std::string body_path = Find_File(stem + ".adb");
  has_spec = !spec_path.empty();
  has_body = !body_path.empty();
  body_file = stem + ".adb";
  std::string path = has_spec ? spec_path : body_path;
  if (path.empty()) return nullptr;
  if (Simple_Name(path) == Main_File) return nullptr;  // the unit itself
  const Source_File* f = Load(path, false);
  if (!f || f->Units.empty()) return nullptr;
  const Unit* u = &f->Units.front();
  Add_Dependency(path, unit + (has_spec ? "%s" : "%b"));
  Specs[unit] = u;
  if (In_Progress.insert(unit).second) {
    // What that spec needs: its parents and its withs (not for limited withs).
    for (std::string parent = unit; parent.find('.') != std::string::npos;) {
      parent = parent.substr(0, parent.rfind('.'));
      bool s, b;
      std::string bf;
      Read_Dependency(parent, s, b, bf);
    }
    for (const Ada_Subset::With_Clause& w : u->Withs) {
      if (w.Is_Limited || Specs.count(w.Unit)) continue;
      if (Is_Predefined(w.Unit) && !Runtime_Units().count(w.Unit)) continue;
      bool s, b;
      std::string bf;
      Read_Dependency(w.Unit, s, b, bf);
    }
  }
  return u;
}

Ali_Writer::With_Line Compilation::Make_With(const Ada_Subset::With_Clause& w,
                                             const std::string& file, bool& ok) {
  Ali_Writer::With_Line line;
  line.Key = w.Is_Limited ? 'Y' : 'W';
  line.Elaborate = w.Elaborate;
  line.Elaborate_All = w.Elaborate_All;
  if (Is_Predefined(w.Unit) && !Runtime_Units().count(w.Unit)) {
    line.Unit_Name = w.Unit + "%s";  // not in the stand-in run time: no files
    return line;
  }
  if (Main_Units && Main_Units->size() > 1) {
    // Another unit of the same file: its library file carries its index.
    for (size_t i = 0; i < Main_Units->size(); ++i) {
      const Unit& other = (*Main_Units)[i];
      if (other.Name != w.Unit || !other.Separate_Parent.empty()) continue;
      line.Unit_Name = w.Unit + (Is_Spec_Kind(other.Kind) ? "%s" : "%b");
      if (!other.Is_Generic) {
        line.Source_File = Main_File;
        line.Library_File = Stem_Of_File(Main_File) + "~" + std::to_string(i + 1) + ".ali";
      }
      Specs[w.Unit] = &other;
      return line;
    }
  }
  bool has_spec = false, has_body = false;
  std::string body_file;
  const Unit* u = Read_Dependency(w.Unit, has_spec, has_body, body_file);
  if (!has_spec && !has_body) {
    if (Is_Predefined(w.Unit) && Root_Of(w.Unit) == w.Unit)
      Error(file, w.Line, w.Column, "\"" + w.Unit + "\" is not a predefined library unit");
    else
      Error(file, w.Line, w.Column, "file \"" + File_Stem(w.Unit) + ".ads\" not found");
    ok = false;
    return line;
  }
  line.Unit_Name = w.Unit + (has_spec ? "%s" : "%b");
  if (u && u->Is_Generic) return line;  // generic units are recorded without files
  std::string source = has_body ? body_file : File_Stem(w.Unit) + ".ads";
  line.Source_File = source;
  line.Library_File = Stem_Of_File(source) + ".ali";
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

bool Compilation::Run() {
  Main_File = Simple_Name(Opt.Source);
  if (!Set_Search_Path()) return false;
  bool code_mode = !Opt.Empty_Objects && !Opt.Syntax_Only;
  std::string text;
  if (!Standin_Host::Read_File(Opt.Source, text) || !Standin_Host::Is_Regular_File(Opt.Source)) {
    Res.Errors.push_back(Main_File + ": error: cannot read file");
    return false;
  }
  if (int marker = Ada_Subset::Find_Error_Marker(text)) {
    Error(Main_File, marker, 1, "stand-in error marker");
    return false;
  }
  const Source_File* main_file = Load(Opt.Source, code_mode);
  if (!main_file) return false;
  Main_Units = &main_file->Units;
  if (main_file->Units.empty()) {
    Error(Main_File, 1, 1, "compilation unit expected");
    return false;
  }
  size_t index = 0;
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
  if (Opt.Syntax_Only) return true;

  bool is_body = !Is_Spec_Kind(unit.Kind);
  // The unit's own spec, when this is a body.
  const Unit* spec = nullptr;
  std::string spec_file;
  if (is_body) {
    std::string spec_path = Find_File(File_Stem(unit.Name) + ".ads");
    if (!spec_path.empty() && Simple_Name(spec_path) != Main_File) {
      const Source_File* sf = Load(spec_path, code_mode);
      if (!sf) return false;
      if (!sf->Units.empty()) {
        spec = &sf->Units.front();
        spec_file = Simple_Name(spec_path);
        Add_Dependency(spec_path, unit.Name + "%s");
      }
    } else if (unit.Kind == Unit_Kind::Package_Body) {
      Error(Main_File, unit.Line, unit.Column,
            "file \"" + File_Stem(unit.Name) + ".ads\" not found");
      return false;
    }
  }
  Add_Dependency(Opt.Source, unit.Name + (is_body ? "%b" : "%s"));

  // Subunits of the body (stubs at its outermost level), with theirs in turn.
  std::vector<Unit> subunits;
  std::vector<std::pair<std::string, const Unit*>> pending{{unit.Name, &unit}};
  bool ok = true;
  while (!pending.empty()) {
    auto [parent_name, parent] = pending.back();
    pending.pop_back();
    for (const Ada_Subset::Subprogram& s : parent->Subprograms) {
      if (!s.Is_Separate) continue;
      std::string sub_name = parent_name + "." + s.Name;
      std::string path = Find_File(Ada_Subset::Default_File_Stem(sub_name) + ".adb");
      if (path.empty()) {
        Error(Main_File, s.Line, s.Column,
              "file \"" + Ada_Subset::Default_File_Stem(sub_name) + ".adb\" not found");
        ok = false;
        continue;
      }
      std::string sub_text;
      if (Standin_Host::Read_File(path, sub_text)) {
        if (int marker = Ada_Subset::Find_Error_Marker(sub_text)) {
          Error(Simple_Name(path), marker, 1, "stand-in error marker");
          return false;
        }
      }
      const Source_File* sf = Load(path, code_mode);
      if (!sf) return false;
      if (sf->Units.empty() || sf->Units.front().Separate_Parent.empty()) {
        Error(Simple_Name(path), 1, 1, "subunit expected");
        return false;
      }
      Add_Dependency(path, sub_name);
      subunits.push_back(sf->Units.front());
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
    lib.Has_Main_Line = true;
    lib.Main.Kind = 'P';
  }
  if (Opt.Semantics_Only) lib.Configuration.push_back("NO");

  auto with_lines = [&](const Unit& u, const std::string& file, std::vector<const Unit*> extra,
                        bool with_parents) {
    std::vector<Ali_Writer::With_Line> lines;
    std::set<std::string> seen;
    auto add = [&](const Ada_Subset::With_Clause& w, const std::string& f) {
      if (!seen.insert(w.Unit).second) return;
      Ali_Writer::With_Line l = Make_With(w, f, ok);
      if (!l.Unit_Name.empty()) lines.push_back(l);
    };
    for (const Ada_Subset::With_Clause& w : u.Withs) add(w, file);
    for (const Unit* e : extra)
      for (const Ada_Subset::With_Clause& w : e->Withs) add(w, file);
    if (with_parents)
      for (std::string p = u.Name; p.find('.') != std::string::npos;) {
        p = p.substr(0, p.rfind('.'));
        Ada_Subset::With_Clause w;
        w.Unit = p;
        w.Line = u.Line;
        w.Column = u.Column;
        add(w, file);
      }
    std::sort(lines.begin(), lines.end(),
              [](const Ali_Writer::With_Line& a, const Ali_Writer::With_Line& b) {
                return a.Unit_Name < b.Unit_Name;
              });
    return lines;
  };

  uint32_t own_checksum = Standin_Host::Source_Checksum(main_file->Path);
  Ali_Writer::Unit_Line first;
  first.Unit_Name = unit.Name + (is_body ? "%b" : "%s");
  first.Source_File = Main_File;
  first.Version = Ali_Writer::Render_Checksum(own_checksum);
  bool elab_code = unit.Kind == Unit_Kind::Package_Body && unit.Has_Begin;
  first.Attributes = Unit_Attributes(unit, !is_body, elab_code);
  if (spec) {
    Unit merged = unit;  // the body line carries the spec's generic flag
    merged.Is_Generic = spec->Is_Generic;
    merged.Pure = merged.Preelaborate = merged.Elaborate_Body = false;
    first.Attributes = Unit_Attributes(merged, false, elab_code);
  }
  std::vector<const Unit*> sub_ptrs;
  for (const Unit& s : subunits) sub_ptrs.push_back(&s);
  first.Withs = with_lines(unit, Main_File, sub_ptrs, spec == nullptr);
  lib.Units.push_back(first);
  if (spec) {
    Ali_Writer::Unit_Line second;
    second.Unit_Name = unit.Name + "%s";
    second.Source_File = spec_file;
    second.Version = Ali_Writer::Render_Checksum(Standin_Host::Source_Checksum(Loaded[spec_file].Path));
    second.Attributes = Unit_Attributes(*spec, true, false);
    second.Withs = with_lines(*spec, spec_file, {}, true);
    lib.Units.push_back(second);
  }
  if (!ok) return false;
  for (const auto& [file, dep] : Deps) {
    Ali_Writer::Source_Dependency d;
    d.File = file;
    d.Stamp = Standin_Host::File_Stamp(dep.Path);
    d.Checksum = Standin_Host::Source_Checksum(dep.Path);
    d.Unit_Or_Subunit = dep.Unit_Ref;
    lib.Dependencies.push_back(d);
  }

  // Where the files go.
  std::string stem = Stem_Of_File(Main_File);
  if (Opt.Unit_Index > 0) stem += "~" + std::to_string(Opt.Unit_Index);
  Res.Object_Path = Opt.Object.empty() ? stem + ".o" : Opt.Object;
  {
    std::string dir = Standin_Host::Directory_Of(Res.Object_Path);
    std::string name = Simple_Name(Res.Object_Path);
    size_t dot = name.rfind('.');
    Res.Library_Path = dir + (dot == std::string::npos ? name : name.substr(0, dot)) + ".ali";
  }
  Res.Write_Library = true;
  Res.Make_Object = !Opt.Semantics_Only;
  if (Res.Make_Object && code_mode) {
    Res.C_Text = Translate(unit, spec, subunits, Main_File, ok);
    if (!ok) return false;
  }
  return Res.Errors.empty();
}

std::string Compilation::Resolve_Call(const Unit& u, const Unit* spec,
                                      const Ada_Subset::Statement& s) {
  const std::string& n = s.Name;
  auto declares = [](const Unit* pkg, const std::string& name) {
    if (!pkg) return false;
    for (const Ada_Subset::Subprogram& p : pkg->Subprograms)
      if (p.Name == name && !p.Has_Parameters && !p.Is_Function) return true;
    return false;
  };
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
    if (own_package && (declares(&u, n) || declares(spec, n))) return Link_Name(u.Name) + "__" + n;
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
    if (library_procedure(n)) return "_ada_" + Link_Name(n);
    if (own_package && prefix == u.Name && (declares(&u, last) || declares(spec, last)))
      return Link_Name(u.Name) + "__" + last;
    auto it = Specs.find(prefix);
    if (withed(prefix) && it != Specs.end() && declares(it->second, last))
      return Link_Name(prefix) + "__" + last;
  }
  return "";
}

std::string Compilation::Translate(const Unit& u, const Unit* spec, const std::vector<Unit>& subunits,
                                   const std::string& file, bool& ok) {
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
  auto statements = [&](const Unit& owner, const std::vector<Ada_Subset::Statement>& list,
                        const std::string& where) {
    std::string out;
    for (const Ada_Subset::Statement& s : list) {
      bool text_io_call = s.Kind == Ada_Subset::Statement_Kind::Put_Line ||
                          s.Kind == Ada_Subset::Statement_Kind::Put ||
                          s.Kind == Ada_Subset::Statement_Kind::New_Line;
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
          out += std::string("  ") +
                 (s.Kind == Ada_Subset::Statement_Kind::Put ? "ada__text_io__put" : "ada__text_io__put_line") +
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
  body += "void " + Elaboration_Symbol(u.Name, false) + "(void) {}\n";
  if (!Is_Spec_Kind(u.Kind)) {
    body += "void " + Elaboration_Symbol(u.Name, true) + "(void) {\n";
    if (u.Kind == Unit_Kind::Package_Body) body += statements(u, u.Statements, file);
    body += "}\n";
  }
  if (u.Kind == Unit_Kind::Subprogram_Body && !u.Is_Generic && !(spec && spec->Is_Generic)) {
    std::string sym = "_ada_" + link;
    defined.insert(sym);
    body += "void " + sym + "(void) {\n" + statements(u, u.Statements, file) + "}\n";
  }
  if (u.Kind == Unit_Kind::Package_Body && !(spec && spec->Is_Generic)) {
    auto define = [&](const Ada_Subset::Subprogram& s, const std::string& where) {
      std::string sym = link + "__" + s.Name;
      defined.insert(sym);
      body += "void " + sym + "(void) {\n" + statements(u, s.Statements, where) + "}\n";
    };
    for (const Ada_Subset::Subprogram& s : u.Subprograms)
      if (s.Has_Body && !s.Is_Separate) define(s, file);
    for (const Unit& sub : subunits)
      if (sub.Kind == Unit_Kind::Subprogram_Body) {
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

bool Compile(const Options& options, Result& result) {
  Compilation c(options, result);
  bool ok = c.Run();
  return ok && result.Errors.empty();
}

}  // namespace Standin_Compile
