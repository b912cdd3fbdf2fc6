/*
 * Turns a Library_File record into the text of a library file and puts text on disk.
 * Render_Library_File sets the order of the lines; it and the Render_ helpers append to one shared
 * string, so the order of the calls is the order in the file. Strings go out as given, except that
 * dependency file names are quoted and linker options escaped where needed. Write_Library_File
 * renders the whole text in memory before Write_File_Atomically starts on the disk, and failures
 * come back as false plus a message.
 */
#include "libinfo/ali_writer.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/atomic_file.h"
#include "core/file_services.h"

namespace Ali_Writer {

namespace {

void Add_Natural(std::string& out, int32_t value) { out += std::to_string(value); }

// The fields are told apart only by single spaces, so empty Locations become the word "none" to
// keep the fifth field present, as in "[p p 1 9 none]".
void Add_Signature(std::string& out, const Signature& s) {
  out += '[';
  out += s.Name;
  out += ' ';
  out += s.Scope;
  out += ' ';
  Add_Natural(out, s.Line);
  out += ' ';
  Add_Natural(out, s.Column);
  out += ' ';
  out += s.Locations.empty() ? std::string("none") : s.Locations;
  out += ']';
}

void Render_Main(std::string& out, const Main_Line& m) {
  out += "M ";
  out += m.Kind;
  // Write_Encoding set to false shortens the line only when priority, time slice and CPU are all
  // -1. With a priority of 7 the line still ends in " W=" and the encoding letter.
  bool more = m.Priority != -1 || m.Time_Slice != -1 || m.CPU != -1 || m.Write_Encoding;
  if (!more) {
    out += '\n';
    return;
  }
  if (m.Priority != -1) {
    out += ' ';
    Add_Natural(out, m.Priority);
  }
  if (m.Time_Slice != -1) {
    out += " T=";
    Add_Natural(out, m.Time_Slice);
  }
  if (m.CPU != -1) {
    out += " C=";
    Add_Natural(out, m.CPU);
  }
  out += " W=";
  out += m.Encoding;
  out += '\n';
}

void Render_Restrictions(std::string& out, const Restrictions_Part& r) {
  if (r.Named_Form) {
    out += "RN\n";
    for (const Named_Restriction& n : r.Named) {
      out += n.Violation ? "RV " : "RR ";
      out += n.Name;
      if (n.Has_Value) {
        out += '=';
        Add_Natural(out, n.Value);
        // The '+' needs a violation with a value: a lower bound on an RR line, or on a line
        // without a value, is dropped.
        if (n.Violation && n.Count_Is_Lower_Bound) out += '+';
      }
      out += '\n';
    }
  } else {
    out += "R ";
    std::string states = r.Boolean_States;
    // The states must fill exactly 90 positions, since the valued restrictions follow with no
    // separator. A shorter string is padded with 'n' and a longer one is cut.
    states.resize(90, 'n');
    out += states;
    // Each entry gives two parts, the restriction and then its violation, with 'n' for an absent
    // part. A value of 10 without a violation gives "r10n"; a count of at least 3 without a
    // restriction gives "nv3+".
    for (const Valued_Restriction& v : r.Valued) {
      if (v.Applies) {
        out += 'r';
        Add_Natural(out, v.Value);
      } else {
        out += 'n';
      }
      if (v.Violated) {
        out += 'v';
        Add_Natural(out, v.Count);
        if (v.Count_Is_Lower_Bound) out += '+';
      } else {
        out += 'n';
      }
    }
    out += '\n';
  }
  for (const std::string& dep : r.No_Dependences) {
    out += "R ";
    out += dep;
    out += '\n';
  }
}

void Render_Unit(std::string& out, const Unit_Line& u) {
  out += "U ";
  out += u.Unit_Name;
  out += ' ';
  out += u.Source_File;
  out += ' ';
  // An empty version is written as eight zeros so that the first attribute does not move into its
  // place.
  out += u.Version.empty() ? std::string("00000000") : u.Version;
  for (const std::string& a : u.Attributes) {
    out += ' ';
    out += a;
  }
  out += '\n';
  for (const With_Line& w : u.Withs) {
    out += w.Key;
    out += ' ';
    out += w.Unit_Name;
    // Without a source file the library file and the four elaboration flags are left out too, even
    // when they are set.
    if (!w.Source_File.empty()) {
      out += ' ';
      out += w.Source_File;
      out += ' ';
      out += w.Library_File;
      if (w.Elaborate) out += " E";
      if (w.Elaborate_All) out += " EA";
      if (w.Elab_All_Desirable) out += " AD";
      if (w.Elab_Desirable) out += " ED";
    }
    out += '\n';
  }
  if (u.Has_Stacks_Line) {
    out += "T ";
    Add_Natural(out, u.Primary_Stacks);
    out += ' ';
    Add_Natural(out, u.Secondary_Stacks);
    out += '\n';
  }
  for (const std::string& l : u.Linker_Options) {
    out += "L \"";
    out += Escape_Linker_Option(l);
    out += "\"\n";
  }
  for (const Note_Line& n : u.Notes) {
    out += "N ";
    out += n.Kind;
    Add_Natural(out, n.Line);
    out += ':';
    Add_Natural(out, n.Column);
    if (!n.File.empty()) {
      out += ':';
      out += n.File;
    }
    if (!n.Text.empty()) {
      out += ' ';
      out += n.Text;
    }
    out += '\n';
  }
}

void Render_Dependency(std::string& out, const Source_Dependency& d) {
  out += "D ";
  out += Quote_File_Name_If_Needed(d.File);
  out += ' ';
  out += d.Stamp;
  out += ' ';
  out += Render_Checksum(d.Checksum);
  if (!d.Unit_Or_Subunit.empty()) {
    out += ' ';
    out += d.Unit_Or_Subunit;
  }
  // A line of zero or less drops the whole reference, Reference_File included.
  if (d.Reference_Line > 0) {
    out += ' ';
    Add_Natural(out, d.Reference_Line);
    out += ':';
    out += d.Reference_File;
  }
  out += '\n';
}

void Render_Graph(std::string& out, const Graph_Line& g) {
  out += "G ";
  out += g.Kind;
  out += ' ';
  switch (g.Kind) {
    case 'a':
      out += g.Encoding;
      break;
    case 'c':
      out += g.Construct_Kind;
      out += ' ';
      out += g.Spec_Placement;
      out += ' ';
      out += g.Body_Placement;
      out += ' ';
      Add_Signature(out, g.First);
      break;
    // Every kind other than 'a' and 'c' is written as a relation, with its own letter kept after
    // the "G".
    default:
      out += g.Relation_Kind;
      out += ' ';
      out += g.Extra_Name.empty() ? std::string("none") : g.Extra_Name;
      out += ' ';
      Add_Signature(out, g.First);
      out += ' ';
      Add_Signature(out, g.Target);
      break;
  }
  out += '\n';
}

}  // namespace

std::string Render_Checksum(uint32_t checksum) {
  // Eight lower-case hexadecimal digits, without the C library's formatter,
  // which a compilation would otherwise bring in for this alone.
  std::string text(8, '0');
  // Fills the text from the right, taking the lowest four bits each time. Eight steps use up all
  // 32 bits, and small values keep their leading zeros.
  for (int i = 7; i >= 0; --i, checksum >>= 4) text[i] = "0123456789abcdef"[checksum & 0xF];
  return text;
}

std::string Quote_File_Name_If_Needed(const std::string& name) {
  bool needs = name.empty() || name[0] == '"';
  // The cast matters where char is signed: bytes above 0x7F would be negative there, count as
  // below a space and force quotes.
  for (char c : name)
    if (static_cast<unsigned char>(c) <= ' ') needs = true;
  if (!needs) return name;
  std::string out = "\"";
  for (char c : name) {
    // Inner quotes are doubled only once the name is being quoted at all. A quote in the middle of
    // a name without blanks does not cause that, so such a name is returned unchanged above.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string Escape_Linker_Option(const std::string& text) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // The unsigned value keeps both indexes into Hex within 0 to 15 for bytes above 0x7F.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"') {
      out += "\"\"";
    } else if (c < 0x20 || c > 0x7E || c == '{') {
      out += '{';
      out += Hex[c >> 4];
      out += Hex[c & 15];
      out += '}';
    } else {
      out += ch;
    }
  }
  return out;
}

std::string Render_Library_File(const Library_File& f) {
  std::string out;
  out += "V \"";
  out += f.Version;
  out += "\"\n";
  if (f.Has_Main_Line) Render_Main(out, f.Main);
  for (const std::string& a : f.Arguments) {
    out += "A ";
    out += a;
    out += '\n';
  }
  for (const std::string& k : f.Kernels) {
    out += "K ";
    out += k;
    out += '\n';
  }
  // The P line is written even without any configuration codes, then as a bare "P".
  out += 'P';
  for (const std::string& code : f.Configuration) {
    out += ' ';
    out += code;
  }
  out += '\n';
  Render_Restrictions(out, f.Restrictions);
  for (const Interrupt_State_Line& i : f.Interrupt_States) {
    out += 'I';
    out += ' ';
    Add_Natural(out, i.Interrupt);
    out += ' ';
    out += i.State;
    out += ' ';
    Add_Natural(out, i.Pragma_Line);
    out += '\n';
  }
  for (const Dispatching_Line& s : f.Dispatching) {
    out += "S ";
    out += s.Policy;
    out += ' ';
    Add_Natural(out, s.First_Priority);
    out += ' ';
    Add_Natural(out, s.Last_Priority);
    out += ' ';
    Add_Natural(out, s.Pragma_Line);
    out += '\n';
  }
  for (const Unit_Line& u : f.Units) Render_Unit(out, u);
  for (const std::string& e : f.Tokens) {
    out += "E ";
    out += e;
    out += '\n';
  }
  for (const Source_Dependency& d : f.Dependencies) Render_Dependency(out, d);
  for (const Graph_Line& g : f.Graph) Render_Graph(out, g);
  for (const std::string& x : f.Cross_References) {
    out += "X ";
    out += x;
    out += '\n';
  }
  return out;
}

// Sets error only on failure and leaves it untouched on success. The stage reached decides the
// wording, and w.Error supplies the system's reason.
bool Write_File_Atomically(const std::string& path, const std::string& text, std::string& error,
                           int mode) {
  Atomic_File::Write_Outcome w = Atomic_File::Write_Whole_File(path, text, mode);
  switch (w.Stage) {
    case Atomic_File::Write_Outcome::Written:
      return true;
    case Atomic_File::Write_Outcome::Create_Failed:
      // Only this message names the temporary file, as it is the one that could not be created;
      // the others name the final path.
      error = "cannot create " + w.Temporary + ": " + std::strerror(w.Error);
      break;
    case Atomic_File::Write_Outcome::Write_Failed:
    case Atomic_File::Write_Outcome::Close_Failed:
      error = "cannot write " + path + ": " + std::strerror(w.Error);
      break;
    case Atomic_File::Write_Outcome::Rename_Failed:
      error = "cannot rename to " + path + ": " + std::strerror(w.Error);
      break;
  }
  return false;
}

bool Write_Library_File(const std::string& path, const Library_File& file, std::string& error) {
  return Write_File_Atomically(path, Render_Library_File(file), error);
}

}  // namespace Ali_Writer
