#include "core/snames.h"

#include <iterator>
#include <string>
#include <string_view>

#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/table.h"

namespace Snames {

namespace {

// The positions of the groups in the list, as every program numbers them.
constexpr int32_t Position(Name_Id id) { return id - First_Predefined_Name; }
static_assert(Position(First_Operator_Name) == 165 && Position(Last_Operator_Name) == 183);
static_assert(Position(First_Pragma_Name) == 184 &&
              Position(Last_Configuration_Pragma_Name) == 260);
static_assert(Position(Last_Pragma_Name) == 420);
static_assert(Position(First_Convention_Name) == 421 && Position(Last_Convention_Name) == 447);
static_assert(Position(First_Attribute_Name) == 576 && Position(Last_Attribute_Name) == 758);
static_assert(Position(First_Function_Attribute_Name) == 721);
static_assert(Position(Last_Function_Attribute_Name) == 746);
static_assert(Position(First_Procedure_Attribute_Name) == 747);
static_assert(Position(Last_Procedure_Attribute_Name) == 750);
static_assert(Position(First_Entity_Attribute_Name) == 751);
static_assert(Position(First_Type_Attribute_Name) == 756);
static_assert(Position(First_Dual_Name) == 759 && Position(Last_Dual_Name) == 762);
static_assert(Position(First_Locking_Policy_Name) == 763);
static_assert(Position(Last_Partition_Elaboration_Policy_Name) == 773);
static_assert(Position(First_Check_Name) == 788 && Position(Last_Check_Name) == 816);
static_assert(Position(First_Ada_83_Reserved_Word) == 817);
static_assert(Position(Last_Ada_83_Reserved_Word) == 874);
static_assert(Position(Name_Some) == 929 && Name_Some == Last_Predefined_Name);
// The two ends differ by 929, the position of Name_Some, so the list fills the range without a
// gap.
static_assert(First_Predefined_Name == -399'999'741 && Last_Predefined_Name == -399'998'812);
// Attribute names take positions 576 to 758, that is ids 0 to 182, and the dual names follow
// directly: 759 - 576 = 183.
static_assert(Attribute_Cpu == 183 && Attribute_Interrupt_Priority == 185);
static_assert(Pragma_Weak_External == 236 && Pragma_Cpu == 237 && Unknown_Pragma == 248);

struct Convention_Identifier {
  Name_Id Name;
  Convention_Id Convention;
};
static_assert(sizeof(Convention_Identifier) == 8);

// Holds the synonyms, which lie outside the run of convention names. Its first index is 1, where
// the searches below start.
constinit Tables::Table<Convention_Identifier, 1, 50, 200> Name_Convention_Identifiers{
    "Name_Convention_Identifiers"};

// Both ends belong to the range. It works because ids follow the order of the list.
bool In(Name_Id id, Name_Id first, Name_Id last) { return id >= first && id <= last; }

bool Names_Extra_Pragma(Name_Id id) {
  for (Name_Id n : Extra_Pragma_Names)
    if (n == id) return true;
  return false;
}

// The conventions of the names "ada" to "stubbed", in list order.
constexpr Convention_Id Convention_Of_Name[] = {
    Convention_Ada,
    Convention_Ada_Pass_By_Copy,
    Convention_Ada_Pass_By_Reference,
    Convention_Assembler,
    Convention_Id(Convention_C_Variadic_0 + 0),
    Convention_Id(Convention_C_Variadic_0 + 1),
    Convention_Id(Convention_C_Variadic_0 + 2),
    Convention_Id(Convention_C_Variadic_0 + 3),
    Convention_Id(Convention_C_Variadic_0 + 4),
    Convention_Id(Convention_C_Variadic_0 + 5),
    Convention_Id(Convention_C_Variadic_0 + 6),
    Convention_Id(Convention_C_Variadic_0 + 7),
    Convention_Id(Convention_C_Variadic_0 + 8),
    Convention_Id(Convention_C_Variadic_0 + 9),
    Convention_Id(Convention_C_Variadic_0 + 10),
    Convention_Id(Convention_C_Variadic_0 + 11),
    Convention_Id(Convention_C_Variadic_0 + 12),
    Convention_Id(Convention_C_Variadic_0 + 13),
    Convention_Id(Convention_C_Variadic_0 + 14),
    Convention_Id(Convention_C_Variadic_0 + 15),
    Convention_Id(Convention_C_Variadic_0 + 16),
    Convention_COBOL,
    Convention_CPP,
    Convention_Fortran,
    Convention_Intrinsic,
    Convention_Stdcall,
    Convention_Stubbed,
};
// Convention_Of_Name is indexed by the distance from the first convention name, so it needs one
// entry for each of the 447 - 421 + 1 = 27 names. A right size does not prove a right order, so
// two entries are pinned as well: 4 conventions and 17 variadic ones come before "cobol", which
// gives 21.
static_assert(std::size(Convention_Of_Name) == Last_Convention_Name - First_Convention_Name + 1);
static_assert(Name_Cobol - First_Convention_Name == 21 &&
              Name_Stdcall - First_Convention_Name == 25);

// Single characters have ids by their code and are not in the list, so the convention lookups must
// test for this name separately.
constexpr Name_Id Name_C = Types::First_Name_Id + 'c';

// The list as the name table stores it: each '#' after a name becomes the
// NUL that ends the stored text.
constexpr size_t Stored_List_Length = sizeof Predefined_Name_Text - 2;  // without "#" and NUL
// The text ends in two '#': the first closes the last name and is kept as its NUL, the second is
// left out.
static_assert(Predefined_Name_Text[Stored_List_Length] == '#' &&
              Predefined_Name_Text[Stored_List_Length - 1] == '#');
// Wraps the array because a function, the lambda below included, cannot return a bare array.
struct Stored_List {
  char Chars[Stored_List_Length];
};
constexpr Stored_List Stored_Names = [] {
  Stored_List list{};
  for (size_t i = 0; i < Stored_List_Length; ++i)
    list.Chars[i] = Predefined_Name_Text[i] == '#' ? '\0' : Predefined_Name_Text[i];
  return list;
}();
// The number of names; -1 when one is a single character (those are never
// entered) or empty.
constexpr int32_t Stored_Name_Count() {
  int32_t n = 0;
  size_t length = 0;
  for (char c : Stored_Names.Chars) {
    if (c != '\0') {
      ++length;
      continue;
    }
    // The length excludes the NUL, so 2 is the shortest name accepted.
    if (length < 2) return -1;
    ++n;
    length = 0;
  }
  return n;
}
static_assert(Stored_Name_Count() == Predefined_Name_Count);

}  // namespace

void Initialize() { Enter_Predefined_Names(); }

void Enter_Predefined_Names() {
  Name_Id last = Types::No_Name;
  // The last id in use is the one just below the first predefined name, so the table has nothing
  // beyond its starting entries.
  if (Namet::Last_Name_Id() == First_Predefined_Name - 1) {
    // A fresh table, which holds none of them: all in one step, as entering
    // them one by one would, leaving the last in Shared_Name_Buffer.
    Namet::Enter_Distinct_Names({Stored_Names.Chars, Stored_List_Length});
    last = Namet::Last_Name_Id();
    Namet::Load_Name(last);
  } else {
    std::string_view list(Stored_Names.Chars, Stored_List_Length);
    // Each name ends in a NUL, so find succeeds for each one. With "ab", NUL, "cd", NUL, the
    // starts are 0 and 3, and the next start, 6, equals the size and ends the loop.
    for (size_t start = 0; start < list.size();) {
      size_t end = list.find('\0', start);
      // Append_Text adds to what the buffer holds, so the previous name must go first.
      Namet::Shared_Name_Buffer.Current_Length = 0;
      Namet::Append_Text(list.substr(start, end - start));
      last = Namet::Find_Name(Namet::Shared_Name_Buffer);
      start = end + 1;
    }
  }
  // The constants are fixed ids, so a list entered at other ids would make the range tests below
  // classify wrong names. Checking the last one covers both branches.
  Types::Internal_Check(last == Last_Predefined_Name, "snames.cc: predefined names out of order");

  // Starts from an empty table so that a repeated call does not pile up the synonyms.
  Name_Convention_Identifiers.Reset_Table();
  Add_Convention_Identifier(Name_Asm, Convention_Assembler);
  Add_Convention_Identifier(Name_Assembly, Convention_Assembler);
  Add_Convention_Identifier(Name_Default, Convention_C);
  Add_Convention_Identifier(Name_External, Convention_C);
  Add_Convention_Identifier(Name_C_Plus_Plus, Convention_CPP);
  Add_Convention_Identifier(Name_Dll, Convention_Stdcall);
  Add_Convention_Identifier(Name_Win32, Convention_Stdcall);
}

bool Is_Reserved_Word_Name(Name_Id id) {
  // A zero byte rules the name out for all language versions; the switch then takes away words
  // that the version in force does not reserve yet.
  if (Namet::Name_Byte_Info(id) == 0) return false;
  switch (Opt::Language_Version_In_Force) {
    case Opt::Ada_83:
      // These words came with Ada 95. The later words are missing from Ada 83 too, hence the fall
      // through.
      if (In(id, Name_Abstract, Name_Tagged)) return false;
      [[fallthrough]];
    case Opt::Ada_95:
      if (id == Name_Interface || id == Name_Synchronized || id == Name_Some) return false;
      // Reserved in these two versions just when the debug flag .D is set.
      if (id == Name_Overriding) return Debug::Dotted_Flag('D');
      return true;
    case Opt::Ada_2005:
      return id != Name_Some;
    default:
      return true;
  }
}

// Takes the dual names too, so its range is wider than that of Names_Attribute. The first dual
// name gives 759 - 576 = 183, which is Attribute_Cpu.
Attribute_Id Attribute_Id_Of(Name_Id id) {
  Types::Internal_Check(In(id, First_Attribute_Name, Last_Dual_Name),
                        "snames.cc: not an attribute name");
  return static_cast<Attribute_Id>(id - First_Attribute_Name);
}

Pragma_Id Pragma_Id_Of(Name_Id id) {
  if (In(id, First_Pragma_Name, Last_Pragma_Name))
    return static_cast<Pragma_Id>(id - First_Pragma_Name);
  for (size_t i = 0; i < std::size(Extra_Pragma_Names); ++i)
    if (Extra_Pragma_Names[i] == id) return static_cast<Pragma_Id>(Pragma_Cpu + i);
  return Unknown_Pragma;
}

// Raises Program_Error for a name that is no convention. Names_Convention accepts the same names
// by the same three steps, so a caller can test with it first, and a change to one must be made in
// the other.
Convention_Id Convention_Id_Of(Name_Id id) {
  if (In(id, First_Convention_Name, Last_Convention_Name))
    return Convention_Of_Name[id - First_Convention_Name];
  if (id == Name_C) return Convention_C;
  for (int32_t i = 1; i <= Name_Convention_Identifiers.Last_Index(); ++i)
    if (Name_Convention_Identifiers[i].Name == id) return Name_Convention_Identifiers[i].Convention;
  Types::Raise(Types::Program_Error, "snames.cc:" + std::to_string(__LINE__) + " explicit raise");
}

// Gives the main name of a convention, never a synonym: "asm" leads to Convention_Assembler, and
// that leads back to Name_Assembler.
Name_Id Convention_Name_Of(Convention_Id convention) {
  switch (convention) {
    case Convention_Ada:
      return Name_Ada;
    case Convention_Intrinsic:
      return Name_Intrinsic;
    // Entry and Protected have names here although Convention_Of_Name has no entry for them.
    case Convention_Entry:
      return Name_Entry;
    case Convention_Protected:
      return Name_Protected;
    case Convention_Ada_Pass_By_Copy:
      return Name_Ada_Pass_By_Copy;
    case Convention_Ada_Pass_By_Reference:
      return Name_Ada_Pass_By_Reference;
    case Convention_Assembler:
      return Name_Assembler;
    case Convention_C:
      return Name_C;
    case Convention_CPP:
      return Name_Cpp;
    case Convention_COBOL:
      return Name_Cobol;
    case Convention_Fortran:
      return Name_Fortran;
    case Convention_Stdcall:
      return Name_Stdcall;
    default:
      // Names and conventions of this group both run consecutively, so the distance carries over:
      // variadic 3 gives Name_C_Variadic_0 + 3. Whatever is left is named as stubbed.
      if (convention >= Convention_C_Variadic_0 && convention <= Convention_C_Variadic_16)
        return Name_C_Variadic_0 + (convention - Convention_C_Variadic_0);
      return Name_Stubbed;
  }
}

// Does not look for an earlier entry. The searches run from index 1 and stop at the first match,
// so the earlier of two entries for a name wins.
void Add_Convention_Identifier(Name_Id id, Convention_Id convention) {
  Name_Convention_Identifiers.Add_Item({id, convention});
}

bool Names_Attribute(Name_Id id) {
  // Elab_Subp_Body lies inside the range but counts as an attribute in Quillmap mode alone.
  return In(id, First_Attribute_Name, Last_Attribute_Name) &&
         (id != Name_Elab_Subp_Body || Opt::Quillmap_Mode);
}

bool Names_Configuration_Pragma(Name_Id id) {
  return In(id, First_Pragma_Name, Last_Configuration_Pragma_Name) ||
         id == Name_Default_Scalar_Storage_Order || id == Name_Fast_Math;
}

bool Names_Convention(Name_Id id) {
  if (In(id, First_Convention_Name, Last_Convention_Name) || id == Name_C) return true;
  for (int32_t i = 1; i <= Name_Convention_Identifiers.Last_Index(); ++i)
    if (Name_Convention_Identifiers[i].Name == id) return true;
  return false;
}

bool Names_Entity_Attribute(Name_Id id) {
  // Runs to the end of the attributes, so the type attributes, positions 756 to 758, count as
  // entity attributes too.
  return In(id, First_Entity_Attribute_Name, Last_Attribute_Name);
}
bool Names_Function_Attribute(Name_Id id) {
  return In(id, First_Function_Attribute_Name, Last_Function_Attribute_Name);
}
bool Names_Procedure_Attribute(Name_Id id) {
  return In(id, First_Procedure_Attribute_Name, Last_Procedure_Attribute_Name);
}
bool Names_Type_Attribute(Name_Id id) {
  return In(id, First_Type_Attribute_Name, Last_Attribute_Name);
}
bool Names_Predefined_Operator(Name_Id id) {
  return In(id, First_Operator_Name, Last_Operator_Name);
}
bool Names_Pragma(Name_Id id) {
  // The range test comes first and saves the search for the names inside it.
  return In(id, First_Pragma_Name, Last_Pragma_Name) || Names_Extra_Pragma(id);
}
// These names, positions 759 to 762, follow the attributes, and Names_Attribute refuses them;
// Attribute_Id_Of still numbers them.
bool Names_Dual_Pragma_Attribute(Name_Id id) { return In(id, First_Dual_Name, Last_Dual_Name); }
bool Names_Locking_Policy(Name_Id id) {
  return In(id, First_Locking_Policy_Name, Last_Locking_Policy_Name);
}
bool Names_Queuing_Policy(Name_Id id) {
  return In(id, First_Queuing_Policy_Name, Last_Queuing_Policy_Name);
}
bool Names_Task_Dispatching_Policy(Name_Id id) {
  return In(id, First_Task_Dispatching_Policy_Name, Last_Task_Dispatching_Policy_Name);
}
bool Names_Partition_Elaboration_Policy(Name_Id id) {
  return In(id, First_Partition_Elaboration_Policy_Name, Last_Partition_Elaboration_Policy_Name);
}

}  // namespace Snames
