// The invocation graph that library files carry: constructs that elaboration
// may execute, the relations between them, and the interned signatures that
// identify both.  Part of the unit ALI (its tables live beside the others).
#pragma once

#include <cstdint>

#include "core/table.h"
#include "core/types.h"

namespace ALI {

using Types::Name_Id;

using IC_Id = int32_t;  // Invocation_Constructs entry, from 1; 0 none
using IR_Id = int32_t;  // Invocation_Relation entry, from 1; 0 none
using IS_Id = int32_t;  // Invocation_Signatures entry, from 1; 0 none
inline constexpr IC_Id No_Invocation_Construct = 0;
inline constexpr IR_Id No_Invocation_Relation = 0;
inline constexpr IS_Id No_Invocation_Signature = 0;
inline bool Present_IC(IC_Id id) { return id != 0; }
inline bool Present_IR(IR_Id id) { return id != 0; }
inline bool Present_IS(IS_Id id) { return id != 0; }

enum Graph_Line_Kind : uint8_t {
  Invocation_Construct_Line,         // 'c'
  Invocation_Graph_Attributes_Line,  // 'a'
  Invocation_Relation_Line,          // 'r'
};

enum Construct_Kind : uint8_t {
  Elaborate_Body_Procedure,  // 'b'
  Elaborate_Spec_Procedure,  // 's'
  Regular_Construct,         // 'Z'
};

enum Placement_Kind : uint8_t {
  In_Body,                   // 'b'
  In_Spec,                   // 's'
  No_Declaration_Placement,  // 'Z'
};

enum Graph_Encoding_Kind : uint8_t {
  Endpoints_Encoding,  // 'e'
  Full_Path_Encoding,  // 'f'
  No_Encoding,         // 'Z'
};

// Codes 'a' .. 's' in order, then 'Z'.
enum Relation_Kind : uint8_t {
  Accept_Alternative,
  Access_Taken,
  Call,
  Controlled_Adjustment,
  Controlled_Finalization,
  Controlled_Initialization,
  Default_Initial_Condition_Verification,
  Initial_Condition_Verification,
  Instantiation,
  Internal_Controlled_Adjustment,
  Internal_Controlled_Finalization,
  Internal_Controlled_Initialization,
  Invariant_Verification,
  Postcondition_Verification,
  Protected_Entry_Call,
  Protected_Subprogram_Call,
  Task_Activation,
  Task_Entry_Call,
  Type_Initialization,
  No_Invocation,
};

inline constexpr char Relation_Kind_Codes[] = "abcdefghijklmnopqrsZ";

struct Invocation_Construct_Entry {
  Placement_Kind Body_Placement;
  Construct_Kind Kind;
  IS_Id Signature;
  Placement_Kind Spec_Placement;
};

struct Invocation_Relation_Entry {
  Name_Id Extra;  // No_Name for none
  IS_Id Invoker;
  Relation_Kind Kind;
  IS_Id Target;
};

struct Invocation_Signature_Entry {
  int32_t Column;
  int32_t Line;
  Name_Id Locations;  // No_Name for none
  Name_Id Name;
  Name_Id Scope;
};

extern constinit Tables::Table<Invocation_Construct_Entry, 1, 2500, 200> Invocation_Constructs;
extern constinit Tables::Table<Invocation_Relation_Entry, 1, 2500, 200> Invocation_Relation;
extern constinit Tables::Table<Invocation_Signature_Entry, 1, 2500, 200> Invocation_Signatures;

// Construction.
void Add_Invocation_Construct(Placement_Kind Body_Placement, Construct_Kind Kind, IS_Id Signature,
                              Placement_Kind Spec_Placement, bool Update_Units = true);
void Append_Invocation_Relation(Name_Id Extra, IS_Id Invoker, Relation_Kind Kind, IS_Id Target,
                                bool Update_Units = true);
IS_Id Find_Or_Add_Invocation_Signature(int32_t Column, int32_t Line, Name_Id Locations,
                                       Name_Id Name, Name_Id Scope);
void Record_Graph_Encoding(Graph_Encoding_Kind Encoding, bool Update_Units = true);

// The longest signature text (scope "__" name "__" line "_" column, and
// "__" locations when present) that can be hashed, and the length of the
// text of a signature whose names are all entered (0 otherwise).  A reader
// of outside input rejects a longer one before it is added.
inline constexpr int32_t Signature_Text_Limit = 2052;
int64_t Signature_Text_Length(int32_t Column, int32_t Line, Name_Id Locations, Name_Id Name,
                              Name_Id Scope);

// The hash of a signature's text (scope "__" name "__" line "_" column, and
// "__" locations when present), h := h * 65599 + character.
uint32_t Signature_Hash(int32_t Column, int32_t Line, Name_Id Locations, Name_Id Name,
                        Name_Id Scope);

// Queries; a 0 id fails an internal check.
Placement_Kind Body_Placement(IC_Id id);
Construct_Kind Kind(IC_Id id);
IS_Id Signature(IC_Id id);
Placement_Kind Spec_Placement(IC_Id id);
Name_Id Extra(IR_Id id);
IS_Id Invoker(IR_Id id);
Relation_Kind Relation_Kind_Of(IR_Id id);  // the Kind of a relation
IS_Id Target(IR_Id id);
int32_t Column(IS_Id id);
int32_t Line(IS_Id id);
Name_Id Locations(IS_Id id);
Name_Id Name(IS_Id id);
Name_Id Scope(IS_Id id);

// Iteration, over all entries or over one unit's range.
using IC_Processor = void (*)(IC_Id);
using IR_Processor = void (*)(IR_Id);
void Visit_Invocation_Constructs(IC_Processor Processor);
void Visit_Invocation_Constructs(int32_t Unit, IC_Processor Processor);
void Visit_Invocation_Relations(IR_Processor Processor);
void Visit_Invocation_Relations(int32_t Unit, IR_Processor Processor);

// Codes of the G lines.  The *_Of_Code forms answer false for a letter that
// is no code (and leave Result unchanged).
bool Line_Kind_Of_Code(char code, Graph_Line_Kind& Result);
bool Construct_Kind_Of_Code(char code, Construct_Kind& Result);
bool Placement_Of_Code(char code, Placement_Kind& Result);
bool Encoding_Of_Code(char code, Graph_Encoding_Kind& Result);
bool Relation_Kind_Of_Code(char code, Relation_Kind& Result);
char Code_Of_Line_Kind(Graph_Line_Kind kind);
char Code_Of_Construct_Kind(Construct_Kind kind);
char Code_Of_Placement(Placement_Kind kind);
char Code_Of_Encoding(Graph_Encoding_Kind kind);
char Code_Of_Relation_Kind(Relation_Kind kind);

// The three tables reset and the signature index emptied (start-up and
// Reset_ALI_Tables).
void Reset_Invocation_Tables();
// A count that changes with each Reset_Invocation_Tables: a signature id
// kept while it stays the same still names the same signature.
uint32_t Invocation_Tables_Generation();

}  // namespace ALI
