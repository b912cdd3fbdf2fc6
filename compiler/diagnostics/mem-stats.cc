#include "compiler/diagnostics/mem-stats.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "compiler/diagnostics/sort.h"
#include "core/util.h"
#include "core/util_hash.h"
#include "core/util_text.h"

namespace mem_stats {

// Indexed by the origin enum, so the order must follow it: origin_heap_vectors is 3 and selects
// "Heap vectors".
const char* const origin_names[7] = {"Hash tables", "Hash maps",  "Hash sets",      "Heap vectors",
                                     "Bitmaps",     "QTM memory", "Allocation pool"};

namespace {

constexpr uint64_t Initial_Table_Size = 13;
constexpr int Site_Text_Width = 48;

}  // namespace

// Hashes the two pointers themselves, not the characters they point to, in keeping with
// site_descriptor::equal, which compares pointers too. Equal names stored at different addresses
// are therefore different sites. The origin and the collected flag take no part in either.
uint32_t allocation_site_hash(const allocation_site& site) {
  uint32_t hash = Util::mix_hash_bytes(&site.file, sizeof site.file, 0);
  hash = Util::mix_hash_bytes(&site.function, sizeof site.function, hash);
  uint32_t a = 0x9e3779b9;
  uint32_t b = static_cast<uint32_t>(site.line);
  // Carries the hash of the two pointers into the mixing and brings the final hash out.
  uint32_t c = hash;
  Util::mix_hash_words(a, b, c);
  return c;
}

allocation_statistics* create_statistics() {
  // The record comes from zeroed C storage, so each table has to be set up explicitly and the
  // record is released with free, not delete.
  auto* statistics =
      static_cast<allocation_statistics*>(Util::checked_calloc(1, sizeof(allocation_statistics)));
  hash_table::hash_table_create(statistics->sites, Initial_Table_Size);
  hash_table::hash_table_create(statistics->addresses, Initial_Table_Size);
  hash_table::hash_table_create(statistics->unused, Initial_Table_Size);
  return statistics;
}

void destroy_statistics(allocation_statistics* statistics) {
  if (statistics == nullptr) return;
  // The keys and counters are reached through the slots, so they are freed before the slot arrays.
  // The address table needs no such pass, since its usage pointers refer to the same counters and
  // freeing them there would be a double free.
  hash_table::hash_table_traverse(statistics->sites, [](site_slot& s) {
    std::free(s.key);
    std::free(s.usage);
  });
  hash_table::hash_table_release(statistics->sites);
  hash_table::hash_table_release(statistics->addresses);
  hash_table::hash_table_release(statistics->unused);
  std::free(statistics);
}

allocation_statistics* vector_statistics = nullptr;

namespace {

// Resetting the pointer keeps a later reader from finding freed memory and makes a repeated call
// harmless.
void destroy_vector_statistics() {
  destroy_statistics(vector_statistics);
  vector_statistics = nullptr;
}

allocation_statistics* Table_Statistics = nullptr;

void destroy_table_statistics() {
  destroy_statistics(Table_Statistics);
  Table_Statistics = nullptr;
}

// The address slot of a vector at ADDRESS: its site counts one more
// instance (a new site a first one), and a new address is registered with
// the site's usage record.
address_slot* register_vector(allocation_statistics* statistics, const void* address) {
  allocation_site site{nullptr, nullptr, 0, origin_heap_vectors, false};
  site_slot* s =
      hash_table::hash_table_find_slot(statistics->sites, &site, allocation_site_hash(site), true);
  usage_record* usage;
  // A null key marks a slot just inserted. The instance count goes up on each call, not once per
  // address.
  if (s->key != nullptr) {
    usage = s->usage;
    ++usage->instances;
  } else {
    // The key is copied because the slot outlives the local variable.
    s->key = static_cast<allocation_site*>(Util::checked_memdup(&site, sizeof site, sizeof site));
    // The counters have an allocation of their own, so the pointers held by address slots stay
    // valid when the site table grows and moves its slots.
    usage = static_cast<usage_record*>(Util::checked_calloc(1, sizeof(usage_record)));
    usage->instances = 1;
    s->usage = usage;
  }
  address_slot* a = hash_table::hash_table_find_slot(statistics->addresses, address,
                                                     hash_table::pointer_hash(address), true);
  // An address already known keeps its slot and the counters it points to.
  if (a->key == nullptr) *a = {address, usage, 0};
  return a;
}

}  // namespace

void create_vector_statistics() {
  // Further calls keep the first record, so the exit handler is registered once for it.
  if (vector_statistics != nullptr) return;
  vector_statistics = create_statistics();
  std::atexit(destroy_vector_statistics);
}

allocation_statistics* hash_table_statistics() {
  static std::once_flag made;
  std::call_once(made, [] {
    Table_Statistics = create_statistics();
    std::atexit(destroy_table_statistics);
  });
  // The once flag is never reset, so after the exit handler has run this returns null and does not
  // build a new record.
  return Table_Statistics;
}

void record_vector_allocation(allocation_statistics* statistics, const void* address,
                              uint64_t elements, uint64_t element_size) {
  usage_record& usage = *register_vector(statistics, address)->usage;
  usage.allocated += elements * element_size;
  usage.times += 1;
  // Peaks follow the site's running total, not the largest single vector: 80 bytes and then 40
  // more give a peak of 120. The element size is simply that of the latest call.
  if (usage.allocated > usage.peak) usage.peak = usage.allocated;
  usage.element_size = element_size;
  usage.items += elements;
  if (usage.items > usage.peak_items) usage.peak_items = usage.items;
}

void release_overhead(allocation_statistics* statistics, const void* address, uint64_t size,
                      uint64_t elements, bool in_destructor) {
  address_slot* a = hash_table::hash_table_lookup(statistics->addresses, address,
                                                  hash_table::pointer_hash(address));
  // An unknown address is registered first, which also counts an instance, so that there are
  // counters to subtract from.
  if (a == nullptr) a = register_vector(statistics, address);
  usage_record& usage = *a->usage;
  // The check is against the site's total, not against what this address recorded. It keeps the
  // unsigned subtraction below from wrapping round.
  ICE_CHECK(usage.allocated >= size, "release_overhead");
  usage.allocated -= size;
  // Dropping the slot lets a later container at the same address start afresh. USAGE refers to the
  // separately allocated counters, so it can still be used after this.
  if (in_destructor) hash_table::hash_table_clear_slot(statistics->addresses, a);
  usage.items -= elements;
}

namespace {

struct site_usage {
  const allocation_site* site;
  const usage_record* usage;
};

// Descending by allocated, then peak, then times.
int compare_usage(const void* x, const void* y) {
  // Results come from comparisons because a difference of two 64-bit counters may not fit an int.
  const usage_record& a = *static_cast<const site_usage*>(x)->usage;
  const usage_record& b = *static_cast<const site_usage*>(y)->usage;
  if (a.allocated != b.allocated) return a.allocated > b.allocated ? -1 : 1;
  if (a.peak != b.peak) return a.peak > b.peak ? -1 : 1;
  if (a.times != b.times) return a.times > b.times ? -1 : 1;
  return 0;
}

double percent(uint64_t part, uint64_t whole) {
  // An empty total gives 0 instead of a division by zero. Converting before the multiplication
  // avoids integer overflow.
  return whole == 0 ? 0.0 : static_cast<double>(part) * 100.0 / static_cast<double>(whole);
}

void dash_line(FILE* stream) {
  for (int i = 0; i < 140; ++i) std::fputc('-', stream);
  std::fputc('\n', stream);
}

// ORIGIN indexes the names without a range check and must be 0 to 6. The 48 in the format has to
// agree with Site_Text_Width.
void header(FILE* stream, int origin) {
  dash_line(stream);
  std::fprintf(stream, "%-48s %10s%11s%16s%10s%17s%11s\n", origin_names[origin], "sizeof(T)",
               "Leak", "Peak", "Times", "Leak items", "Peak items");
  dash_line(stream);
}

// "file:line (function)" with the file from its last "zql/" on, cut to 48.
void site_text(const allocation_site& site, char (&text)[Site_Text_Width + 1]) {
  const char* file = site.file != nullptr ? site.file : "(null)";
  // Each match moves the start past it, so the last one wins: "a/zql/b/zql/c.cc" becomes "c.cc". A
  // path without a match stays whole.
  for (const char* p = std::strstr(file, "zql/"); p != nullptr; p = std::strstr(p + 1, "zql/"))
    file = p + 4;
  // TEXT is a reference to the array, so sizeof is the full 49 bytes and long text is cut to 48
  // characters and terminated.
  std::snprintf(text, sizeof text, "%s:%i (%s)", file, site.line,
                site.function != nullptr ? site.function : "(null)");
}

}  // namespace

void dump_origin(allocation_statistics* statistics, int origin, FILE* stream) {
  std::fputc('\n', stream);
  std::vector<site_usage> entries;
  hash_table::hash_table_traverse(statistics->sites, [&](site_slot& s) {
    if (s.key->origin == origin) entries.push_back({s.key, s.usage});
  });
  if (!entries.empty())
    sort::merge_sort(entries.data(), entries.size(), sizeof(site_usage), compare_usage);
  // The totals must be complete before the first row, because each row prints its share of them.
  uint64_t total_allocated = 0, total_times = 0, total_items = 0;
  for (const site_usage& e : entries) {
    total_allocated += e.usage->allocated;
    total_times += e.usage->times;
    total_items += e.usage->items;
  }
  header(stream, origin);
  // Walks the descending order backwards, so the largest site is printed last, next to the totals.
  // Testing before decrementing keeps the unsigned index from wrapping.
  for (size_t i = entries.size(); i-- > 0;) {
    const usage_record& u = *entries[i].usage;
    char text[Site_Text_Width + 1];
    site_text(*entries[i].site, text);
    const scaled allocated = scale(u.allocated), peak = scale(u.peak), items = scale(u.items),
                 peak_items = scale(u.peak_items);
    std::fprintf(stream, "%-48s %10lu%10lu%c:%4.1f%%%9lu%c%10lu:%4.1f%%%10lu%c%10lu%c\n", text,
                 static_cast<unsigned long>(u.element_size), allocated.value, allocated.letter,
                 percent(u.allocated, total_allocated), peak.value, peak.letter,
                 static_cast<unsigned long>(u.times), percent(u.times, total_times), items.value,
                 items.letter, peak_items.value, peak_items.letter);
  }
  header(stream, origin);
  const scaled allocated = scale(total_allocated), times = scale(total_times),
               items = scale(total_items);
  // The width 64 after the five letters of "Total" ends the number at column 69, where the rows
  // end their allocated amount (48 + 1 + 10 + 10).
  std::fprintf(stream, "%s%64lu%c%25lu%c%16lu%c\n", "Total", allocated.value, allocated.letter,
               times.value, times.letter, items.value, items.letter);
  dash_line(stream);
  std::fputc('\n', stream);
}

scaled scale(uint64_t value) {
  // Shifts round down: 24000 prints as 23k, and 10239 still prints in full while 10240 becomes
  // 10k. The largest kibibyte amount is 10239k, for 10485759; one more gives 10M.
  if (value < 10240) return {static_cast<unsigned long>(value), ' '};
  if (value > 0x9fffff) return {static_cast<unsigned long>(value >> 20), 'M'};
  return {static_cast<unsigned long>(value >> 10), 'k'};
}

}  // namespace mem_stats
