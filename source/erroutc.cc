/*
 * Keeps the table of diagnostic messages, builds their text from templates, writes them out, and
 * holds the source ranges and patterns that turn warnings off. Classify_Message_Text reads a
 * template's marks into shared kind flags, the insertion routines expand the same marks into one
 * message buffer, and Set_Entry_Kinds copies the flags into an entry. Entries are linked through
 * Next into a chain, and a sorted index beside it finds the place of a new message. Deleting marks
 * an entry and purging unlinks it; its id stays valid in the table. Initialize resets tables,
 * index and posting state together.
 */
#include "source/erroutc.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <tuple>
#include <vector>

#include "core/casing.h"
#include "core/csets.h"
#include "core/debug.h"
#include "core/err_vars.h"
#include "core/file_name_kinds.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/stylesw.h"
#include "core/targparm.h"
#include "core/warnsw.h"
#include "core/widechar.h"
#include "source/sinput.h"
#include "source/uintp.h"

namespace Erroutc {

constinit Tables::Table<Message_Entry, 1, 200, 200> Error{"Error"};
// Message texts lie end to end here. An entry holds a start and a length, not a pointer, so two
// entries can share one text, as Delete_Message makes them do.
constinit Tables::Table<char, 0, 10'000, 200> Message_Texts{"Message_Texts"};
constinit Tables::Table<Warnings_Range, 1, 100, 200> Warnings{"Warnings"};
constinit Tables::Table<Pattern_Warning_Entry, 1, 100, 200> Specific_Warnings{"Specific_Warnings"};

namespace {
constinit Tables::Table<char, 0, 1'000, 200> Pattern_Texts{"Pattern_Texts"};

// The chain's index: one key per linked message, ordered as the chain.
struct Chain_Key {
  Source_Index Sfile;
  Source_Ptr Flag;
  Message_Id Id;  // posting order breaks ties
  bool operator<(const Chain_Key& o) const {
    return std::tie(Sfile, Flag, Id) < std::tie(o.Sfile, o.Flag, o.Id);
  }
};
// An ordered set of keys held in sorted blocks of at most Block_Limit keys,
// with the first key of every block beside them: a search is a binary search
// over those first keys and one inside a block, and an insertion or removal
// moves the keys of one block only.
class Chain_Key_Set {
 public:
  void clear() {
    Blocks.clear();
    Firsts.clear();
  }

  // The greatest key not above K; null when every key is above it.
  const Chain_Key* Last_Not_Above(const Chain_Key& k) const {
    // The block found starts at or below K, so upper_bound lands past its first key and std::prev
    // has a key to step back to. The pointer holds only until the set next changes.
    size_t b = Block_Of(k);
    if (b == None) return nullptr;
    const std::vector<Chain_Key>& block = Blocks[b];
    return &*std::prev(std::upper_bound(block.begin(), block.end(), k));
  }

  void insert(const Chain_Key& k) {
    if (Blocks.empty()) {
      Blocks.push_back({k});
      Firsts.push_back(k);
      return;
    }
    // Messages mostly come in chain order: a key after every other one goes
    // at the end of the last block.
    size_t b = Blocks.size() - 1;
    if (!(k < Blocks[b].back())) {
      if (Blocks[b].size() < Block_Limit) {
        Blocks[b].push_back(k);
      } else {
        // A full last block is left full and K opens a new one, so keys that arrive in order fill
        // blocks completely instead of splitting them in half.
        Blocks.push_back({k});
        Firsts.push_back(k);
      }
      return;
    }
    b = Block_Of(k);
    if (b == None) b = 0;  // K comes before every key
    std::vector<Chain_Key>& block = Blocks[b];
    block.insert(std::upper_bound(block.begin(), block.end(), k), k);
    // K may have become the first key of the block, as it does when it comes before every key, so
    // the copy in Firsts is renewed.
    Firsts[b] = block.front();
    if (block.size() > Block_Limit) Split(b);
  }

  void erase(const Chain_Key& k) {
    size_t b = Block_Of(k);
    if (b == None) return;
    std::vector<Chain_Key>& block = Blocks[b];
    auto at = std::lower_bound(block.begin(), block.end(), k);
    // A key that is not in the set is passed over without a change.
    if (at == block.end() || k < *at) return;
    block.erase(at);
    // An empty block must go at once: insert reads back() of the last block and Block_Of needs a
    // first key for each block.
    if (block.empty()) {
      Blocks.erase(Blocks.begin() + static_cast<std::ptrdiff_t>(b));
      Firsts.erase(Firsts.begin() + static_cast<std::ptrdiff_t>(b));
    } else {
      Firsts[b] = block.front();
    }
  }

 private:
  static constexpr size_t Block_Limit = 512;
  static constexpr size_t None = SIZE_MAX;

  // Block B, grown past the limit, becomes two.
  void Split(size_t b) {
    std::vector<Chain_Key>& block = Blocks[b];
    // A block splits at 513 keys: the lower 256 stay and the upper 257 move to a new block placed
    // right after it.
    std::vector<Chain_Key> upper(block.begin() + Block_Limit / 2, block.end());
    block.resize(Block_Limit / 2);
    // The first key is copied out before the vector is moved from. The reference to the old block
    // must not be used after the insertion into Blocks, which may move the blocks.
    Firsts.insert(Firsts.begin() + static_cast<std::ptrdiff_t>(b) + 1, upper.front());
    Blocks.insert(Blocks.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
  }

  // The last block whose first key is not above K.
  size_t Block_Of(const Chain_Key& k) const {
    // With first keys 10, 20 and 30, a key of 25 stops at 30 and gives block 1, while a key of 5
    // stops at the beginning and gives None.
    auto after = std::upper_bound(Firsts.begin(), Firsts.end(), k);
    if (after == Firsts.begin()) return None;
    return static_cast<size_t>(after - Firsts.begin()) - 1;
  }

  std::vector<std::vector<Chain_Key>> Blocks;
  // Runs parallel to Blocks: element i is a copy of the first key of block i, so each change to a
  // block's front or to the list of blocks must be made here too.
  std::vector<Chain_Key> Firsts;
};

// Created by Index on first use, so code that need not create it tests for null instead of calling
// Index.
Chain_Key_Set* Chain_Index = nullptr;

// Messages linked at the end of the chain are taken into the index only
// when a search or an unlinking needs it: the index holds every message of
// the chain before Unindexed_First, and none from it on (0: it holds all).
Message_Id Unindexed_First = 0;

Chain_Key_Set& Index() {
  if (Chain_Index == nullptr) Chain_Index = new Chain_Key_Set();
  return *Chain_Index;
}

void Take_In_Unindexed() {
  if (Unindexed_First == 0) return;
  Chain_Key_Set& index = Index();
  // Follows the links as they stand now, so this must run before a message is linked into or
  // removed from the middle of the chain.
  for (Message_Id m = Unindexed_First; m != 0; m = Error[m].Next)
    index.insert({Error[m].Sfile, Error[m].Sptr.Ptr, m});
  Unindexed_First = 0;
}

bool Valid_Source(Source_Index s) { return s >= 1 && s <= Sinput::Source_Count(); }

std::string_view Pattern_Of(const Pattern_Warning_Entry& e) {
  return {Pattern_Texts.Data() + e.Pattern_Start, static_cast<size_t>(e.Pattern_Length)};
}
}  // namespace

// One set of posting state serves all posts, so posting is not reentrant across threads.
constinit Posting_State State;
char Message_Buffer_Characters[Message_Buffer_Max];

bool Colour_Messages = false;
// Puts "error: " before messages that have no other kind to announce.
bool Error_Tag_Wanted = false;
// Takes effect only when Subprogram_Name_Of is set as well, and then for warning and style
// messages.
bool Subprogram_Prefix_Wanted = false;
Subprogram_Name_Function Subprogram_Name_Of = nullptr;
// The last column a written message may use before it is wrapped; 0 turns wrapping off.
int32_t Message_Line_Length = 0;
// When set, a location insertion stops after the first place and does not go on to the
// instantiation sites.
bool Suppress_Instance_Locations = false;

void Write_Error_Count(int32_t count) {
  if (count == 0) {
    Output::Put_String("No errors");
  } else if (count == 1) {
    Output::Put_String("1 error");
  } else {
    Output::Put_Int(count);
    Output::Put_String(" errors");
  }
}

void Write_Warning_Count(int32_t count) {
  // Starts with a comma because it continues the line begun by Write_Error_Count, as in "No
  // errors, 1 warning".
  Output::Put_String(", ");
  Output::Put_Int(count);
  Output::Put_String(count == 1 ? " warning" : " warnings");
}

void Initialize() {
  Reset_Error_Table();
  Reset_Warnings_Table();
  Reset_Specific_Warnings_Table();
  // The output options above, such as Colour_Messages and Message_Line_Length, are separate
  // variables and keep their values.
  State = Posting_State{};
}

// --- Table and counters.

void Reset_Error_Table() {
  Error.Reset_Table();
  Message_Texts.Reset_Table();
  // The keys carry message ids, which mean nothing once the table is emptied, so the index is
  // cleared with it.
  if (Chain_Index != nullptr) Chain_Index->clear();
  Unindexed_First = No_Message;
}

void Reset_Warnings_Table() { Warnings.Reset_Table(); }

void Reset_Specific_Warnings_Table() {
  Specific_Warnings.Reset_Table();
  Pattern_Texts.Reset_Table();
}

void Append_Error_Entry(const Message_Entry& entry) { Error.Add_Item(entry); }

void Set_Source_Names(Message_Entry& e, bool loaded) {
  if (loaded) {
    const Sinput::Source_File_Entry& source = Sinput::Entry_Of(e.Sfile);
    e.Message_Name = source.Message_Name;
    e.Full_Message_Name = source.Full_Message_Name;
    e.Path_Name = source.Path_Name;
    // Only a source with reference pragmas maps its lines.
    e.Mapped_Line =
        source.Reference_Pragma_Count > 0 ? Sinput::Mapped_Line_Number(e.Line, e.Sfile) : e.Line;
  } else {
    // Without the source there is nothing to look up: the names are left absent and the physical
    // line stands in for the mapped one.
    e.Message_Name = e.Full_Message_Name = e.Path_Name = Types::No_Name;
    e.Mapped_Line = e.Line;
  }
}

Message_Id Last_Error_Entry() { return Error.Last_Index(); }

void Append_Warnings_Range(const Warnings_Range& range) { Warnings.Add_Item(range); }

void Set_Entry_Text(Message_Entry& entry, std::string_view text) {
  int32_t start = Message_Texts.Last_Index() + 1;
  // The table is grown before Data() is taken, so the copy goes into storage that already has
  // room. With the last index at 9, a text of 5 characters starts at 10 and ends at 14; an empty
  // text leaves the last index as it was.
  Message_Texts.Set_Last_Index(start + static_cast<int32_t>(text.size()) - 1);
  std::copy(text.begin(), text.end(), Message_Texts.Data() + start);
  entry.Text_Start = start;
  entry.Text_Length = static_cast<int32_t>(text.size());
}

std::string_view Message_Text(Message_Id id) {
  const Message_Entry& e = Error[id];
  // The view points into Message_Texts, so take it again after more text has been added.
  return {Message_Texts.Data() + e.Text_Start, static_cast<size_t>(e.Text_Length)};
}

Message_Id Last_Posted_Message() { return Last_Posted; }

Source_Ptr Message_Flag_Location(Message_Id id) { return Error[id].Sptr.Ptr; }

Message_Id Next_Live_Message(Message_Id id) {
  Message_Id m = Error[id].Next;
  while (m != No_Message && Error[m].Deleted) m = Error[m].Next;
  return m;
}

int32_t Count_Exempt_Warnings() {
  int32_t n = 0;
  // Walks the table by id and not the chain, which takes in entries whether or not they are
  // linked.
  for (Message_Id m = 1; m <= Error.Last_Index(); ++m) {
    const Message_Entry& e = Error[m];
    if (e.Warn && e.Warn_Exempt && !e.Deleted) ++n;
  }
  return n;
}

bool Errors_Were_Found() {
  if (Error_Count != 0 || Warnings_As_Errors_Count != 0) return true;
  // Here a warning is as good as an error, except for informational and exempt ones. With 5
  // warnings, 2 of them informational and 3 exempt, 5 - 2 > 3 is false and no errors are reported.
  if (Opt::Warnings_Handling == Opt::Treat_As_Error)
    return Warning_Count - Warning_Info_Count > Count_Exempt_Warnings();
  return false;
}

namespace {
// Adds Delta to the counter of a linked message.
void Adjust_Counters(const Message_Entry& e, int32_t delta) {
  // A continuation belongs to the message before it, which has been counted already.
  if (e.Msg_Cont) return;
  if (e.Info_Message) {
    // An informational warning goes into both counters, so Warning_Count includes
    // Warning_Info_Count and the plain warnings are the difference of the two.
    if (e.Warn) {
      Warning_Info_Count += delta;
      Warning_Count += delta;
    } else {
      Info_Count += delta;
    }
  } else if (e.Warn || e.Style) {
    Warning_Count += delta;
  } else if (e.Check_Message) {
    Check_Count += delta;
  } else {
    Error_Count += delta;
    if (e.Serious) Serious_Error_Count += delta;
  }
}
}  // namespace

void Count_Message(const Message_Entry& e) { Adjust_Counters(e, 1); }
// Takes back exactly what Count_Message added, provided the kind fields of the entry have not
// changed in between.
void Uncount_Message(const Message_Entry& e) { Adjust_Counters(e, -1); }

namespace {
// The continuation that follows M, if any.
Message_Id Continuation_Of(Message_Id m) {
  // Looks only at the next link, so a message's continuations must directly follow it in the
  // chain.
  Message_Id n = Error[m].Next;
  return (n != No_Message && Error[n].Msg_Cont) ? n : No_Message;
}
}  // namespace

void Delete_Message(Message_Id del, Message_Id keep) {
  Message_Id d = del;
  Message_Id k = keep;
  while (d != No_Message) {
    Message_Entry& de = Error[d];
    // A message already marked was taken out of the counters then; the test keeps it from being
    // subtracted twice.
    if (!de.Deleted) {
      de.Deleted = true;
      Uncount_Message(de);
    }
    if (k != No_Message) {
      Message_Entry& ke = Error[k];
      // The surviving message takes the shorter of the two texts, so a pair that differs by its ",
      // instance" part ends up with the text without it. Only the offsets are copied, and both
      // entries then point at the same characters.
      if (ke.Text_Length > de.Text_Length) {
        ke.Text_Start = de.Text_Start;
        ke.Text_Length = de.Text_Length;
      }
      // Both lists of continuations advance in step. When the kept one runs out first, the
      // remaining ones of the deleted message are still marked.
      k = Continuation_Of(k);
    }
    d = Continuation_Of(d);
  }
}

bool Same_Message_Text(Message_Id m1, Message_Id m2) {
  std::string_view t1 = Message_Text(m1);
  std::string_view t2 = Message_Text(m2);
  if (t1 == t2) return true;
  // Two texts also count as the same when the longer one merely adds instance locations. The
  // suffix has 10 characters, and the 11 below asks for at least one more after it.
  constexpr std::string_view Suffix = ", instance";
  auto extends = [&](std::string_view shorter, std::string_view longer) {
    if (longer.size() < shorter.size() + 11) return false;
    return longer.substr(0, shorter.size()) == shorter &&
           longer.substr(shorter.size(), Suffix.size()) == Suffix;
  };
  if (t1.size() < t2.size()) return extends(t1, t2);
  if (t2.size() < t1.size()) {
    // M1 is the longer: it need only start with M2 and the suffix.
    if (t2.empty() && t1.size() < 11) return false;
    return t1.substr(0, t2.size()) == t2 && t1.substr(t2.size(), Suffix.size()) == Suffix;
  }
  return false;
}

void Merge_Duplicate_Messages(Message_Id m1, Message_Id m2) {
  // Merging works on whole messages, so a continuation is not accepted as a starting point.
  if (Error[m1].Msg_Cont || Error[m2].Msg_Cont) return;
  if (Error[m1].Deleted || Error[m2].Deleted) return;
  Message_Id a = m1;
  Message_Id b = m2;
  while (true) {
    // The first pair of lines that differs ends the comparison with both messages kept.
    if (!Same_Message_Text(a, b)) return;
    a = Continuation_Of(a);
    b = Continuation_Of(b);
    // The message whose continuations run out first is deleted, so the one that says more
    // survives. When both run out together, M1 is deleted and M2 kept.
    if (a == No_Message) {
      Delete_Message(m1, m2);
      return;
    }
    if (b == No_Message) {
      Delete_Message(m2, m1);
      return;
    }
  }
}

void Purge_Messages_In(Source_Ptr from, Source_Ptr to) {
  // Unlinking changes the links that the indexing walk follows, and erase needs the keys to be
  // present, so the tail is indexed first.
  Take_In_Unindexed();
  Message_Id prev = No_Message;
  Message_Id m = First_Posted;
  while (m != No_Message) {
    Message_Entry& e = Error[m];
    Message_Id next = e.Next;
    // Both bounds are exclusive: a message placed exactly at From or To stays.
    if (e.Sptr.Ptr > from && e.Sptr.Ptr < to) {
      if (e.Msg_Cont) {
      } else if (e.Warn || e.Style) {
        --Warning_Count;
      } else {
        --Error_Count;
        if (e.Serious) --Serious_Error_Count;
      }
      // PREV is the last message that stayed, so a run of several purged messages is bypassed one
      // after another. The removed entry keeps its own Next, but the loop relies on the copy taken
      // beforehand.
      if (prev == No_Message)
        First_Posted = next;
      else
        Error[prev].Next = next;
      if (Chain_Index != nullptr) Chain_Index->erase({e.Sfile, e.Sptr.Ptr, m});
    } else {
      prev = m;
    }
    m = next;
  }
}

Message_Id Chain_Predecessor(Source_Index sfile, Source_Ptr flag) {
  Chain_Key_Set& index = Index();
  // An empty chain may have come about without Forget_Chain, so leftovers in the index are dropped
  // before the search.
  if (First_Posted == No_Message) {
    index.clear();
    Unindexed_First = No_Message;
  }
  Take_In_Unindexed();
  // The greatest possible id sorts after all messages at the same place, so the answer is the last
  // one posted there and a new message goes behind it. No_Message means the new one belongs at the
  // head.
  const Chain_Key* last = index.Last_Not_Above({sfile, flag, INT32_MAX});
  return last == nullptr ? No_Message : last->Id;
}

void Link_After(Message_Id p, Message_Id m) {
  Message_Entry& e = Error[m];
  // Must be worked out before the links change, since it asks whether P, or an empty chain, is the
  // end at this moment.
  bool at_end = p == No_Message ? First_Posted == No_Message : Error[p].Next == No_Message;
  // The tail is indexed while M is still outside the chain; otherwise the walk could meet M and
  // the insertion below would add it a second time.
  if (!at_end) Take_In_Unindexed();
  if (p == No_Message) {
    e.Next = First_Posted;
    First_Posted = m;
  } else {
    e.Next = Error[p].Next;
    Error[p].Next = m;
  }
  // A message in the middle goes into the index at once. One at the end either begins the
  // unindexed tail or, when there is a tail already, is reached through its links.
  if (!at_end)
    Index().insert({e.Sfile, e.Sptr.Ptr, m});
  else if (Unindexed_First == No_Message)
    Unindexed_First = m;
}

void Forget_Chain() {
  // Only the links are forgotten: the entries and their texts stay in the table.
  First_Posted = No_Message;
  if (Chain_Index != nullptr) Chain_Index->clear();
  Unindexed_First = No_Message;
}

// --- Classification.

namespace {
bool Starts(std::string_view t, std::string_view prefix, size_t longer_than) {
  // Asking for more characters than the prefix has means that a bare "info: " with nothing after
  // it does not make an informational message.
  return t.size() > longer_than && t.substr(0, prefix.size()) == prefix;
}
bool Is_Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
bool Is_Lower(char c) { return c >= 'a' && c <= 'z'; }
bool Is_Capital(char c) { return c >= 'A' && c <= 'Z'; }
}  // namespace

void Classify_Message_Text(std::string_view t) {
  if (!t.empty() && t[0] == '\\') {
    // A continuation normally keeps the kinds found for the message before it. Under the debug
    // flag its own marks are read too, on top of those kinds, as the reset below is skipped.
    if (!Debug::Plain_Flag('F')) return;
  } else {
    Kind_Serious = true;
    Kind_Unconditional = Kind_Warning = Kind_Runtime_Raise = false;
    Kind_Warn_Exempt = false;
    Kind_Style = Starts(t, "(style)", 7);
    Kind_Info = Starts(t, "info: ", 6);
    Kind_Check = Starts(t, "medium: ", 8) || Starts(t, "high: ", 6) || Starts(t, "low: ", 5);
    Kind_Warn_Chr[0] = Kind_Warn_Chr[1] = ' ';
  }
  Kind_Double_Bang = Kind_Empty_Brackets = Kind_Location_Mark = false;
  size_t n = t.size();
  for (size_t i = 0; i < n; ++i) {
    char c = t[i];
    if (c == '!') {
      Kind_Unconditional = true;
      if (i + 1 < n && t[i + 1] == '!') {
        Kind_Double_Bang = true;
        ++i;
      }
    } else if (c == '\'') {
      // The quote takes the next character literally, so a mark behind it, as in '?, has no effect
      // on the kind.
      ++i;
    } else if (c == '#') {
      Kind_Location_Mark = true;
    } else if (c == '?' || (c == '<' && Angle_Is_Warning)) {
      // A style message that carries a warning mark stays a style message, but the letter in the
      // mark is still recorded for its tag.
      Kind_Warning = !Kind_Style;
      char q = c;
      if (i + 1 < n && t[i + 1] == q) {
        Kind_Warn_Chr[0] = '?';
        Kind_Warn_Chr[1] = ' ';
        i += 1;
      } else if (i + 2 < n && t[i + 2] == q) {
        char x = t[i + 1];
        Types::Internal_Check(Is_Letter(x) || Is_Digit(x) || x == '$' || x == '*',
                              "erroutc.cc: malformed warning letter in a message template");
        Kind_Warn_Chr[0] = x;
        Kind_Warn_Chr[1] = ' ';
        i += 2;
      } else if (i + 3 < n && t[i + 3] == q) {
        char x = t[i + 1];
        char y = t[i + 2];
        Types::Internal_Check((x == '.' || x == '_') && Is_Lower(y),
                              "erroutc.cc: malformed warning letter in a message template");
        Kind_Warn_Chr[0] = x;
        Kind_Warn_Chr[1] = y;
        i += 3;
      } else {
        Kind_Warn_Chr[0] = Kind_Warn_Chr[1] = ' ';
      }
    } else if (c == '[' && i + 1 < n && t[i + 1] == ']') {
      Kind_Empty_Brackets = true;
      ++i;
    } else if (c == '|') {
      Kind_Serious = false;
    }
  }
  // Comes after the scan because Kind_Warning is known only then; of the kinds, a plain error
  // alone can stay serious.
  if (Kind_Info || Kind_Warning || Kind_Check || Kind_Style) Kind_Serious = false;
}

// --- The message buffer.

void Add_Message_Char(char c) {
  // Characters that no longer fit are dropped without notice, so the callers need no length checks
  // of their own.
  if (Message_Length < Message_Buffer_Max) Message_Buffer[Message_Length++] = c;
}

namespace {
void Append_Raw(std::string_view text) {
  for (char c : text) Add_Message_Char(c);
}

struct Spelling {
  std::string_view From;
  std::string_view To;
};
// Matched against the whole text passed to Add_Message_Text, never against a part of it, and with
// exact case, hence the separate rows for each casing.
constexpr Spelling Special_Spellings[] = {
    {"_Pre", "Pre'Class"},
    {"_pre", "pre'class"},
    {"_PRE", "PRE'CLASS"},
    {"_Post", "Post'Class"},
    {"_post", "post'class"},
    {"_POST", "POST'CLASS"},
    {"_Type_Invariant", "Type_Invariant'Class"},
    {"_type_invariant", "type_invariant'class"},
    {"_TYPE_INVARIANT", "TYPE_INVARIANT'CLASS"},
    {"Cpp_Class", "CPP_Class"},
    {"Cpp_Constructor", "CPP_Constructor"},
    {"Cpp_Virtual", "CPP_Virtual"},
    {"Cpp_Vtable", "CPP_Vtable"},
    {"Koral_Mode", "KORAL_Mode"},
    {"Persistent_Bss", "Persistent_BSS"},
    {"Use_Vads_Size", "Use_VADS_Size"},
    {"Vads_Size", "VADS_size"},
};

char Last_Message_Char() { return Message_Length == 0 ? '\0' : Message_Buffer[Message_Length - 1]; }

// The casing of the flag's source for names (identifiers) or reserved words.
Letter_Case::Letter_Casing Flag_Source_Casing(bool reserved_words) {
  // With no source to copy the casing from, Unknown lets the caller's default casing decide.
  if (!Valid_Source(Flag_Source_Index)) return Letter_Case::Unknown;
  uint8_t c = reserved_words ? Sinput::Reserved_Word_Case_Of(Flag_Source_Index)
                             : Sinput::Identifier_Case_Of(Flag_Source_Index);
  // A stored value beyond the last known casing is treated as Unknown instead of being cast to
  // something outside the enumeration.
  return c <= Letter_Case::Unknown ? static_cast<Letter_Case::Letter_Casing>(c)
                                   : Letter_Case::Unknown;
}

// Appends Text in the casing of the flag's source.
void Append_Cased(std::string_view text, bool reserved_words,
                  Letter_Case::Letter_Casing default_casing) {
  Namet::Local_Name_Builder<1'024> b;
  // The text is cut to the builder's capacity of 1,024 characters, which is above the 1,000 that
  // Add_Name_Insertion lets through for long names.
  Namet::Append_Text_To(b, text.substr(0, std::min<size_t>(text.size(), 1'024)));
  Letter_Case::Set_Buffer_Casing(b, Flag_Source_Casing(reserved_words), default_casing);
  Append_Raw(b.Text());
}

void Append_Name_As_Is(Name_Id name) {
  if (name == Types::No_Name) return;
  // The marker for an erroneous name is written bare, without the quotes that a real name gets.
  if (name == Types::Error_Name) {
    Add_Message_Blank();
    Append_Raw("<error>");
    return;
  }
  Add_Message_Blank();
  Add_Message_Quote();
  Append_Raw(Namet::Name_View(name));
  Add_Message_Quote();
}
}  // namespace

void Add_Message_Text(std::string_view text) {
  for (const Spelling& s : Special_Spellings) {
    if (text == s.From) {
      Append_Raw(s.To);
      return;
    }
  }
  Append_Raw(text);
}

void Add_Message_Int(int32_t n) {
  // The higher digits are written first by recursion: 123 calls itself with 12, that with 1, and
  // the digits come out as 1, 2, 3. N is expected to be 0 or more, as there is no case for a sign.
  if (n > 9) Add_Message_Int(n / 10);
  Add_Message_Char(static_cast<char>('0' + n % 10));
}

void Add_Message_Quote() {
  // Between backquotes the template supplies its own quotes, so inserted names must not add
  // another pair.
  if (!Literal_Quotes_Mode) Add_Message_Char('"');
}

void Add_Message_Blank() {
  char c = Last_Message_Char();
  // No blank at the start of the message, after an existing blank, or after an opening parenthesis
  // or hyphen; between backquotes the spacing is left to the template.
  if (Message_Length == 0 || Literal_Quotes_Mode || c == ' ' || c == '(' || c == '-') return;
  Add_Message_Char(' ');
}

void Add_Message_Blank_Before_Name() {
  char c = Last_Message_Char();
  // Differs from Add_Message_Blank in two characters: a name closes up to a preceding double
  // quote, but gets a blank after a hyphen.
  if (Message_Length == 0 || Literal_Quotes_Mode || c == ' ' || c == '"' || c == '(') return;
  Add_Message_Char(' ');
}

void Add_Name_Buffer() { Append_Raw(Namet::Shared_Name_Buffer.Text()); }

bool Message_Ends_With_Char(char c) { return Message_Length > 0 && Last_Message_Char() == c; }

bool Message_Ends_With_Word(std::string_view text) {
  std::string_view b = Message_Buffer_Text();
  // The word must have a blank before it, so a longer word with the same ending does not match,
  // and neither does a message made of that word alone.
  return b.size() > text.size() && b.substr(b.size() - text.size()) == text &&
         b[b.size() - text.size() - 1] == ' ';
}

void Drop_Trailing_Message_Char(char c) {
  if (Message_Ends_With_Char(c)) --Message_Length;
}

void Drop_Trailing_Message_Word(std::string_view text) {
  // Only the word goes; the blank before it remains at the end of the message.
  if (Message_Ends_With_Word(text)) Message_Length -= static_cast<int32_t>(text.size());
}

// --- Insertions.

void Add_System_Name_Suffix() {
  Name_Id run_time = Targparm::Run_Time_Name;
  if (run_time == Types::No_Name) return;
  Add_Message_Blank_Before_Name();
  Add_Message_Char('(');
  Namet::Local_Name_Builder<1'024> b;
  Namet::Append_Name_Decoded(b, run_time);
  Letter_Case::Set_Buffer_Casing(b, Letter_Case::Mixed_Case);
  Append_Raw(b.Text());
  Add_Message_Char(')');
}

void Add_Location_Insertion(Source_Ptr location, Source_Ptr flag) {
  Source_Ptr l = location;
  while (true) {
    Add_Message_Blank();
    // The predefined locations are tested first, because they do not stand for a place in a loaded
    // source text and would otherwise go through the source lookup below.
    if (l == Types::System_Location) {
      Append_Raw("in package System");
      Add_System_Name_Suffix();
      return;
    }
    if (l == Types::Standard_ASCII_Location) {
      Append_Raw("in package Standard.ASCII");
      return;
    }
    if (l == Types::Standard_Location) {
      Append_Raw("in package Standard");
      return;
    }
    bool after_from = Message_Buffer_Text().ends_with(" from ");
    Source_Index ls = Owning_Source(l);
    if (l < 0 || ls == Sinput::No_Source) {
      if (!after_from) Append_Raw("at ");
      Append_Raw("unknown location");
      return;
    }
    if (!after_from) Append_Raw("at ");
    Source_Index fs = flag >= 0 ? Owning_Source(flag) : Sinput::No_Source;
    // Sources are compared by path and not by index, so an instance of a generic in the same file
    // still counts as the same file and is given as a line only.
    bool same_file =
        fs != Sinput::No_Source && Sinput::Path_Name_Of(fs) == Sinput::Path_Name_Of(ls);
    if (same_file) {
      Append_Raw("line ");
      Add_Message_Int(Sinput::Mapped_Line_Of_Location(l));
    } else {
      Name_Id file = Sinput::Message_Name_Of(ls);
      Append_Raw(Namet::Name_View(file));
      // Under the debug flag ".k" a run-time file is named without its line.
      if (!(Debug::Dotted_Flag('k') && File_Name_Kinds::Names_Internal_File(file))) {
        Add_Message_Char(':');
        Add_Message_Int(Sinput::Mapped_Line_Of_Location(l));
      }
    }
    Source_Ptr site = Sinput::Instantiation_Site_Of_Source(ls);
    if (site == Sinput::Unknown_Location || Suppress_Instance_Locations) return;
    Append_Raw(", instance ");
    l = site;
  }
}

// The longest name that a message inserts whole.
constexpr int32_t Longest_Inserted_Name = 1'000;

void Add_Name_Insertion() {
  Name_Id name = Err_Vars::Insert_Name_1;
  if (name == Types::No_Name) {
    // Each way out of this method shifts the names, even when nothing is written, so that the next
    // mark in the template finds its own name in place 1.
    Err_Vars::Shift_Names();
    return;
  }
  if (name == Types::Error_Name) {
    Add_Message_Blank();
    Append_Raw("<error>");
    Err_Vars::Shift_Names();
    return;
  }
  Add_Message_Blank_Before_Name();
  if (Namet::Name_Length_Of(name) > Longest_Inserted_Name) {
    // A name longer than any message holds (read from outside input): its
    // start, marked as cut.
    Add_Message_Quote();
    Append_Cased(Namet::Name_View(name).substr(0, Longest_Inserted_Name), false,
                 Letter_Case::Mixed_Case);
    Append_Raw("...");
    Add_Message_Quote();
    Err_Vars::Shift_Names();
    return;
  }
  Namet::Local_Name_Builder<4'096> b;
  Namet::Append_Name_Unqualified_Decoded(b, name);
  std::string_view t = b.Text();
  // An ending of %s or %b is removed, so "pack%s" becomes "pack".
  if (t.size() >= 2 && t[t.size() - 2] == '%' && (t.back() == 's' || t.back() == 'b'))
    t.remove_suffix(2);
  // One capital letter at the end is removed as well, so "itemP" is shown as "item"; the length
  // test keeps a name of a single capital whole.
  if (t.size() >= 2 && Is_Capital(t.back())) t.remove_suffix(1);
  // Text that brings its own quotes, or that ends in a parenthesis, is written unchanged, without
  // casing or a second pair of quotes.
  if (!t.empty() && (t[0] == '"' || t[0] == '\'' || t.back() == ')')) {
    Append_Raw(t);
  } else {
    Add_Message_Quote();
    Append_Cased(t, false, Letter_Case::Mixed_Case);
    Add_Message_Quote();
  }
  Err_Vars::Shift_Names();
}

void Add_Name_Insertion_As_Is() {
  // The name is written exactly as stored: neither decoded nor recased, unlike in
  // Add_Name_Insertion.
  Append_Name_As_Is(Err_Vars::Insert_Name_1);
  Err_Vars::Shift_Names();
}

void Add_Keyword_Name_Insertion() {
  Add_Message_Blank_Before_Name();
  Add_Message_Quote();
  // The names are not shifted here, so a later mark in the same template still sees this name in
  // place 1. An absent name leaves an empty pair of quotes.
  if (Err_Vars::Insert_Name_1 != Types::No_Name)
    Append_Cased(Namet::Decoded_Text(Namet::Name_View(Err_Vars::Insert_Name_1)), true,
                 Letter_Case::All_Lower_Case);
  Add_Message_Quote();
}

void Add_File_Name_Insertion() {
  Append_Name_As_Is(Err_Vars::Insert_File_1);
  Err_Vars::Shift_Files();
}

void Add_Uint_Insertion() {
  Add_Message_Blank();
  Append_Raw(Uintp::Uint_Image(Err_Vars::Insert_Uint_1, Uintp::Auto));
  Err_Vars::Shift_Uints();
}

int32_t Add_Reserved_Word_Insertion(std::string_view templ, int32_t position) {
  size_t end = static_cast<size_t>(position);
  while (end < templ.size() && Is_Capital(templ[end])) ++end;
  std::string_view run = templ.substr(position, end - position);
  Add_Message_Blank_Before_Name();
  // These two words keep their capitals and get no quotes; other runs of capitals, such as BEGIN,
  // appear quoted and in the casing that the source uses for reserved words, lower case by
  // default.
  if (run == "RM" || run == "KORAL") {
    Append_Raw(run);
  } else {
    Add_Message_Quote();
    Append_Cased(run, true, Letter_Case::All_Lower_Case);
    Add_Message_Quote();
  }
  // The result is the position just past the run, from which the caller goes on reading the
  // template.
  return static_cast<int32_t>(end);
}

void Add_Message_Code() {
  Add_Message_Char('E');
  int32_t code = Err_Vars::Insert_Code;
  char digits[4];
  // The digits are filled in from the right, so code 42 gives E0042. A code above 9999 would show
  // its last four digits.
  for (int i = 3; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + code % 10);
    code /= 10;
  }
  Append_Raw({digits, 4});
}

size_t Warning_Insertion_Length(std::string_view t, size_t i) {
  // Reading past the end yields a null character, which equals no mark and no letter, so the tests
  // below need no bounds checks.
  auto at = [&](size_t k) { return k < t.size() ? t[k] : '\0'; };
  const char m = t[i];
  const char n = at(i + 1);
  if (n == m) return 1;
  const bool letter_or_digit =
      (n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z') || (n >= '0' && n <= '9');
  if (at(i + 2) == m && (letter_or_digit || n == '*' || n == '$')) return 2;
  if (at(i + 3) == m && (n == '.' || n == '_') && at(i + 2) >= 'a' && at(i + 2) <= 'z') return 3;
  return 0;
}

size_t Expand_Common_Insertion(std::string_view t, size_t i, Source_Ptr flag, bool layout_check) {
  const char c = t[i];
  const char next = i + 1 < t.size() ? t[i + 1] : '\0';
  switch (c) {
    case '%':
      if (next == '%') {
        // The doubled mark is one insertion, so the second percent sign is stepped over here.
        Add_Name_Insertion_As_Is();
        ++i;
      } else {
        Add_Name_Insertion();
      }
      break;
    case '{':
      Add_File_Name_Insertion();
      break;
    case '*':
      Add_Keyword_Name_Insertion();
      break;
    case '#':
      Add_Location_Insertion(Err_Vars::Insert_Location, flag);
      break;
    case '^':
      Add_Uint_Insertion();
      break;
    case '~':
      Add_Message_Text(Err_Vars::Insert_String_View());
      break;
    case '@':
      // Outside a layout check the mark disappears without output. The stored column counts from
      // 0, so 4 is written as column 5.
      if (layout_check) {
        Add_Message_Text(" in column ");
        Add_Message_Int(Err_Vars::Insert_Column + 1);
      }
      break;
    case '`':
      // The quote itself is added through Add_Message_Char, because Add_Message_Quote would write
      // nothing while the mode is on.
      Literal_Quotes_Mode = !Literal_Quotes_Mode;
      Add_Message_Char('"');
      break;
    case '\'':
      // A quote as the last character of the template has nothing to protect and is dropped.
      if (i + 1 < t.size()) {
        Add_Message_Char(next);
        ++i;
      }
      break;
    case '?':
    case '<':
      i += Warning_Insertion_Length(t, i);
      break;
    // These marks served Classify_Message_Text and leave no trace in the text.
    case '!':
    case '|':
      break;
    default:
      // Two capitals in a row are needed, so an ordinary word with a capital first letter is
      // copied character by character.
      if (c >= 'A' && c <= 'Z' && next >= 'A' && next <= 'Z')
        return static_cast<size_t>(Add_Reserved_Word_Insertion(t, static_cast<int32_t>(i)));
      Add_Message_Char(c);
      break;
  }
  return i + 1;
}

void Set_Entry_Kinds(Message_Entry& e) {
  // For a continuation these are normally the kinds of the message it continues, since
  // Classify_Message_Text returned early and left them in place.
  e.Warn_Exempt = Kind_Warn_Exempt;
  e.Warn = Kind_Warning;
  e.Info_Message = Kind_Info;
  e.Check_Message = Kind_Check;
  e.Warn_Runtime_Raise = Kind_Runtime_Raise;
  e.Warn_Chr[0] = Kind_Warn_Chr[0];
  e.Warn_Chr[1] = Kind_Warn_Chr[1];
  e.Style = Kind_Style;
  e.Serious = Kind_Serious;
  e.Uncond = Kind_Unconditional;
}

void Add_Class_Suffix() {
  if (!Err_Vars::Class_Suffix_Pending) return;
  // The request holds for one suffix: it is cleared on use so that the next name does not get it
  // too.
  Err_Vars::Class_Suffix_Pending = false;
  Add_Message_Char('\'');
  Append_Cased("class", false, Letter_Case::Mixed_Case);
}

// --- Output.

namespace {
// The switch text and the bracketed tag of a warning or style message.
struct Tags {
  std::string Switch;
  std::string Bracketed;
};
Tags Tags_Of(Message_Id id) {
  const Message_Entry& e = Error[id];
  if (!e.Warn && !e.Style) return {};
  char a = e.Warn_Chr[0];
  char b = e.Warn_Chr[1];
  if (a == ' ' && b == ' ') return {};
  // This kind has a bracketed text but no switch, so Warning_Switch_Tag gives an empty string
  // while Message_Tag_Text does not.
  if (a == '?' && b == ' ') return {"", "[enabled by default]"};
  if (a == '*' && b == ' ') return {"-vornw*", "[restriction warning]"};
  std::string text;
  // The remaining letters go into the switch text: '$' gives -vornel, 'f' gives -vornwf or, for a
  // style message, -vornyf, and '.' with 'w' gives -vornw.w. The tag is the same text in brackets.
  if (a == '$' && b == ' ')
    text = "-vornel";
  else if (b == ' ')
    text = std::string(e.Style ? "-vorny" : "-vornw") + a;
  else
    text = std::string("-vornw") + a + b;
  return {text, "[" + text + "]"};
}
}  // namespace

std::string Warning_Switch_Tag(Message_Id id) { return Tags_Of(id).Switch; }
std::string Message_Tag_Text(Message_Id id) { return Tags_Of(id).Bracketed; }

std::string Colour_Sequence(std::string_view parameters) {
  // Empty sequences when colours are off let the writers concatenate them without testing the
  // option each time.
  if (!Colour_Messages) return {};
  std::string s = "\x1b[";
  s += parameters;
  // The first sequence sets the colour and the second clears the rest of the terminal line, so the
  // new attributes do not leave a stale background there.
  s += "m\x1b[K";
  return s;
}
std::string Colour_Reset() { return Colour_Messages ? std::string("\x1b[m\x1b[K") : std::string(); }
std::string Colour_Error() { return Colour_Sequence("01;31"); }
std::string Colour_Warning() { return Colour_Sequence("01;35"); }
std::string Colour_Info() { return Colour_Sequence("01;36"); }
std::string Colour_Locus() { return Colour_Sequence("01"); }

void Write_Message_Text(Message_Id id) {
  const Message_Entry& e = Error[id];
  std::string t(Message_Text(id));
  std::string tag = Message_Tag_Text(id);
  // The pieces are put on from the inside out: first the tag at the end, then the subprogram name
  // in front, and last the kind, so the line begins with "warning: " or the like.
  if (!tag.empty() && Warnsw::Warning_On(Warnsw::Warning_Doc_Switch)) t += " " + tag;
  if (Subprogram_Prefix_Wanted && Subprogram_Name_Of != nullptr &&
      (!tag.empty() || e.Warn || e.Style))
    t = Subprogram_Name_Of(e.Node) + ": " + t;

  if (!(Debug::Plain_Flag('F') && e.Msg_Cont)) {
    if (e.Info_Message) {
      t = Colour_Info() + "info: " + Colour_Reset() + t;
    } else if (e.Warn_Err) {
      // Counted while writing and not while posting, so Errors_Were_Found takes these into account
      // only once the messages have been written.
      ++Warnings_As_Errors_Count;
      t = Colour_Error() + "error: " + Colour_Reset() + t + " [warning-as-error]";
    } else if (e.Warn) {
      t = Colour_Warning() + "warning: " + Colour_Reset() + t;
    } else if (e.Style) {
      // The message already carries its "(style)" marker of 7 characters, so it is only coloured
      // and no second label is added.
      if (t.starts_with("(style)")) t = Colour_Warning() + "(style)" + Colour_Reset() + t.substr(7);
    } else if (e.Check_Message) {
      if (Colour_Messages) {
        // A check message begins with its level, as in "medium: ", and the colour covers just that
        // part up to the colon.
        size_t colon = t.find(':');
        Types::Internal_Check(colon != std::string::npos,
                              "erroutc.cc: check message without a colon");
        t = Colour_Error() + t.substr(0, colon + 1) + Colour_Reset() + t.substr(colon + 1);
      }
    } else if (Error_Tag_Wanted) {
      t = Colour_Error() + "error: " + Colour_Reset() + t;
    }
  }

  int32_t c0 = Output::Output_Column();
  std::string_view rest = t;
  if (Message_Line_Length != 0) {
    // With a limit of 80 and a start in column 13 there are 80 - 13 + 1 = 68 characters for each
    // line. At least 20 are used even if the start is close to the limit or past it.
    size_t w = static_cast<size_t>(std::max(Message_Line_Length - c0 + 1, 20));
    while (rest.size() > w) {
      size_t lf = rest.substr(0, w).find('\n');
      size_t cut;
      size_t skip;
      if (lf != std::string_view::npos) {
        cut = lf;
        skip = 1;
      } else {
        // One character beyond the width is looked at, so a blank right after a line that fits
        // exactly can still serve as the break.
        size_t blank = rest.substr(0, w + 1).rfind(' ');
        // A blank at position 0 is not used, as it would produce an empty line; a word longer than
        // the width is cut instead, with no character dropped.
        if (blank != std::string_view::npos && blank > 0) {
          cut = blank;
          skip = 1;
        } else {
          cut = w;
          skip = 0;
        }
      }
      Output::Put_String(rest.substr(0, cut));
      Output::Put_Line_End();
      // Later lines start below the first character of the message, not at the left margin.
      Output::Put_Spaces(c0 - 1);
      rest.remove_prefix(cut + skip);
    }
  }
  Output::Put_String(rest);
}

Source_Index Owning_Source(Source_Ptr location) {
  Source_Index last = Sinput::Source_Count();
  if (last < 1 || location < Types::System_Location) return Sinput::No_Source;
  // Negative locations from System_Location up are given to source 1, so callers that want a place
  // in real text must test the sign themselves.
  if (location < 0) return 1;
  Source_Index lo = 1;
  Source_Index hi = last;
  while (lo < hi) {  // the last source whose text starts at or before Location
    // Rounding up matters: with lo 1 and hi 2, mid is 2, and either branch shrinks the interval.
    // Rounding down would give 1 and could loop forever. The search relies on source texts being
    // in ascending order.
    Source_Index mid = lo + (hi - lo + 1) / 2;
    if (Sinput::Text_First_Of(mid) <= location)
      lo = mid;
    else
      hi = mid - 1;
  }
  // The search always ends on some source, so a location before its text or in a gap after it is
  // rejected here.
  if (location < Sinput::Text_First_Of(lo) || location > Sinput::Text_Last_Of(lo))
    return Sinput::No_Source;
  return lo;
}

bool Message_Source_Loaded(Message_Id id) {
  const Message_Entry& e = Error[id];
  // An index in range may by now belong to another source, so the path recorded in the entry has
  // to agree too.
  return Valid_Source(e.Sfile) && Sinput::Path_Name_Of(e.Sfile) == e.Path_Name;
}

Message_Id Write_Message_Flags(Message_Id e) {
  // The live messages of E's line.
  Message_Id first = e;
  while (first != No_Message && Error[first].Deleted) first = Error[first].Next;
  if (first == No_Message) {
    if (!Debug::Plain_Flag('2')) {
      Output::Put_Spaces(8);
      Output::Put_Line_End();
    }
    return No_Message;
  }
  int32_t line = Error[first].Line;
  Source_Index sfile = Error[first].Sfile;
  Message_Id after = first;
  int16_t first_col = Error[first].Col;
  bool later_column = false;
  // Messages of one line must stand together in the chain; the first live one with another line or
  // source ends the group.
  while (after != No_Message &&
         (Error[after].Deleted || (Error[after].Line == line && Error[after].Sfile == sfile))) {
    if (!Error[after].Deleted && Error[after].Col > first_col) later_column = true;
    after = Error[after].Next;
  }
  // 'after' is the first live message of a later line (or 0); trailing
  // deleted messages of this line were passed over.

  if (!Debug::Plain_Flag('2')) {
    Output::Put_Spaces(8);
    Message_Id next = first;
    int32_t number = 1;
    // Moves NEXT to the next live message of the line.
    auto advance = [&]() {
      next = Error[next].Next;
      while (next != after && Error[next].Deleted) next = Error[next].Next;
      if (next == after) next = No_Message;
      ++number;
    };
    auto mark_at = [&](int32_t column) -> char {
      char mark = 0;
      while (next != No_Message && Error[next].Col <= column) {
        if (Error[next].Col == column && mark == 0) {
          // If no message lies to the right of the first, a bar is enough. Otherwise each mark is
          // the number of its message in the list below: with columns 5, 5 and 9 the marks are 1
          // and 3. From the tenth message on, a bar replaces the number.
          if ((number == 1 && !later_column) || number >= 10)
            mark = '|';
          else
            mark = static_cast<char>('0' + number);
        }
        // All messages up to this column are used up, including further ones at the same place, so
        // they still count towards the numbers that follow.
        advance();
      }
      return mark;
    };
    if (Message_Source_Loaded(first)) {
      Sinput::Source_Buffer text = Sinput::Text_Of(sfile);
      Source_Ptr p = Sinput::Line_Start_Location(line, sfile);
      int32_t column = 1;
      while (next != No_Message && p <= text.Last) {
        unsigned char c = Sinput::Char_At(text, p);
        bool terminator = c == '\n' || c == '\r' || c == Sinput::End_Of_File_Character;
        char mark = mark_at(column);
        if (mark != 0)
          Output::Put_Char(mark);
        else
          Output::Put_Char(c == '\t' ? '\t' : ' ');
        if (terminator) break;
        if (c == '\t') {
          // Moves to the next tab stop, with stops at 9, 17 and so on: column 3 gives 8 * 0 + 9 =
          // 9, and column 9 gives 8 * 1 + 9 = 17.
          column = 8 * ((column - 1) / 8) + 9;
          ++p;
        } else {
          ++column;
          // A wide character takes several bytes but one column, so the position may advance
          // further than the column does.
          if (c != '[' && Wide_Chars::Wide_Char_Starts_At(text, p))
            Wide_Chars::Skip_Wide_Char_In_Source(text, p);
          else
            ++p;
        }
      }
    } else {
      // Without the source text the columns are counted blindly in blanks; the bound is the
      // largest value that a message's 16-bit column can have.
      for (int32_t column = 1; next != No_Message && column <= INT16_MAX; ++column) {
        char mark = mark_at(column);
        Output::Put_Char(mark != 0 ? mark : ' ');
      }
    }
    Output::Put_Line_End();
  }

  for (Message_Id m = first; m != after; m = Error[m].Next) {
    if (Error[m].Deleted) continue;
    Output::Put_String("        >>> ");
    Write_Message_Text(m);
    // Under this flag there is no line of marks, and each message is closed off on the right
    // instead.
    if (Debug::Plain_Flag('2')) {
      while (Output::Output_Column() < 74) Output::Put_Char(' ');
      Output::Put_String(" <<<");
    }
    Output::Put_Line_End();
  }
  // The caller can pass this on as the start of the next group; No_Message says that the chain is
  // finished.
  return after;
}

void Write_Line_Number_Column(int32_t line) {
  if (line == 0) {
    Output::Put_Spaces(8);
    return;
  }
  std::string digits = std::to_string(line);
  if (digits.size() < 6) Output::Put_Spaces(static_cast<int32_t>(6 - digits.size()));
  Output::Put_String(digits);
  Output::Put_String(". ");
}

void Trace_Message_Node(Node_Id node) {
  if (!Debug::Plain_Flag('1')) return;
  Output::Put_String("*** following error message posted on node id = #");
  Output::Put_Int(node);
  Output::Put_String(" ***");
  Output::Put_Line_End();
}

void Dump_Message(Message_Id id) {
  const Message_Entry& e = Error[id];
  auto line = [](std::string_view label, std::string_view value) {
    Output::Put_String(label);
    Output::Put_String(value);
    Output::Put_Line_End();
  };
  auto boolean = [&](std::string_view label, bool v) { line(label, v ? "True" : "False"); };
  auto number = [&](std::string_view label, int32_t v) { line(label, std::to_string(v)); };
  auto span = [](std::string_view label, const Location_Span& s) {
    Output::Put_String(label);
    Sinput::Write_Source_Location(s.Ptr);
    Output::Put_Line_End();
  };
  Output::Put_String("Dumping error message, Id = ");
  Output::Put_Int(id);
  Output::Put_Line_End();
  line("  Text               = ", Message_Text(id));
  number("  Next               = ", e.Next);
  number("  Prev               = ", e.Prev);
  number("  Sfile              = ", e.Sfile);
  span("  Sptr               = ", e.Sptr);
  span("  Optr               = ", e.Optr);
  number("  Line               = ", e.Line);
  number("  Col                = ", e.Col);
  boolean("  Warn               = ", e.Warn);
  boolean("  Warn_Err           = ", e.Warn_Err);
  boolean("  Warn_Runtime_Raise = ", e.Warn_Runtime_Raise);
  Output::Put_String("  Warn_Chr           = '");
  Output::Put_Char(e.Warn_Chr[0]);
  Output::Put_Char(e.Warn_Chr[1]);
  Output::Put_Char('\'');
  Output::Put_Line_End();
  boolean("  Style              = ", e.Style);
  boolean("  Serious            = ", e.Serious);
  boolean("  Uncond             = ", e.Uncond);
  boolean("  Msg_Cont           = ", e.Msg_Cont);
  boolean("  Deleted            = ", e.Deleted);
  number("  Node               = ", e.Node);
}

// --- Warnings off.

namespace {
// When all warnings are suppressed, Warning_Suppression_Reason answers without ranges, so none are
// recorded.
bool Ranges_Kept() { return Opt::Warnings_Handling != Opt::Suppress; }
bool In_Plain_Source(Source_Ptr location) {
  Source_Index s = location >= 0 ? Owning_Source(location) : Sinput::No_Source;
  // Sources that are instances are refused: a range is recorded once, for the text of the generic
  // itself.
  return s != Sinput::No_Source && Sinput::Instance_Index_Of(s) == 0;
}
bool Last_Range_Covers(Source_Ptr location) {
  if (Warnings.Last_Index() < 1) return false;
  // Only the newest range is looked at, so the calls for a source are expected in the order of its
  // text.
  const Warnings_Range& r = Warnings[Warnings.Last_Index()];
  return r.From_Location <= location && location <= r.To_Location;
}
}  // namespace

void Warnings_Off_At(Source_Ptr location, String_Id reason) {
  if (!In_Plain_Source(location) || !Ranges_Kept()) return;
  if (Last_Range_Covers(location)) return;
  // The range runs to the end of the source until Warnings_On_At shortens it: switched off at 100
  // in a source ending at 900, it is 100 to 900, and switching on at 300 makes it 100 to 300.
  Append_Warnings_Range({location, Sinput::Text_Last_Of(Owning_Source(location)), reason});
}

void Warnings_On_At(Source_Ptr location) {
  if (!In_Plain_Source(location) || !Ranges_Kept()) return;
  if (Last_Range_Covers(location)) Warnings[Warnings.Last_Index()].To_Location = location;
}

void Specific_Warning_Off(Source_Ptr location, std::string_view pattern, String_Id reason,
                          bool config_pragma, bool used) {
  int32_t start = Pattern_Texts.Last_Index() + 1;
  Pattern_Texts.Set_Last_Index(start + static_cast<int32_t>(pattern.size()) - 1);
  std::copy(pattern.begin(), pattern.end(), Pattern_Texts.Data() + start);
  Source_Index s = location >= 0 ? Owning_Source(location) : Sinput::No_Source;
  // As with plain ranges, the stop is the end of the source for now. A location without a source
  // gives a range of that one location.
  Source_Ptr stop = s != Sinput::No_Source ? Sinput::Text_Last_Of(s) : location;
  Specific_Warnings.Add_Item({location, stop, reason, start, static_cast<int32_t>(pattern.size()),
                              true, used, config_pragma});
}

bool Specific_Warning_On(Source_Ptr location, std::string_view pattern) {
  for (int32_t i = 1; i <= Specific_Warnings.Last_Index(); ++i) {
    Pattern_Warning_Entry& e = Specific_Warnings[i];
    // The pattern must be spelled exactly as it was when switched off; wildcards and case folding
    // play no part in this comparison.
    if (Pattern_Of(e) != pattern || !e.Still_Off || e.Start_Location >= location) continue;
    if (e.Start_Location < 0 || location < 0 ||
        Owning_Source(e.Start_Location) != Owning_Source(location))
      continue;
    e.Stop_Location = location;
    e.Still_Off = false;
    // From here on the entry applies to its own stretch of text and no longer everywhere.
    e.Config_Pragma = false;
    // False is the good outcome: a matching entry was found and closed. True tells the caller that
    // there was nothing to switch back on.
    return false;
  }
  return true;
}

void Report_Unmatched_Warning_Pragmas(Post_Procedure post) {
  if (!Warnsw::Warning_On(Warnsw::Warn_On_Warnings_Off)) return;
  for (int32_t i = 1; i <= Specific_Warnings.Last_Index(); ++i) {
    // Works on a copy of the entry, so the call to the posting procedure cannot change the fields
    // being tested.
    const Pattern_Warning_Entry e = Specific_Warnings[i];
    if (e.Config_Pragma) continue;
    if (e.Still_Off) {
      post("?.w?pragma Warnings Off with no matching Warnings On", e.Start_Location);
    } else if (!e.Used) {
      std::string_view p = Pattern_Of(e);
      // A pattern with "-W" at its third and fourth characters, such as "*[-Wx", is not reported
      // as unused. The size test keeps both indexes within the pattern.
      if (!(p.size() > 3 && p[2] == '-' && p[3] == 'W'))
        post("?.w?no warning suppressed by this pragma", e.Start_Location);
    }
  }
}

String_Id Specific_Warning_Suppresses(Source_Ptr location, std::string_view text,
                                      std::string_view tag) {
  for (int32_t i = 1; i <= Specific_Warnings.Last_Index(); ++i) {
    Pattern_Warning_Entry& e = Specific_Warnings[i];
    bool covers = e.Config_Pragma;
    // A warning inside an instance is also covered when one of its instantiation sites lies in the
    // range, so the walk goes outwards until there is no source left.
    for (Source_Ptr l = location; !covers && l >= 0;) {
      covers = e.Start_Location <= l && l <= e.Stop_Location;
      if (Owning_Source(l) == Sinput::No_Source) break;
      l = Sinput::Instantiation_Site_Of_Location(l);
    }
    if (!covers) continue;
    std::string_view p = Pattern_Of(e);
    if (Pattern_Matches(p, text) || Pattern_Matches(p, tag)) {
      // Marks the entry as having done something, which keeps Report_Unmatched_Warning_Pragmas
      // from complaining about it. The first entry that fits decides the reason.
      e.Used = true;
      return e.Reason;
    }
  }
  return Stringt::Absent_String;
}

bool Matches_Warning_As_Error_Pattern(std::string_view) {
  return false;  // the tools give no warnings-as-errors patterns
}

String_Id Warning_Suppression_Reason(Source_Ptr location) {
  if (Warnings.Last_Index() >= 1 && location != Sinput::Unknown_Location) {
    for (Source_Ptr l = location;;) {
      for (int32_t i = 1; i <= Warnings.Last_Index(); ++i) {
        const Warnings_Range& r = Warnings[i];
        // The location itself is tried against all ranges before its instantiation site, so a
        // range around the generic text takes precedence over one around the instance.
        if (r.From_Location <= l && l <= r.To_Location) return r.Reason_Text;
      }
      if (l < 0 || Owning_Source(l) == Sinput::No_Source) break;
      l = Sinput::Instantiation_Site_Of_Location(l);
      if (l == Sinput::Unknown_Location) break;
    }
  }
  // Reached when no range applies. The empty string means suppressed without a stated reason, and
  // the absent string means not suppressed, so callers must keep the two apart.
  return Opt::Warnings_Handling == Opt::Suppress ? Stringt::Empty_String_Id
                                                 : Stringt::Absent_String;
}

bool Pattern_Matches(std::string_view pattern, std::string_view text) {
  // The pattern has to account for the whole text, not just its beginning.
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '*') {
    if (pattern.size() == 1) return true;
    // The star may stand for nothing or for any run of characters: "*b" on "ab" fails at k = 0 and
    // succeeds at k = 1. The empty remainder is not tried, so a star with more pattern behind it
    // does not match an empty text.
    for (size_t k = 0; k < text.size(); ++k)
      if (Pattern_Matches(pattern.substr(1), text.substr(k))) return true;
    return false;
  }
  if (text.empty() || Csets::Fold_Lower(pattern[0]) != Csets::Fold_Lower(text[0])) return false;
  // Each matched character costs one more level of recursion, so the depth grows with the length
  // of the pattern.
  return Pattern_Matches(pattern.substr(1), text.substr(1));
}

}  // namespace Erroutc
