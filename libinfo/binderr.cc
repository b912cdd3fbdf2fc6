/*
 * Messages are expanded from templates: a poster classifies the text by its first character,
 * counts it, and sends it to the selected destinations through one common writer. The inserted
 * values are globals that keep their contents after a message, until they are set again or
 * Initialize clears them. The counters belong to Erroutc, so a change made there also moves the
 * limits tested here. Counting comes before writing, and reaching the limit either silences later
 * warnings or raises Unrecoverable_Error.
 */
#include "libinfo/binderr.h"

#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "libinfo/butil.h"
#include "source/erroutc.h"

namespace Binderr {

int32_t Binder_Insert_Nat_1 = 0;
int32_t Binder_Insert_Nat_2 = 0;
Unit_Name_Id Binder_Insert_Unit_1 = Types::No_Name;
Unit_Name_Id Binder_Insert_Unit_2 = Types::No_Name;
File_Name_Id Binder_Insert_File_1 = Types::No_Name;
File_Name_Id Binder_Insert_File_2 = Types::No_Name;
Name_Id Binder_Insert_Name = Types::No_Name;
bool Info_Prefix_Suppressed = false;

namespace {

// The binder counts on the message table's counters.
namespace Shared_Counts = Erroutc;

void Put_Quoted_Name(Name_Id name) {
  Output::Put_Char('"');
  Namet::Put_Name(name);
  Output::Put_Char('"');
}

// Writes on standard error unless verbose messages go to standard output
// only, and also on standard output under verbose messages.
void Write_To_Destinations(std::string_view text, bool info) {
  // With both options set the text is expanded twice, once for each destination, so expansion must
  // not use up or change the insertion values.
  if (!Opt::Verbose_Reasons || Opt::Brief_Binder_Messages) {
    Output::Select_Error_Output();
    Write_Binder_Message_Text(text, info);
    Output::Select_Standard_Output();
  }
  if (Opt::Verbose_Reasons) Write_Binder_Message_Text(text, info);
}

}  // namespace

void Initialize() {
  Binder_Insert_Nat_1 = 0;
  Binder_Insert_Nat_2 = 0;
  Binder_Insert_Unit_1 = Types::No_Name;
  Binder_Insert_Unit_2 = Types::No_Name;
  Binder_Insert_File_1 = Types::No_Name;
  Binder_Insert_File_2 = Types::No_Name;
  Binder_Insert_Name = Types::No_Name;
  Info_Prefix_Suppressed = false;
  Reset_Binder_Counts();
}

int32_t Binder_Error_Count() { return Shared_Counts::Error_Count; }
int32_t Binder_Warning_Count() { return Shared_Counts::Warning_Count; }

// The counters are shared, so this also forgets whatever was counted through Erroutc directly.
void Reset_Binder_Counts() {
  Shared_Counts::Error_Count = 0;
  Shared_Counts::Warning_Count = 0;
}

void Write_Binder_Message_Text(std::string_view text, bool info) {
  // A counted message is already in the sum here, hence '>': with a limit of 2 the second message
  // is still written in full, and at a sum of 3 only the notice appears. Information messages meet
  // the same test without adding to the sum. The 64-bit addition cannot overflow.
  if (int64_t{Shared_Counts::Warning_Count} + Shared_Counts::Error_Count >
      Opt::Maximum_Message_Count) {
    Output::Put_String("error: maximum errors exceeded");
    Output::Put_Line_End();
    return;
  }

  if (text.find('?') != std::string_view::npos) {
    Output::Put_String("warning: ");
  } else if (info) {
    if (!Info_Prefix_Suppressed) Output::Put_String("info:  ");
  } else {
    Output::Put_String("error: ");
  }

  // Being local, these flags make each expansion start from the first values again. With 3 and 42
  // set, "# # #" gives 3 42 42.
  bool first_nat = true;
  bool first_unit = true;
  bool first_file = true;
  for (char c : text) {
    switch (c) {
      case '#':
        Output::Put_Int(first_nat ? Binder_Insert_Nat_1 : Binder_Insert_Nat_2);
        first_nat = false;
        break;
      case '$':
        Output::Put_Char('"');
        // This call loads the name into Shared_Name_Buffer, so a '$' in a template destroys what
        // the caller kept there.
        Butil::Put_Unit_Name(first_unit ? Binder_Insert_Unit_1 : Binder_Insert_Unit_2);
        Output::Put_Char('"');
        first_unit = false;
        break;
      case '{':
        Put_Quoted_Name(first_file ? Binder_Insert_File_1 : Binder_Insert_File_2);
        first_file = false;
        break;
      case '%':
        Put_Quoted_Name(Binder_Insert_Name);
        break;
      case '?':
        break;
      default:
        Output::Put_Char(c);
        break;
    }
  }
  Output::Put_Line_End();
}

void Binder_Message(std::string_view text) {
  bool counted_as_warning = false;
  if (!text.empty() && text.front() == '?') {
    if (Opt::Warnings_Handling == Opt::Suppress) return;
    // Only the counter differs in this mode; the writer still finds the '?' and puts "warning: "
    // in front.
    if (Opt::Warnings_Handling == Opt::Treat_As_Error) {
      ++Shared_Counts::Error_Count;
    } else {
      ++Shared_Counts::Warning_Count;
      counted_as_warning = true;
    }
  } else {
    ++Shared_Counts::Error_Count;
  }

  Write_To_Destinations(text, false);

  // Said once, by the warning that reaches the limit (not again by every
  // later error while the count stays there).
  if (counted_as_warning && Shared_Counts::Warning_Count == Opt::Maximum_Message_Count) {
    Output::Select_Error_Output();
    Output::Put_String_Line("maximum number of warnings reached");
    Output::Put_String_Line("further warnings will be suppressed");
    Output::Select_Standard_Output();
    // The option itself changes, so later warnings return at the top of this function, uncounted.
    // Resetting the counts does not bring them back.
    Opt::Warnings_Handling = Opt::Suppress;
  }

  // Tested after the writing, so the error that reaches the limit is handed to the writer before
  // the fatal line and the exception.
  if (Shared_Counts::Error_Count == Opt::Maximum_Message_Count) {
    Output::Select_Error_Output();
    Output::Put_String_Line("fatal error: maximum number of errors exceeded");
    Output::Select_Standard_Output();
    Types::Raise(Types::Unrecoverable_Error);
  }
}

void Binder_Message(std::string_view text, std::string_view file) {
  // The value stays set after the call. A second '{' in the text takes whatever
  // Binder_Insert_File_2 holds.
  Binder_Insert_File_1 = Namet::Find_Name_For_Text(file);
  Binder_Message(text);
}

void Binder_Info_Message(std::string_view text) { Write_To_Destinations(text, true); }

void Binder_Summary() {
  // No destination is selected here: the summary goes to the current one, which the posters leave
  // as standard output.
  if (!Opt::Verbose_Reasons) return;
  Output::Put_Line_End();
  int32_t errors = Shared_Counts::Error_Count;
  int32_t warnings = Shared_Counts::Warning_Count;
  Erroutc::Write_Error_Count(errors);
  if (warnings > 0) Erroutc::Write_Warning_Count(warnings);
  Output::Put_Line_End();
}

}  // namespace Binderr
