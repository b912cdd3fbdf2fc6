/*
 * Stores invocation graph data in three append-only tables: constructs and relations refer to
 * signatures by id, and a signature with the same five fields is stored only once. Callers first
 * obtain a signature id from Find_Or_Add_Invocation_Signature, then pass it to the functions that
 * add constructs and relations. Those can also extend the id range of the last entry in Unit,
 * which the per-unit visitors later walk. Resetting clears the tables and the signature index
 * together, because the index holds nothing but ids into the signature table. The remaining
 * functions translate between one-character codes and enumerators.
 */
#include "libinfo/ali_invocation.h"

#include <vector>

#include "core/flat_map.h"
#include "core/namet.h"
#include "libinfo/ali.h"

namespace ALI {

constinit Tables::Table<Invocation_Construct_Entry, 1, 2500, 200> Invocation_Constructs{
    "Invocation_Constructs"};
constinit Tables::Table<Invocation_Relation_Entry, 1, 2500, 200> Invocation_Relation{
    "Invocation_Relation"};
constinit Tables::Table<Invocation_Signature_Entry, 1, 2500, 200> Invocation_Signatures{
    "Invocation_Signatures"};

namespace {

uint32_t Tables_Generation = 0;  // see Invocation_Tables_Generation

// The index is keyed by the five fields themselves: equal keys are equal
// fields, so any hash of them finds the same ids.  (Signature_Hash, over the
// signature's text, gives the same answers at a far higher cost.)
uint32_t Index_Hash(int32_t column, int32_t line, Name_Id locations, Name_Id name, Name_Id scope) {
  // The casts to uint32_t stop a negative field from sign-extending into the upper half of the
  // 64-bit state. Multiplying between fields makes their order matter, so swapping line and column
  // normally gives another hash.
  uint64_t h = static_cast<uint32_t>(scope);
  h = (h * 0x9E37'79B9'7F4A'7C15ULL) ^ static_cast<uint32_t>(name);
  h = (h * 0x9E37'79B9'7F4A'7C15ULL) ^ static_cast<uint32_t>(line);
  h = (h * 0x9E37'79B9'7F4A'7C15ULL) ^ static_cast<uint32_t>(column);
  h = (h * 0x9E37'79B9'7F4A'7C15ULL) ^ static_cast<uint32_t>(locations);
  h *= 0xBF58'476D'1CE4'E5B9ULL;
  // The high half is returned because multiplication carries upwards, so those bits depend on more
  // of the input than the low ones.
  return static_cast<uint32_t>(h >> 32);
}

// The signature index over the signatures' ids, the fields compared in the
// table itself.  Kept at most half full.
constinit Flat_Maps::Flat_Index Signature_Index{1024, 2};

// Whether a signature whose names (scope, name and locations with its two
// separators) are NAMES_LENGTH characters long fits the signature text, with
// ten digits at most for each number.
bool Fits_Signature_Text(int64_t names_length) {
  // The constants are the two "__" separators, ten digits for the line, one "_" and ten digits for
  // the column, 25 in all: names of 100 characters are counted as 125. Ten digits cover any
  // non-negative int32_t, so a true result holds whatever the numbers are, while a false one may
  // only mean that the numbers are shorter than assumed.
  return names_length + 2 + 2 + 10 + 1 + 10 <= Signature_Text_Limit;
}

// A signature's text is built in a buffer of Signature_Text_Limit
// characters: one that does not fit stops the program with the buffer's
// overflow message, as building it does.
void Check_Signature_Fits(int32_t column, int32_t line, Name_Id locations, Name_Id name,
                          Name_Id scope) {
  bool valid = Namet::Is_Valid_Name_Id(name) && Namet::Is_Valid_Name_Id(scope) &&
               (locations == Types::No_Name || Namet::Is_Valid_Name_Id(locations));
  // Fast path: valid names and non-negative numbers let the worst-case length settle the question
  // without building any text. Everything else falls through to Signature_Hash, which is called
  // only for its overflow stop, hence the discarded result. A text that turns out to fit there
  // simply returns, and the signature is accepted.
  if (valid && column >= 0 && line >= 0) {
    int64_t names = static_cast<int64_t>(Namet::Name_Length_Of(scope)) +
                    Namet::Name_Length_Of(name) +
                    (locations == Types::No_Name ? 0 : 2 + Namet::Name_Length_Of(locations));
    if (Fits_Signature_Text(names)) return;
  }
  (void)Signature_Hash(column, line, locations, name, scope);
}

}  // namespace

int64_t Signature_Text_Length(int32_t column, int32_t line, Name_Id locations, Name_Id name,
                              Name_Id scope) {
  if (!Namet::Is_Valid_Name_Id(name) || !Namet::Is_Valid_Name_Id(scope) ||
      (locations != Types::No_Name && !Namet::Is_Valid_Name_Id(locations)))
    return 0;
  auto digits = [](int64_t v) {
    // Starts at one so that zero counts as one digit, and adds one for a minus sign: -45 takes one
    // division and gives 2 + 1 = 3.
    int64_t n = 1;
    for (; v >= 10 || v <= -10; v /= 10) ++n;
    return n + (v < 0 ? 1 : 0);
  };
  return int64_t{Namet::Name_Length_Of(scope)} + 2 + Namet::Name_Length_Of(name) + 2 +
         digits(line) + 1 + digits(column) +
         (locations == Types::No_Name ? 0 : 2 + Namet::Name_Length_Of(locations));
}

uint32_t Signature_Hash(int32_t column, int32_t line, Name_Id locations, Name_Id name,
                        Name_Id scope) {
  // The text is built in a bounded buffer: a longer signature stops the
  // program with the buffer's overflow message.
  Namet::Local_Name_Builder<Signature_Text_Limit> text;
  Namet::Append_Name(text, scope);
  Namet::Append_Text_To(text, "__");
  Namet::Append_Name(text, name);
  Namet::Append_Text_To(text, "__");
  // The line comes before the column in the text, the reverse of the parameter order.
  Namet::Append_Nat_To(text, line);
  Namet::Append_Text_To(text, "_");
  Namet::Append_Nat_To(text, column);
  if (locations != Types::No_Name) {
    Namet::Append_Text_To(text, "__");
    Namet::Append_Name(text, locations);
  }
  uint32_t h = 0;
  // A polynomial hash that wraps modulo 2^32; "ab" gives 97 * 65599 + 98 = 6363201. Reading bytes
  // as unsigned char keeps the result the same whether or not plain char is signed.
  for (unsigned char c : text.Text()) h = h * 65599u + c;
  return h;
}

// The value changes with each reset, so a caller holding ids can compare it with the value seen
// when they were obtained: a difference means those ids refer to dropped rows.
uint32_t Invocation_Tables_Generation() { return Tables_Generation; }

void Reset_Invocation_Tables() {
  ++Tables_Generation;
  Invocation_Constructs.Reset_Table();
  Invocation_Relation.Reset_Table();
  Invocation_Signatures.Reset_Table();
  // The index must be emptied along with the signature table, since a leftover id would make the
  // next probe compare against a row that is no longer there.
  Signature_Index.Clear();
}

namespace {

// Find_Or_Add_Invocation_Signature once the signature is known to fit.
IS_Id Find_Or_Add_Fitting_Signature(int32_t column, int32_t line, Name_Id locations, Name_Id name,
                                    Name_Id scope) {
  const uint32_t h = Index_Hash(column, line, locations, name, scope);
  // This pointer serves the probe only. It must not be used after Add_Item below, which may move
  // the rows as the table grows.
  const Invocation_Signature_Entry* entries = Invocation_Signatures.Data();
  const Flat_Maps::Flat_Index::Place p = Signature_Index.Probe(h, [&](uint32_t id) {
    // Ids start at 1 while Data() is indexed from 0, so id 1 is entries[0].
    const Invocation_Signature_Entry& e = entries[id - 1];
    return e.Column == column && e.Line == line && e.Locations == locations && e.Name == name &&
           e.Scope == scope;
  });
  // Entry 0 marks a free place, which works because no signature has id 0.
  if (p.Entry != 0) return static_cast<IS_Id>(p.Entry);
  Invocation_Signatures.Add_Item(Invocation_Signature_Entry{column, line, locations, name, scope});
  const IS_Id id = Invocation_Signatures.Last_Index();
  // The place found by the probe is reused to avoid a second search, so nothing may change the
  // index between the probe and this insertion.
  Signature_Index.Insert_At(p, static_cast<uint32_t>(id), h);
  return id;
}

}  // namespace

IS_Id Find_Or_Add_Invocation_Signature(int32_t column, int32_t line, Name_Id locations,
                                       Name_Id name, Name_Id scope) {
  // The length check runs before the lookup, so an oversized signature stops the program before
  // either the table or the index has changed.
  Check_Signature_Fits(column, line, locations, name, scope);
  return Find_Or_Add_Fitting_Signature(column, line, locations, name, scope);
}

// Appends without looking for duplicates. With update_units set, the last unit's range is
// stretched to the new row; its start is not set here. Rows of one unit must therefore be added
// consecutively while that unit is the last one, or its range would take in rows of another.
void Add_Invocation_Construct(Placement_Kind body_placement, Construct_Kind kind, IS_Id signature,
                              Placement_Kind spec_placement, bool update_units) {
  Types::Internal_Check(Present_IS(signature), "Add_Invocation_Construct: no signature");
  Invocation_Constructs.Add_Item(
      Invocation_Construct_Entry{body_placement, kind, signature, spec_placement});
  // With no unit yet there is no range to extend, and the row is still stored. A row added without
  // update_units falls inside a unit's range only if a later update moves the end past it.
  if (update_units && Unit.Last_Index() >= 1) {
    Unit[Unit.Last_Index()].Last_Invocation_Construct = Invocation_Constructs.Last_Index();
  }
}

// Works like Add_Invocation_Construct, on the relation table and the relation range of the last
// unit. Both ends must be present signature ids, and No_Invocation is refused as a kind.
void Append_Invocation_Relation(Name_Id extra, IS_Id invoker, Relation_Kind kind, IS_Id target,
                                bool update_units) {
  Types::Internal_Check(Present_IS(invoker), "Append_Invocation_Relation: no invoker");
  Types::Internal_Check(Present_IS(target), "Append_Invocation_Relation: no target");
  Types::Internal_Check(kind != No_Invocation, "Append_Invocation_Relation: no invocation");
  Invocation_Relation.Add_Item(Invocation_Relation_Entry{extra, invoker, kind, target});
  if (update_units && Unit.Last_Index() >= 1) {
    Unit[Unit.Last_Index()].Last_Invocation_Relation = Invocation_Relation.Last_Index();
  }
}

void Record_Graph_Encoding(Graph_Encoding_Kind encoding, bool update_units) {
  if (update_units && Unit.Last_Index() >= 1) {
    // The encoding belongs to the ALI entry that owns the last unit, not to the unit, so a later
    // call for any unit of the same owner replaces it.
    ALIs[Unit[Unit.Last_Index()].Owner_ALI].Invocation_Graph_Encoding = encoding;
  }
}

namespace {

// Returns a reference into the table, which may dangle once rows are added; the accessors below
// copy out one field at once and do not keep it.
const Invocation_Construct_Entry& Construct(IC_Id id) {
  Types::Internal_Check(Present_IC(id), "invocation construct: no id");
  return Invocation_Constructs[id];
}
const Invocation_Relation_Entry& Relation(IR_Id id) {
  Types::Internal_Check(Present_IR(id), "invocation relation: no id");
  return Invocation_Relation[id];
}
const Invocation_Signature_Entry& Sig(IS_Id id) {
  Types::Internal_Check(Present_IS(id), "invocation signature: no id");
  return Invocation_Signatures[id];
}

}  // namespace

Placement_Kind Body_Placement(IC_Id id) { return Construct(id).Body_Placement; }
Construct_Kind Kind(IC_Id id) { return Construct(id).Kind; }
IS_Id Signature(IC_Id id) { return Construct(id).Signature; }
Placement_Kind Spec_Placement(IC_Id id) { return Construct(id).Spec_Placement; }
Name_Id Extra(IR_Id id) { return Relation(id).Extra; }
IS_Id Invoker(IR_Id id) { return Relation(id).Invoker; }
Relation_Kind Relation_Kind_Of(IR_Id id) { return Relation(id).Kind; }
IS_Id Target(IR_Id id) { return Relation(id).Target; }
int32_t Column(IS_Id id) { return Sig(id).Column; }
int32_t Line(IS_Id id) { return Sig(id).Line; }
Name_Id Locations(IS_Id id) { return Sig(id).Locations; }
Name_Id Name(IS_Id id) { return Sig(id).Name; }
Name_Id Scope(IS_Id id) { return Sig(id).Scope; }

void Visit_Invocation_Constructs(IC_Processor processor) {
  Types::Internal_Check(processor != nullptr, "Visit_Invocation_Constructs: no processor");
  // The end is read again on each pass, so rows that the processor appends are visited too.
  for (IC_Id id = 1; id <= Invocation_Constructs.Last_Index(); ++id) processor(id);
}

void Visit_Invocation_Constructs(int32_t unit, IC_Processor processor) {
  Types::Internal_Check(processor != nullptr, "Visit_Invocation_Constructs: no processor");
  Types::Internal_Check(unit != 0, "Visit_Invocation_Constructs: no unit");
  // Both bounds are inclusive, so a unit without constructs needs a last id below its first one
  // for the loop to do nothing.
  for (IC_Id id = Unit[unit].First_Invocation_Construct; id <= Unit[unit].Last_Invocation_Construct;
       ++id) {
    processor(id);
  }
}

void Visit_Invocation_Relations(IR_Processor processor) {
  Types::Internal_Check(processor != nullptr, "Visit_Invocation_Relations: no processor");
  for (IR_Id id = 1; id <= Invocation_Relation.Last_Index(); ++id) processor(id);
}

void Visit_Invocation_Relations(int32_t unit, IR_Processor processor) {
  Types::Internal_Check(processor != nullptr, "Visit_Invocation_Relations: no processor");
  Types::Internal_Check(unit != 0, "Visit_Invocation_Relations: no unit");
  for (IR_Id id = Unit[unit].First_Invocation_Relation; id <= Unit[unit].Last_Invocation_Relation;
       ++id) {
    processor(id);
  }
}

// An unknown code returns false and leaves result untouched, so callers must test the return value
// first. The other decoders below behave the same way.
bool Line_Kind_Of_Code(char code, Graph_Line_Kind& result) {
  switch (code) {
    case 'c':
      result = Invocation_Construct_Line;
      return true;
    case 'a':
      result = Invocation_Graph_Attributes_Line;
      return true;
    case 'r':
      result = Invocation_Relation_Line;
      return true;
    default:
      return false;
  }
}

bool Construct_Kind_Of_Code(char code, Construct_Kind& result) {
  switch (code) {
    case 'b':
      result = Elaborate_Body_Procedure;
      return true;
    case 's':
      result = Elaborate_Spec_Procedure;
      return true;
    case 'Z':
      result = Regular_Construct;
      return true;
    default:
      return false;
  }
}

bool Placement_Of_Code(char code, Placement_Kind& result) {
  switch (code) {
    case 'b':
      result = In_Body;
      return true;
    case 's':
      result = In_Spec;
      return true;
    case 'Z':
      result = No_Declaration_Placement;
      return true;
    default:
      return false;
  }
}

bool Encoding_Of_Code(char code, Graph_Encoding_Kind& result) {
  switch (code) {
    case 'e':
      result = Endpoints_Encoding;
      return true;
    case 'f':
      result = Full_Path_Encoding;
      return true;
    case 'Z':
      result = No_Encoding;
      return true;
    default:
      return false;
  }
}

bool Relation_Kind_Of_Code(char code, Relation_Kind& result) {
  // No_Invocation is itself included in the search, so its code decodes too. Codes must be
  // distinct, because the first match wins.
  for (int k = 0; k <= No_Invocation; ++k) {
    if (Relation_Kind_Codes[k] == code) {
      result = static_cast<Relation_Kind>(k);
      return true;
    }
  }
  return false;
}

// The enumerator's value indexes the string, so the letters must stay in enumerator order and
// agree with Line_Kind_Of_Code: value 1 gives 'a'. The next three encoders depend on their
// enumerators in the same way.
char Code_Of_Line_Kind(Graph_Line_Kind kind) { return "car"[kind]; }
char Code_Of_Construct_Kind(Construct_Kind kind) { return "bsZ"[kind]; }
char Code_Of_Placement(Placement_Kind kind) { return "bsZ"[kind]; }
char Code_Of_Encoding(Graph_Encoding_Kind kind) { return "efZ"[kind]; }
char Code_Of_Relation_Kind(Relation_Kind kind) { return Relation_Kind_Codes[kind]; }

}  // namespace ALI
