/*
 * Places source texts in one space of integer locations and turns a location back into its source,
 * line, column and instantiation site. Load_File and Create_Copy give each source a run of
 * locations starting on a chunk boundary and enter its chunks in a map, which Source_Index_Of
 * reads. A loaded source knows only its first line; Skip_Line_End adds the others as a scan passes
 * them, so line lookups are right only for text already scanned. Copies share their template's
 * characters but own their line tables. Initialize must run before the first load.
 */
#include "source/sinput.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/casing.h"
#include "core/debug.h"
#include "core/file_services.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/table.h"
#include "core/util.h"
#include "source/scans.h"

namespace Sinput {

// Scanned_Source and Scanned_Text must be set together: Skip_Line_End reads characters from the
// text but records line starts in the source's table. With No_Source, line ends are skipped
// without being recorded.
Source_Index Scanned_Source = No_Source;
Source_Buffer Scanned_Text = No_Text;
Source_Index Report_Source = No_Source;
// While this is set, Register_Source_Reference changes only the message names and leaves the
// location names as they were.
bool Debug_Generated_Code = false;

namespace {

constinit Tables::Table<Source_File_Entry, 1, 10, 200> Source_File{"Source_File"};
// Entry 0 holds Unknown_Location, put there by Reset_Source_Tables. A source that is no instance
// has instance 0 and so reads "no site" without a special case.
constinit Tables::Table<Source_Ptr, 0, 10, 200> Instances{"Instances"};

// One entry per chunk of the location space; written at each load, never
// cleared.
constinit Source_Index Source_Chunk_Map[Chunk_Count] = {};

constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';

// The checked way to an entry, for indexes that come from a caller. Code that got its index from
// Source_Index_Of reads Source_File directly, since the range was checked there.
Source_File_Entry& Entry(Source_Index source) {
  Types::Internal_Check(source >= 1 && source <= Source_File.Last_Index(),
                        "sinput.cc: source index out of range");
  return Source_File[source];
}

inline unsigned char At(const Source_File_Entry& e, Source_Ptr p) { return Char_At(e.Text, p); }

int32_t Initial_Line_Table_Size() {
  int32_t size = 500 * Opt::Table_Size_Factor;
  return size < 1 ? 1 : size;
}

// The site that a source stands for: the call of a flagged copy, the
// instantiation of an instance copy, Unknown_Location for a plain source.
Source_Ptr Site_Of(const Source_File_Entry& e) {
  // The flags are tested first because flagged copies keep instance 0, which would read as no site
  // at all.
  if ((e.Flags & (Inlined_Bit | Second_Copy_Bit)) != 0) return e.Call_Location;
  return Instances[e.Source_Instance];
}

// A block of Size + 1 + Text_Padding characters for a text at First; the
// characters from Size on are end-of-file characters.
char* New_Text_Block(int64_t size) {
  // Even an empty text gets its end-of-file character plus the padding, so a scan that looks a few
  // characters ahead stays inside the block.
  size_t bytes = static_cast<size_t>(size) + 1 + Text_Padding;
  char* block = static_cast<char*>(Util::checked_malloc(bytes));
  std::memset(block + size, End_Of_File_Character, 1 + Text_Padding);
  return block;
}

void Map_Chunks(Source_Ptr first, Source_Ptr last, Source_Index source) {
  // A chunk maps to one source, so no two texts may share one. The loop includes the chunk of the
  // last location, where the end-of-file character lies.
  Types::Internal_Check(first % Chunk_Size == 0, "sinput.cc: text not on a chunk boundary");
  for (int32_t chunk = first / Chunk_Size; chunk <= last / Chunk_Size; ++chunk)
    Source_Chunk_Map[chunk] = source;
}

// Where the next text starts: 0 for the first, else the previous text's
// last location plus a chunk, rounded down to a chunk boundary.  -1 when
// it would not lie in the location space.
int64_t Next_Text_First() {
  Source_Index last = Source_File.Last_Index();
  if (last < 1) return 0;
  // If chunks were 4096 long and the last text ended at 5000, this gives 9096 / 4096 * 4096 =
  // 8192. The sum is done in 64 bits, so it cannot wrap; callers compare the result with INT32_MAX
  // before narrowing it.
  int64_t next = (int64_t{Source_File[last].Text_Last} + Chunk_Size) / Chunk_Size * Chunk_Size;
  return next;
}

Source_File_Entry Default_Entry(Source_Index index) {
  Source_File_Entry e{};
  e.Base_Name = e.Message_Name = e.Location_Name = Types::No_Name;
  e.Full_Location_Name = e.Path_Name = e.Full_Message_Name = Types::No_Name;
  e.Line_Count = 1;
  e.Template_Source = No_Source;
  e.Owning_Unit = No_Unit_Index;
  e.Stamp = Osint::Empty_Time_Stamp;
  e.Content_Kind = Configuration_Pragmas;
  e.Reserved_Word_Case = Letter_Case::Unknown;
  e.Identifier_Case = Letter_Case::Unknown;
  e.Call_Location = Unknown_Location;
  e.Own_Index = index;
  e.Text = No_Text;
  return e;
}

// Writes the mapped line and column of a location of source S.
void Write_Line_And_Column(Source_Ptr location, Source_Index s) {
  Output::Put_Char(':');
  if (location == 0) {
    Output::Put_Int(Mapped_Line_Number(1, s));
    Output::Put_String(":1");
    return;
  }
  Output::Put_Int(Mapped_Line_Of_Location(location));
  Output::Put_Char(':');
  Output::Put_Int(Column_Of_Location(location));
}

}  // namespace

void Initialize() {
  Scanned_Source = No_Source;
  Scanned_Text = No_Text;
  Report_Source = No_Source;
  Debug_Generated_Code = false;
  Reset_Source_Tables();
}

// --- Lookup.

Source_Index Source_Index_Of(Source_Ptr location) {
  // Negative locations lie in no text. Those from System_Package_Location up are answered with
  // source 1, so source 1 must be loaded before such a location is used to read an entry.
  if (location < 0) {
    Types::Internal_Check(location >= System_Package_Location, "sinput.cc: invalid location");
    return 1;
  }
  Source_Index s = Source_Chunk_Map[location / Chunk_Size];
  // The chunk map is never cleared, so after a reset a chunk can still name an old source. This
  // check and the bounds check below reject that, and they also reject locations in the gap
  // between a text's end and the next chunk.
  Types::Internal_Check(s >= 1 && s <= Source_File.Last_Index(),
                        "sinput.cc: location in no loaded source");
  const Source_File_Entry& e = Source_File[s];
  Types::Internal_Check(location >= e.Text_First && location <= e.Text_Last,
                        "sinput.cc: location outside its source's text");
  Types::Internal_Check(e.Text.First == e.Text_First && e.Text.Last == e.Text_Last,
                        "sinput.cc: text bounds differ from the source's");
  return s;
}

Source_Index Source_Count() { return Source_File.Last_Index(); }

const Source_File_Entry& Entry_Of(Source_Index source) { return Entry(source); }

// --- Lines and columns.

int32_t Line_Of_Location(Source_Ptr location) {
  const Source_File_Entry& e = Source_File[Source_Index_Of(location)];
  Source_Ptr p = location + e.Location_Adjust;
  const Source_Ptr* starts = e.Line_Starts;  // line n at [n - 1]
  int32_t lo = 1, hi = e.Line_Count;
  // Binary search for the last line starting at or before p. With starts 0, 10, 20 and p = 12, mid
  // is 2; 12 is not below 10 but is below 20, so the line is 2. The test of mid against hi comes
  // first, so the start after the last recorded line is not read.
  for (;;) {
    int32_t mid = (lo + hi) / 2;
    if (p < starts[mid - 1]) {
      hi = mid - 1;
    } else if (mid == hi || p < starts[mid]) {
      return mid;
    } else {
      lo = mid + 1;
    }
  }
}

int32_t Line_Of_Any_Location(Source_Ptr location) {
  return location <= 0 ? 1 : Line_Of_Location(location);
}

int32_t Mapped_Line_Of_Location(Source_Ptr location) {
  int32_t line = Line_Of_Any_Location(location);
  return Mapped_Line_Number(line, Source_Index_Of(location));
}

int32_t Mapped_Line_Number(int32_t line, Source_Index source) {
  const Source_File_Entry& e = Entry(source);
  // The mapped lines count only once a reference with a file name was registered; a table made by
  // a reference without one is kept up to date but not used here.
  if (e.Reference_Pragma_Count > 0 && e.Mapped_Lines != nullptr) return e.Mapped_Lines[line - 1];
  return line;
}

int16_t Column_Of_Location(Source_Ptr location) {
  const Source_File_Entry& e = Source_File[Source_Index_Of(location)];
  if (location <= e.Text_First) return 1;
  Source_Ptr q = location;
  while (q > e.Text_First && At(e, q - 1) != CR && At(e, q - 1) != LF) --q;
  // At a line start there is nothing to step over, so the wide character count need not be saved.
  if (q == location) return 1;
  // Stepping over wide characters must not disturb a scan's count.
  int32_t saved_extra = Wide_Chars::Wide_Char_Extra_Bytes;
  int16_t column = 1;
  while (q < location) {
    unsigned char c = At(e, q);
    if (c == '\t') {
      // A tab moves to the next column of the form 8n + 1: from column 1 or 4 to 9, and from
      // column 9 to 17.
      column = static_cast<int16_t>(8 * ((column - 1) / 8) + 9);
      ++q;
      continue;
    }
    column = static_cast<int16_t>(column + 1);
    // A '[' counts as one column and is not tried as the start of a wide character. Other wide
    // characters take one column however many bytes they have.
    if (c != '[' && Wide_Chars::Wide_Char_Starts_At(e.Text, q)) {
      Source_Ptr before = q;
      Wide_Chars::Skip_Wide_Char_In_Source(e.Text, q);
      // Moves on by at least one character, so the loop ends even if the skip left q where it was.
      if (q <= before) q = before + 1;
    } else {
      ++q;
    }
  }
  Wide_Chars::Wide_Char_Extra_Bytes = saved_extra;
  return column;
}

int16_t Column_Of_Any_Location(Source_Ptr location) {
  return location <= 0 ? 1 : Column_Of_Location(location);
}

Source_Ptr Line_Start_Of(Source_Ptr location) {
  const Source_File_Entry& e = Source_File[Source_Index_Of(location)];
  Source_Ptr q = location;
  while (q > e.Text_First && At(e, q - 1) != CR && At(e, q - 1) != LF) --q;
  return q;
}

Source_Ptr Previous_Line_Start(Source_Ptr line_start) {
  const Source_File_Entry& e = Source_File[Source_Index_Of(line_start)];
  Source_Ptr q = line_start - 1;
  if (q <= e.Text_First) return e.Text_First;
  unsigned char before = At(e, q - 1), c = At(e, q);
  // Steps over both characters of a CR LF pair. In "ab", CR, LF, "cd" the second line starts at 4
  // and q is 3; without the extra step the walk back would stop at once on the CR and return 3
  // instead of 0.
  if ((before == LF && c == CR) || (before == CR && c != CR)) q = line_start - 2;
  while (q > e.Text_First && At(e, q - 1) != CR && At(e, q - 1) != LF) --q;
  return q;
}

Source_Ptr Line_Start_Location(int32_t line, Source_Index source) {
  const Source_File_Entry& e = Entry(source);
  // Lines are recorded as they are scanned, so asking for a line ahead of the scan fails here.
  Types::Internal_Check(line >= 1 && line <= e.Line_Count, "sinput.cc: line not recorded");
  return e.Line_Starts[line - 1];
}

int32_t Last_Line_Of(Source_Index source) { return Entry(source).Line_Count; }
int32_t Line_Count_Of(Source_Index source) { return Entry(source).Line_Count; }

Source_Ptr Offset_In_Source(Source_Ptr location) {
  return location - Source_File[Source_Index_Of(location)].Text_First;
}

// --- Line tables.

void Skip_Line_End(Source_Ptr& position, bool& physical_line_ended) {
  const Source_Buffer& t = Scanned_Text;
  unsigned char c = Char_At(t, position);
  if (c == CR) {
    // CR LF is one line end, so the position moves by 2; a lone CR moves by 1.
    position += Char_At(t, position + 1) == LF ? 2 : 1;
  } else if (c == LF) {
    position += 1;
  } else if (c == 0x0B || c == 0x0C) {
    position += 1;
    // Vertical tab and form feed end a line for the scanner but not a physical line, so no line
    // start is recorded and later line numbers do not shift.
    physical_line_ended = false;
    return;
  } else {
    // Any other character here is taken as a wide character that ends a line. The position always
    // advances, so a caller's loop cannot stall.
    Source_Ptr before = position;
    Wide_Chars::Skip_Wide_Char_In_Source(t, position);
    if (position <= before) position = before + 1;
  }
  physical_line_ended = true;
  if (Scanned_Source == No_Source) return;
  // A line end right before the end of the text opens no new line: "a", LF has one line, not two.
  if (position > t.Last || Char_At(t, position) == End_Of_File_Character) return;
  Source_File_Entry& e = Entry(Scanned_Source);
  // Starts must stay in ascending order for the search in Line_Of_Location. When text is scanned
  // again after a position was reinstated, its lines are already present and are not added twice.
  if (e.Line_Starts[e.Line_Count - 1] >= position) return;
  Add_Line_Start(e, position);
}

void Add_Line_Start(Source_File_Entry& entry, Source_Ptr location) {
  // Doubling keeps reallocations rare. After Trim_Line_Table the size equals the count, so the
  // next line added reallocates at once.
  if (entry.Line_Count == entry.Line_Table_Size) {
    Allocate_Line_Tables(entry, entry.Line_Table_Size * 2);
    if (Debug::Plain_Flag('d')) {
      Output::Put_String("--> Reallocating lines table, size = ");
      Output::Put_Int(entry.Line_Table_Size);
      Output::Put_Line_End();
    }
  }
  ++entry.Line_Count;
  entry.Line_Starts[entry.Line_Count - 1] = location;
  // A new line continues the numbering of the line before it: if that one is mapped to 100, this
  // one gets 101. The count starts at 1, so there is a line before.
  if (entry.Mapped_Lines != nullptr)
    entry.Mapped_Lines[entry.Line_Count - 1] = entry.Mapped_Lines[entry.Line_Count - 2] + 1;
}

void Allocate_Line_Tables(Source_File_Entry& entry, int32_t size) {
  size_t bytes = static_cast<size_t>(size < 1 ? 1 : size);
  entry.Line_Starts = static_cast<Source_Ptr*>(
      Util::checked_realloc(entry.Line_Starts, bytes * sizeof(Source_Ptr)));
  // The mapped lines grow with the line starts whenever they exist (a
  // reference without a file name makes them while the count stays 0).
  if (entry.Reference_Pragma_Count != 0 || entry.Mapped_Lines != nullptr)
    entry.Mapped_Lines =
        static_cast<int32_t*>(Util::checked_realloc(entry.Mapped_Lines, bytes * sizeof(int32_t)));
  entry.Line_Table_Size = size;
}

void Trim_Line_Table(Source_Index source) {
  Source_File_Entry& e = Entry(source);
  // Shrinks the tables to the lines recorded so far; a later scan can still add lines, since
  // Add_Line_Start grows them again.
  Allocate_Line_Tables(e, e.Line_Count);
}

void Register_Source_Reference(Name_Id file, Name_Id short_file, int32_t first_mapped_line,
                               int32_t physical_line) {
  Source_File_Entry& e = Entry(Scanned_Source);
  if (file != Types::No_Name) {
    e.Message_Name = short_file;
    e.Full_Message_Name = file;
    if (!Debug_Generated_Code) {
      e.Location_Name = short_file;
      e.Full_Location_Name = file;
    }
    ++e.Reference_Pragma_Count;
  }
  if (e.Reference_Pragma_Count == 1) e.First_Referenced_Line = first_mapped_line;
  if (e.Mapped_Lines == nullptr) {
    size_t size = static_cast<size_t>(e.Line_Table_Size < 1 ? 1 : e.Line_Table_Size);
    e.Mapped_Lines = static_cast<int32_t*>(Util::checked_calloc(size, sizeof(int32_t)));
  }
  if (physical_line >= 2 && physical_line - 1 <= e.Line_Table_Size)
    e.Mapped_Lines[physical_line - 2] = 0;
  for (int32_t n = physical_line; n <= e.Line_Count; ++n)
    if (n >= 1) e.Mapped_Lines[n - 1] = first_mapped_line + (n - physical_line);
}

void Check_Byte_Order_Mark() {
  const Source_Buffer& t = Scanned_Text;
  // The mark is looked for at the scan position, so this belongs before the first token is
  // scanned. A text with fewer than five characters left is not examined.
  Source_Ptr p = Scans::Scan_Position;
  for (Source_Ptr k = p; k < p + 5; ++k)
    if (k > t.Last || Char_At(t, k) == End_Of_File_Character) return;
  unsigned char b[5];
  for (int i = 0; i < 5; ++i) b[i] = Char_At(t, p + i);
  auto stop = [](const char* message) {
    Output::Select_Error_Output();
    Output::Put_String_Line(message);
    // Output goes back to standard before the raise, so whoever handles the exception does not go
    // on writing to the error output.
    Output::Select_Standard_Output();
    Types::Raise(Types::Unrecoverable_Error);
  };
  // The UTF-32 marks are tested before the UTF-16 ones, because FF FE 00 00 also begins with the
  // UTF-16 mark FF FE and would be reported as the wrong format.
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    // All three positions move past the mark, so its bytes count neither as a token nor as the
    // start of the line.
    Scans::Scan_Position = p + 3;
    Scans::First_Nonblank_Position = p + 3;
    Scans::Line_Position = p + 3;
    Opt::Wide_Char_Method = Wide_Chars::Wide_Char_UTF_8;
    Opt::Upper_Half_Is_Encoding = true;
  } else if ((b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) ||
             (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)) {
    stop("UTF-32 encoding format not recognized");
  } else if ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)) {
    stop("UTF-16 encoding format not recognized");
  }
}

// --- Copies.

Source_Index Create_Copy(Source_Index template_source, Source_Ptr site, Copy_Kind kind) {
  Source_File_Entry t = Entry(template_source);
  int64_t first = Next_Text_First();
  int64_t last = first + (t.Text_Last - t.Text_First);
  // Checked before the bounds are narrowed to Source_Ptr, and before either table changes.
  Types::Internal_Check(last <= INT32_MAX, "sinput.cc: location space exhausted");
  Source_Index x = Source_File.Last_Index() + 1;
  Source_File_Entry e = t;
  e.Own_Index = x;
  e.Template_Source = template_source;
  e.Text_First = static_cast<Source_Ptr>(first);
  e.Text_Last = static_cast<Source_Ptr>(last);
  // The same characters, seen at the copy's locations.
  e.Text = {t.Text.Chars, e.Text_First, e.Text_Last};
  e.Location_Adjust = 0;
  e.Reference_Pragma_Count = 0;
  // Both table pointers are cleared before Allocate_Line_Tables, which reallocates whatever they
  // hold; with the pointers copied from the template it would resize the template's own tables.
  // Having no mapped lines, a copy reports physical line numbers.
  e.Mapped_Lines = nullptr;
  e.Line_Starts = nullptr;
  e.Line_Count = t.Line_Count;
  Allocate_Line_Tables(e, t.Line_Table_Size);
  // Moves each start into the copy's range: with the template at 0 and the copy at 8192, a line
  // starting at 10 starts at 8202. The search in Line_Of_Location then works on the copy's
  // locations directly.
  for (int32_t n = 0; n < t.Line_Count; ++n)
    e.Line_Starts[n] = t.Line_Starts[n] - t.Text_First + e.Text_First;
  e.Flags = 0;
  e.Source_Instance = 0;
  e.Call_Location = Unknown_Location;
  // An instance keeps its site in Instances; the other two kinds keep it in Call_Location under a
  // flag. Site_Of relies on this split.
  if (kind == Copy_Kind::Instance) {
    Instances.Add_Item(site);
    e.Source_Instance = Instances.Last_Index();
  } else {
    e.Flags = kind == Copy_Kind::Inlined ? Inlined_Bit : Second_Copy_Bit;
    e.Call_Location = site;
  }
  Source_File.Add_Item(e);
  Map_Chunks(e.Text_First, e.Text_Last, x);
  return x;
}

Source_Ptr Instantiation_Site_Of_Source(Source_Index source) { return Site_Of(Entry(source)); }

Source_Ptr Instantiation_Site_Of_Location(Source_Ptr location) {
  return Instantiation_Site_Of_Source(Source_Index_Of(location));
}

int32_t Instance_Nesting_Level(Source_Ptr location) {
  int32_t level = 0;
  // Inlined and second copies count as levels too, since Site_Of gives their call. A location in a
  // plain source has level 0.
  for (Source_Ptr p = Instantiation_Site_Of_Location(location); p != Unknown_Location;
       p = Instantiation_Site_Of_Location(p))
    ++level;
  return level;
}

Source_Ptr Outermost_Location(Source_Ptr location) {
  Source_Ptr p = location;
  for (;;) {
    Source_Ptr site = Instantiation_Site_Of_Location(p);
    if (site == Unknown_Location) return p;
    p = site;
  }
}

Source_Ptr Location_In_Template(Source_Ptr location) {
  if (location < 0) return location;
  Source_Index s = Source_Index_Of(location);
  if (Site_Of(Source_File[s]) == Unknown_Location) return location;
  // A copy has its template's text, so an offset holds at each level of copying. Location 8200 in
  // a copy starting at 8192 has offset 8 and becomes location 8 in a template starting at 0.
  Source_Ptr offset = location - Source_File[s].Text_First;
  Source_Index t = s;
  // Follows a copy of a copy down to the source that was loaded from a file.
  while (Site_Of(Source_File[t]) != Unknown_Location && Source_File[t].Template_Source != No_Source)
    t = Source_File[t].Template_Source;
  return Source_File[t].Text_First + offset;
}

void Append_Location_Chain(Namet::Name_Builder& buffer, Source_Ptr location) {
  Source_Ptr p = location;
  for (;;) {
    Source_Index s = Source_Index_Of(p);
    Namet::Append_Name(buffer, Source_File[s].Message_Name);
    Namet::Append_Char_To(buffer, ':');
    Namet::Append_Nat_To(buffer, p <= 0 ? Mapped_Line_Number(1, s) : Mapped_Line_Of_Location(p));
    p = Site_Of(Source_File[s]);
    if (p == Unknown_Location) return;
    Namet::Append_Text_To(buffer, " instantiated at ");
  }
}

std::string Location_Chain_Text(Source_Ptr location) {
  Namet::Local_Name_Builder<4'096> buffer;
  Append_Location_Chain(buffer, location);
  return std::string(buffer.Text());
}

// --- Writers.

void Write_Source_Location(Source_Ptr location) {
  // The two special cases must come before Source_Index_Of, which would answer source 1 for a
  // negative location and so name the wrong file.
  if (location == Unknown_Location) {
    Output::Put_String("<no location>");
    return;
  }
  if (location < Unknown_Location) {
    Output::Put_String("<standard location>");
    return;
  }
  Source_Index s = Source_Index_Of(location);
  Namet::Put_Name_Debug_Image(Source_File[s].Location_Name, "");
  Write_Line_And_Column(location, s);
  Source_Ptr site = Site_Of(Source_File[s]);
  if (site != Unknown_Location) {
    Output::Put_String(" [");
    // The recursion nests the brackets, one pair for each site: name:3:4 [name:9:1 [name:2:5]].
    Write_Source_Location(site);
    Output::Put_Char(']');
  }
}

void Write_Source_Location_Line(Source_Ptr location) {
  Write_Source_Location(location);
  Output::Put_Line_End();
}

void Write_Source_Stamp(Source_Index source) {
  const char* t = Entry(source).Stamp.Chars - 1;  // t[1] .. t[14]
  auto put = [&](int i, int j) { Output::Put_String(std::string_view(t + i, j - i + 1)); };
  // A leading 9 means a year of two digits: "19" is written in front and the fields begin two
  // places earlier than in a stamp with a year of four digits.
  if (t[1] == '9') {
    Output::Put_String("19");
    put(1, 2), Output::Put_Char('-'), put(3, 4), Output::Put_Char('-'), put(5, 6);
    Output::Put_Char(' ');
    put(7, 8), Output::Put_Char(':'), put(9, 10), Output::Put_Char(':'), put(11, 12);
  } else {
    put(1, 4), Output::Put_Char('-'), put(5, 6), Output::Put_Char('-'), put(7, 8);
    Output::Put_Char(' ');
    put(9, 10), Output::Put_Char(':'), put(11, 12), Output::Put_Char(':'), put(13, 14);
  }
}

// --- Field readers and setters.

Name_Id Base_Name_Of(Source_Index s) { return Entry(s).Base_Name; }
Name_Id Message_Name_Of(Source_Index s) { return Entry(s).Message_Name; }
Name_Id Location_Name_Of(Source_Index s) { return Entry(s).Location_Name; }
Name_Id Full_Location_Name_Of(Source_Index s) { return Entry(s).Full_Location_Name; }
Name_Id Path_Name_Of(Source_Index s) { return Entry(s).Path_Name; }
Name_Id Full_Message_Name_Of(Source_Index s) { return Entry(s).Full_Message_Name; }
int32_t Reference_Pragma_Count_Of(Source_Index s) { return Entry(s).Reference_Pragma_Count; }
int32_t First_Referenced_Line_Of(Source_Index s) { return Entry(s).First_Referenced_Line; }
Source_Ptr Text_First_Of(Source_Index s) { return Entry(s).Text_First; }
Source_Ptr Text_Last_Of(Source_Index s) { return Entry(s).Text_Last; }
Source_Buffer Text_Of(Source_Index s) { return Entry(s).Text; }
Checksum_Word Text_Checksum_Of(Source_Index s) { return Entry(s).Text_Checksum; }
Instance_Index Instance_Index_Of(Source_Index s) { return Entry(s).Source_Instance; }
Source_Index Template_Source_Of(Source_Index s) { return Entry(s).Template_Source; }
Unit_Index Owning_Unit_Of(Source_Index s) { return Entry(s).Owning_Unit; }
Osint::Time_Stamp_Text Stamp_Of(Source_Index s) { return Entry(s).Stamp; }
Source_Content_Kind Content_Kind_Of(Source_Index s) {
  return static_cast<Source_Content_Kind>(Entry(s).Content_Kind);
}
bool Inlined_Flag_Of(Source_Index s) { return (Entry(s).Flags & Inlined_Bit) != 0; }
bool Second_Copy_Flag_Of(Source_Index s) { return (Entry(s).Flags & Second_Copy_Bit) != 0; }
uint8_t Spare_Kind_Of(Source_Index s) { return Entry(s).Spare_Kind; }
uint8_t Reserved_Word_Case_Of(Source_Index s) { return Entry(s).Reserved_Word_Case; }
uint8_t Identifier_Case_Of(Source_Index s) {
  return static_cast<uint8_t>(Entry(s).Identifier_Case & 0xFF);
}
Source_Ptr Call_Location_Of(Source_Index s) { return Entry(s).Call_Location; }
bool Inlined_Flag_Of_Location(Source_Ptr location) {
  return Inlined_Flag_Of(Source_Index_Of(location));
}
bool Second_Copy_Flag_Of_Location(Source_Ptr location) {
  return Second_Copy_Flag_Of(Source_Index_Of(location));
}

void Set_Owning_Unit(Source_Index s, Unit_Index unit) { Entry(s).Owning_Unit = unit; }
void Set_Reserved_Word_Case(Source_Index s, uint8_t casing) {
  Entry(s).Reserved_Word_Case = casing;
}
void Set_Identifier_Case(Source_Index s, uint8_t casing) { Entry(s).Identifier_Case = casing; }
void Set_Spare_Kind(Source_Index s, uint8_t value) { Entry(s).Spare_Kind = value; }
void Set_Stamp(Source_Index s, const Osint::Time_Stamp_Text& stamp) { Entry(s).Stamp = stamp; }

// --- Table maintenance.

void Reset_Source_Tables() {
  // This empties the tables but frees no text or line table; Clear_Source_Files does that first,
  // while the entries can still be reached.
  Source_File.Reset_Table();
  Instances.Reset_Table();
  Instances.Add_Item(Unknown_Location);
  Types::Internal_Check(Instances.Last_Index() == 0, "sinput.cc: first instance is not 0");
}

void Clear_Source_Files() {
  for (Source_Index s = 1; s <= Source_File.Last_Index(); ++s) {
    Source_File_Entry& e = Source_File[s];
    // A copy shares its template's characters and owns only its bounds.
    if (e.Source_Instance == 0 && e.Template_Source == No_Source) e.Text = Free_Text_Buffer(e.Text);
    // The pointers are cleared in copies as well, whose characters go away with the template's
    // block.
    e.Text = No_Text;
    std::free(e.Line_Starts);
    std::free(e.Mapped_Lines);
    e.Line_Starts = nullptr;
    e.Mapped_Lines = nullptr;
  }
  // The scanned text pointed into a block just freed, so both variables are cleared together.
  if (Scanned_Source != No_Source) {
    Scanned_Source = No_Source;
    Scanned_Text = No_Text;
  }
  Source_File.Discard_Storage();
  Reset_Source_Tables();
}

void Lock_Source_File_Table() {
  Source_File.Trim_Storage();
  Source_File.Growth_Locked = true;
}

void Unlock_Source_File_Table() {
  Source_File.Growth_Locked = false;
  Source_File.Trim_Storage();
}

Source_Buffer Free_Text_Buffer(Source_Buffer text) {
  // The characters are const to readers, but the block came from Util::checked_malloc in
  // New_Text_Block and is freed here. The caller stores the returned No_Text over its old buffer.
  std::free(const_cast<char*>(text.Chars));
  return No_Text;
}

// --- Loading.

namespace C {

namespace {

// The part of the path after its last separator, looking from the
// second-to-last position down (a final separator belongs to the name).
std::string_view Simple_Name_Of(std::string_view path) {
  // The decrement in the condition makes size - 2 the first position tested. "src/a.adb" gives
  // "a.adb" and "src/lib/" gives "lib/"; a path of fewer than two characters is returned whole.
  for (size_t i = path.size() >= 2 ? path.size() - 1 : 0; i-- > 0;)
    if (path[i] == '/' || path[i] == Osint::Directory_Separator) return path.substr(i + 1);
  return path;
}

}  // namespace

Source_Index Load_File(std::string_view path) {
  if (path.empty()) return No_Source;
  // Must come before Add_Item: the start is worked out from the last entry, which would then be
  // the new one, still without bounds.
  int64_t first = Next_Text_First();
  Source_Index x = Source_File.Last_Index() + 1;
  Source_File.Add_Item(Default_Entry(x));
  if (Debug::Plain_Flag('l')) {
    Output::Put_String("Sinput.C.Load_File: created source ");
    Output::Put_Int(x);
    Output::Put_String(" for ");
    Output::Put_String(path);
    Output::Put_Line_End();
  }
  Name_Id full_name = Namet::Find_Name_For_Text(path);

  std::string path_text(path);
  int fd = File_Services::Open_For_Reading(path_text);
  File_Services::File_Status info;
  // A directory, or a file whose text would pass the end of the location
  // space, is refused like one that cannot be opened.
  if (fd >= 0 && (!File_Services::Status_Of_Open(fd, info) || info.Directory || info.Length < 0 ||
                  first + info.Length > INT32_MAX)) {
    File_Services::Close(fd);
    fd = -1;
  }
  if (fd < 0) {
    // Takes the slot back, so a failed load leaves no half-filled entry and the next load gets the
    // same index.
    Source_File.Drop_Last_Slot();
    return No_Source;
  }
  int64_t length = info.Length;
  // Allocated for the length the file reported; the bytes actually read decide where the text
  // ends.
  char* block = New_Text_Block(length);
  // A read that fails ends the reading: the text is what was read before.
  int64_t got;
  File_Services::Read(fd, block, length, got);
  File_Services::Close(fd);
  // A short read ends the text early: the padding follows it all the same.
  std::memset(block + got, End_Of_File_Character,
              static_cast<size_t>(length - got) + 1 + Text_Padding);

  Source_File_Entry& e = Source_File[x];
  e.Base_Name = Namet::Find_Name_For_Text(Simple_Name_Of(path));
  e.Message_Name = e.Location_Name = e.Base_Name;
  e.Full_Location_Name = e.Path_Name = e.Full_Message_Name = full_name;
  e.Text_First = static_cast<Source_Ptr>(first);
  // The last location is that of the end-of-file character, one past the final character read. A
  // file of three characters loaded at 0 has last location 3, and in an empty one first and last
  // are equal.
  e.Text_Last = static_cast<Source_Ptr>(first + got);
  e.Text = {block, e.Text_First, e.Text_Last};
  Allocate_Line_Tables(e, Initial_Line_Table_Size());
  e.Line_Starts[0] = e.Text_First;
  // Until its chunks are mapped, Source_Index_Of cannot find the new source, so this comes once
  // its bounds are set.
  Map_Chunks(e.Text_First, e.Text_Last, x);
  return x;
}

}  // namespace C

}  // namespace Sinput
