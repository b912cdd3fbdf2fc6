/*
 * Reads a generated Ada main package line by line and writes a C main program from it. Recognise
 * fills a Main_Program with the names of the init, final and entry routines, the elaboration calls
 * and the main subprogram's link name; Translate builds the C text from that record alone. The
 * reading relies on the layout of the generated text, such as its three-space indentation and one
 * statement a line, rather than on parsing Ada.
 */
#include "standin/binder_body.h"

#include <cctype>
#include <sstream>

#include "standin/compile.h"

namespace Binder_Body {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  // Carriage returns are stripped too, so text with CRLF line ends matches the same patterns. A
  // blank line becomes empty, so Recognise calls line.back() only after a match has shown there is
  // text.
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool Starts(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The word after a leading keyword ("procedure x is" -> "x").
std::string Word_After(const std::string& line, size_t at) {
  size_t b = at;
  while (b < line.size() &&
         (std::isalnum(static_cast<unsigned char>(line[b])) || line[b] == '_' || line[b] == '.'))
    ++b;
  return line.substr(at, b - at);
}

}  // namespace

bool Recognise(const std::string& text, Main_Program& p, std::string& error) {
  std::istringstream in(text);
  std::string raw;
  std::string current;  // the top-level procedure being read
  bool in_statements = false;
  bool saw_package = false;
  std::string previous;
  std::vector<std::string> lines;
  while (std::getline(in, raw)) lines.push_back(raw);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = Lower(Trim(lines[i]));
    // Exactly three leading spaces mark the package's own routines; nested ones sit deeper and
    // must not replace current.
    bool top = Starts(lines[i], "   ") && !Starts(lines[i], "    ");
    if (Starts(line, "package body ")) {
      p.Package = Word_After(line, 13);
      saw_package = true;
      continue;
    }
    if (top && (Starts(line, "procedure ") || Starts(line, "function "))) {
      size_t at = line.find(' ') + 1;
      std::string name = Word_After(line, at);
      bool is_function = Starts(line, "function ");
      bool heading = line.size() >= 3 && line.compare(line.size() - 3, 3, " is") == 0;
      bool with_args = i + 1 < lines.size() && Lower(Trim(lines[i + 1])).rfind("(argc", 0) == 0;
      if (name == "ada_main_program" && line.back() == ';') {
        p.Main_Is_Function = is_function;
        continue;
      }
      if (heading || with_args) {
        current = name;
        in_statements = false;
        if (name != "finalize_library" && name != "call_main_subprogram" &&
            name != "device_initialization" && name != p.Init_Name && name != p.Final_Name &&
            (with_args || (is_function && line.find("return integer") != std::string::npos) ||
             !is_function)) {
          // Candidate entry; the init and final routines are told apart below.
          if (with_args || line.find("return integer") != std::string::npos) {
            // A later candidate replaces an earlier one, and one that proves to be the init or
            // final routine is cleared at its import line below.
            p.Entry_Name = name;
            p.Entry_Is_Function = is_function;
            p.Entry_Has_Arguments = with_args;
          }
        }
      }
      continue;
    }
    if (top && line == "begin") {
      in_statements = true;
      continue;
    }
    if (line.find("pragma import (ada, ada_main_program,") == 0) {
      // Lowering keeps the length, so positions found in the lowered line also fit the original,
      // from which the link name is cut with its letter case intact.
      size_t q1 = line.find('"'), q2 = line.rfind('"');
      if (q1 != std::string::npos && q2 > q1)
        p.Main_Link_Name = Trim(lines[i]).substr(q1 + 1, q2 - q1 - 1);
      continue;
    }
    // The init routine is known by the runtime symbol imported inside it, not by its name. This
    // line must precede its elaboration calls, which are collected only while current equals
    // Init_Name.
    if (line.find("\"__vorn_runtime_initialize\"") != std::string::npos) {
      p.Init_Name = current;
      if (p.Entry_Name == current) p.Entry_Name.clear();
    }
    if (line.find("\"__vorn_runtime_finalize\"") != std::string::npos) {
      p.Final_Name = current;
      if (p.Entry_Name == current) p.Entry_Name.clear();
    }
    if (!in_statements) continue;
    if (Starts(line, "set_exit_status (")) {
      p.Sets_Exit_Status = true;
      // The prefix is 17 characters long and atoi stops at the parenthesis, so "set_exit_status
      // (1);" gives 1.
      p.Exit_Status = std::atoi(line.c_str() + 17);
      continue;
    }
    size_t tick = line.find('\'');
    if (tick != std::string::npos && line.back() == ';' && current == p.Init_Name) {
      // In "a.b'elab_spec;" the tick is at 3 and the length is 14, so 9 characters from index 4
      // give "elab_spec" without the semicolon.
      std::string attribute = line.substr(tick + 1, line.size() - tick - 2);
      std::string unit = line.substr(0, tick);
      if (unit == p.Package) continue;  // the generated package's own body
      if (attribute == "elab_spec")
        p.Calls.push_back({unit, false});
      else if (attribute == "elab_body" || attribute == "elab_subp_body")
        p.Calls.push_back({unit, true});
    }
    previous = line;
  }
  if (!saw_package) {
    error = "generated main program body expected";
    return false;
  }
  if (p.Entry_Name.empty() && !p.Main_Link_Name.empty()) p.Entry_Name = "main";
  return true;
}

std::string Translate(const Main_Program& p) {
  std::string out =
      "/* Main program of package " + p.Package + ", made by the stand-in compiler. */\n";
  out +=
      "extern void __vorn_runtime_initialize(int);\n"
      "extern void __vorn_runtime_finalize(void);\n"
      "extern void __vorn_initialize(void *);\n"
      "extern void __vorn_finalize(void);\n"
      "extern void __vorn_set_exit_status(int);\n"
      "extern void system__standard_library__adafinal(void);\n"
      "extern int vorn_argc;\nextern char **vorn_argv;\nextern char **vorn_envp;\n"
      "extern int vorn_exit_status;\n";
  for (const Elaboration_Call& c : p.Calls)
    out += "extern void " + Standin_Compile::Elaboration_Symbol(c.Unit, c.Is_Body) + "(void);\n";
  if (!p.Main_Link_Name.empty())
    out += std::string("extern ") + (p.Main_Is_Function ? "int " : "void ") + p.Main_Link_Name +
           "(void);\n";
  // The flag makes a repeated init call return at once. The final routine clears it before its
  // work, so a second final call does nothing and a later init elaborates again.
  out += "static int elaborated;\n";
  out += "void " + p.Init_Name +
         "(void) {\n  if (elaborated) return;\n  elaborated = 1;\n"
         "  __vorn_runtime_initialize(1);\n";
  // Calls keep the order in which they were read, since a unit may depend on those elaborated
  // before it.
  for (const Elaboration_Call& c : p.Calls)
    out += "  " + Standin_Compile::Elaboration_Symbol(c.Unit, c.Is_Body) + "();\n";
  out += "}\n";
  out += "void " + p.Final_Name +
         "(void) {\n  if (!elaborated) return;\n  elaborated = 0;\n"
         "  __vorn_runtime_finalize();\n  system__standard_library__adafinal();\n}\n";
  if (!p.Entry_Name.empty()) {
    out += "int " + p.Entry_Name + "(int argc, char **argv, char **envp) {\n";
    out += "  int result = 0;\n";
    // The arguments are stored only while vorn_argc is still 0, but the environment is replaced on
    // each call.
    out += "  if (vorn_argc == 0) { vorn_argc = argc; vorn_argv = argv; }\n  vorn_envp = envp;\n";
    if (p.Sets_Exit_Status)
      out += "  __vorn_set_exit_status(" + std::to_string(p.Exit_Status) + ");\n";
    out += "  __vorn_initialize((void *)0);\n  " + p.Init_Name + "();\n";
    if (!p.Main_Link_Name.empty()) {
      if (p.Main_Is_Function)
        out += "  result = " + p.Main_Link_Name + "();\n";
      else
        out += "  " + p.Main_Link_Name + "();\n";
    }
    out += "  " + p.Final_Name + "();\n  __vorn_finalize();\n";
    // A main function's result is returned directly; for a procedure the status is read after
    // finalization, so a change made during shutdown still counts.
    out +=
        p.Main_Is_Function ? "  return result;\n" : "  (void)result;\n  return vorn_exit_status;\n";
    out += "}\n";
  }
  return out;
}

}  // namespace Binder_Body
