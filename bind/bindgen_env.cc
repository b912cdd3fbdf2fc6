// The bind environment constant and the restrictions aggregate of the
// generated body.
#include <string>

#include "bind/bind_env.h"
#include "bind/bindgen_internal.h"
#include "core/namet.h"
#include "libinfo/ali.h"

namespace Bindgen::Internal {

namespace {

// A string literal's inside: quotation marks doubled.
std::string Quoted(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out;
}

// The characters of NAME as a string expression: quotation marks doubled,
// and a character that a string literal cannot hold (a control character)
// written as Character'Val of its code between two literals.
std::string Bind_Env_Text(Types::Name_Id name) {
  std::string_view text = Namet::Name_View(name);
  std::string literal;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F)
      literal += "\" & Character'Val (" + std::to_string(u) + ") & \"";
    else
      literal += Quoted(std::string_view(&c, 1));
  }
  return "Character'Val (" + std::to_string(text.size()) + ") & \"" + literal + "\"";
}

std::string Boolean_Image(bool b) { return b ? "True" : "False"; }

// "          (" and the hundred Booleans, eight a line.
void Boolean_List(const bool (&values)[ALI::Restriction_Count]) {
  std::string text = "          (";
  for (int32_t id = 0; id < ALI::Restriction_Count; ++id) {
    text += Boolean_Image(values[id]) + ", ";
    if (id % 8 == 7 && id != ALI::Restriction_Count - 1) {
      Line(text);
      text = std::string(11, ' ');
    }
  }
  text.resize(text.size() - 2);
  Line(text + "),");
}

template <typename T, typename Image>
std::string Parameter_List(const T (&values)[ALI::Parameter_Restriction_Count], Image image) {
  std::string text;
  for (const T& v : values) text += image(v) + ", ";
  text.resize(text.size() - 2);
  return text;
}

std::string Int_Image(int32_t n) { return std::to_string(n); }

}  // namespace

std::string Quoted_Literal_Text(std::string_view text) { return Quoted(text); }

void Generate_Bind_Env() {
  std::vector<Bind_Env::Pair> pairs = Bind_Env::Bind_Environment_Pairs();
  if (pairs.empty()) return;
  Line("   Bind_Env : aliased constant String :=");
  bool first = true;
  for (const Bind_Env::Pair& p : pairs) {
    Line((first ? "     " : "     & ") + Bind_Env_Text(p.Key) + " & " + Bind_Env_Text(p.Value));
    first = false;
  }
  Line("     & ASCII.NUL;");
  G.Bind_Env_Written = true;
}

void Generate_Restrictions_Record() {
  const ALI::ALI_Restriction_Info& r = ALI::Merged_Restrictions;
  Line("      System.Restrictions.Run_Time_Restrictions :=");
  Line("        (Set =>");
  Boolean_List(r.Set);
  Line("         Value => (" + Parameter_List(r.Value, Int_Image) + "),");
  Line("         Violated =>");
  Boolean_List(r.Violated);
  Line("         Count => (" + Parameter_List(r.Count, Int_Image) + "),");
  Line("         Unknown => (" + Parameter_List(r.Unknown, Boolean_Image) + "));");
}

}  // namespace Bindgen::Internal
