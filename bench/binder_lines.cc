// What the binder's reads cost with the least that a checker of the texts
// must do on top of them, started as a process of its own: the files named
// in the list file (one path a line) read as the binder reads them
// (bench/binder_read.h), with the binder's heap, and every unit, with and
// dependency line found in a memory of whole lines (the binder's own, kept
// a kind of line each), guessed first from the line that last followed the
// one before it and looked up when the guess fails, its text compared
// whole either way.  Nothing is made of a line once it is found: no
// fields, names, checks, graph or order.  The binder cannot do its work in
// less, so the distance between the two is what all of that costs it.
// Status 1 when the list or a file cannot be read.
#include <cstdint>
#include <string>
#include <string_view>

#include "bench/bench_support.h"
#include "bench/binder_read.h"
#include "core/file_services.h"
#include "core/util.h"
#include "core/word_compare.h"
#include "libinfo/text_memo.h"

namespace {

using Lines = Text_Memo::Memo<uint32_t>;

struct Kind {
  Lines Memo;
  uint32_t Previous = 0;  // the entry of this kind's last line in the file
};

// The entry of LINE in KIND's memory, entered when it is new.
uint32_t Find(Kind& kind, std::string_view line) {
  Lines& memo = kind.Memo;
  uint32_t entry = memo.Follower(kind.Previous);
  if (entry != 0) {
    const Lines::Entry& e = memo.Entries_Data()[entry - 1];
    if (e.Length != line.size() ||
        !Word_Compare::Same_Text(memo.Texts_Data() + e.Offset, line.data(), line.size()))
      entry = 0;
  }
  if (entry == 0) {
    const uint32_t h = Lines::Hash_Of(line);
    entry = memo.Find_Entry(line, h);
    if (entry == 0) entry = memo.Add_Entry(line, h, 0);
    memo.Set_Follower(kind.Previous, entry);
  }
  kind.Previous = entry;
  return entry;
}

}  // namespace

int main(int argc, char** argv) {
  Util::prefer_large_pages(size_t{64} << 20);  // the heap as the binder has it
  File_Services::Initialize();
  Binder_Read::Reader reader;
  Kind units, withs, dependencies;
  uint64_t found = 0;
  auto read = [&](const std::string& path) {
    std::string_view whole;
    if (!reader.Read(path, whole)) return false;
    units.Previous = withs.Previous = dependencies.Previous = 0;
    for (size_t from = 0; from < whole.size();) {
      size_t end = whole.find('\n', from);
      if (end == std::string_view::npos) end = whole.size();
      const std::string_view line = whole.substr(from, end - from);
      from = end + 1;
      if (line.empty()) continue;
      switch (line[0]) {
        case 'U':
          found += Find(units, line);
          break;
        case 'W':
          found += Find(withs, line);
          break;
        case 'D':
          found += Find(dependencies, line);
          break;
        default:
          break;
      }
    }
    return true;
  };
  if (argc != 2 || !Bench_Support::For_Each_Listed_Path(argv[1], read)) return 1;
  File_Services::Close_Waiting_Descriptors();
  return found == 0;
}
