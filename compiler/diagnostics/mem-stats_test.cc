/*
 * Checks the counters, the printed report and the lifetime of the allocation records. Most tests
 * create a record, feed it the addresses of local variables and destroy it at the end; those
 * addresses serve as table keys and nothing is read through them. Counters are read straight from
 * the site table, and reports go through a temporary file so that they can be compared as text.
 * The last test uses the process-wide records and leaves their destruction to exit.
 */
#include "compiler/diagnostics/mem-stats.h"

#include <gtest/gtest.h>

#include <string>

namespace mem_stats {
namespace {

std::string dump(allocation_statistics* statistics, int origin) {
  FILE* stream = std::tmpfile();
  dump_origin(statistics, origin, stream);
  // The position after writing is the length of the report. The stream is then rewound, since
  // reading goes on from the current position.
  std::string text(static_cast<size_t>(std::ftell(stream)), '\0');
  std::rewind(stream);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), stream), text.size());
  std::fclose(stream);
  return text;
}

TEST(AllocationStatistics, TablesStartAtThirteenSlots) {
  allocation_statistics* s = create_statistics();
  EXPECT_EQ(s->sites.size, 13u);
  EXPECT_EQ(s->addresses.size, 13u);
  EXPECT_EQ(s->unused.size, 13u);
  destroy_statistics(s);
}

TEST(AllocationStatistics, RecordAndReleaseVectors) {
  allocation_statistics* s = create_statistics();
  int a = 0, b = 0;
  record_vector_allocation(s, &a, 10, 8);
  record_vector_allocation(s, &a, 5, 8);
  record_vector_allocation(s, &b, 2, 4);
  // Both addresses fall under the one site used for vectors. The check must hold before going on,
  // because U stays null if there is no site.
  ASSERT_EQ(hash_table::hash_table_elements(s->sites), 1u);
  EXPECT_EQ(hash_table::hash_table_elements(s->addresses), 2u);
  const usage_record* u = nullptr;
  // U points at the live counters, so the checks after the release see the new values without
  // another traversal.
  hash_table::hash_table_traverse(s->sites, [&](site_slot& slot) { u = slot.usage; });
  // 10 * 8 + 5 * 8 + 2 * 4 = 128 bytes and 10 + 5 + 2 = 17 items. Instances count the three calls,
  // not the two addresses, and the element size is that of the last call.
  EXPECT_EQ(u->allocated, 128u);
  EXPECT_EQ(u->times, 3u);
  EXPECT_EQ(u->peak, 128u);
  EXPECT_EQ(u->instances, 3u);
  EXPECT_EQ(u->items, 17u);
  EXPECT_EQ(u->peak_items, 17u);
  EXPECT_EQ(u->element_size, 4u);
  // Takes off both allocations of A, 80 + 40 bytes, leaving the 8 bytes and 2 items of B. The peak
  // stays, and the destructor flag removes A's slot.
  release_overhead(s, &a, 120, 15, true);
  EXPECT_EQ(u->allocated, 8u);
  EXPECT_EQ(u->peak, 128u);
  EXPECT_EQ(u->items, 2u);
  EXPECT_EQ(hash_table::hash_table_elements(s->addresses), 1u);
  destroy_statistics(s);
}

TEST(AllocationStatisticsDeathTest, ReleasingMoreThanRecordedIsAnInternalError) {
  allocation_statistics* s = create_statistics();
  int a = 0;
  record_vector_allocation(s, &a, 1, 8);
  // One byte more than the 8 recorded trips the check. The pattern allows stack frames after the
  // message, two lines each, and nothing else. The failure happens in a child process, so the
  // record here is still whole and is destroyed below.
  EXPECT_DEATH(release_overhead(s, &a, 9, 1, false),
               "^internal compiler error: in release_overhead, at mem-stats\\.cc:[0-9]+\n"
               "(0x[0-9a-f]+ [^\n]+\n\t[^\n]+:[0-9]+\n)*$");
  destroy_statistics(s);
}

TEST(AllocationStatistics, Report) {
  allocation_statistics* s = create_statistics();
  int a = 0;
  record_vector_allocation(s, &a, 3000, 8);  // 24000 bytes: 23k
  const std::string dashes(140, '-');
  const std::string header =
      dashes + "\n" +
      "Heap vectors                                      sizeof(T)       Leak            Peak"
      "     Times       Leak items Peak items\n" +
      dashes + "\n";
  char line[256];
  // As the sole entry, the site has 100% of both the bytes and the calls. 3000 items are below
  // 10240 and so print unscaled, with a space for the letter.
  std::snprintf(line, sizeof line, "%-48s %10lu%10lu%c:%4.1f%%%9lu%c%10lu:%4.1f%%%10lu%c%10lu%c\n",
                "(null):0 ((null))", 8ul, 23ul, 'k', 100.0, 23ul, 'k', 1ul, 100.0, 3000ul, ' ',
                3000ul, ' ');
  char footer[256];
  std::snprintf(footer, sizeof footer, "%s%64lu%c%25lu%c%16lu%c\n", "Total", 23ul, 'k', 1ul, ' ',
                3000ul, ' ');
  EXPECT_EQ(dump(s, origin_heap_vectors), "\n" + header + line + header + footer + dashes + "\n\n");
  // Another origin has no entries.
  EXPECT_EQ(dump(s, origin_bitmaps).find("(null)"), std::string::npos);
  destroy_statistics(s);
}

TEST(AllocationStatistics, SiteHashMixesFileFunctionAndLine) {
  static const char file[] = "f.cc";
  static const char function[] = "g";
  allocation_site one{file, function, 1, 0, false};
  allocation_site two = one;
  two.line = 2;
  allocation_site other_file = one;
  // Another pointer is enough to make another site, since the hash covers addresses. The copy in
  // the last check has equal pointers and so an equal hash.
  other_file.file = function;
  EXPECT_NE(allocation_site_hash(one), allocation_site_hash(two));
  EXPECT_NE(allocation_site_hash(one), allocation_site_hash(other_file));
  EXPECT_EQ(allocation_site_hash(one), allocation_site_hash(allocation_site{one}));
}

TEST(AllocationStatistics, RecordsOfTheProcess) {
  create_vector_statistics();
  ASSERT_NE(vector_statistics, nullptr);
  allocation_statistics* first = vector_statistics;
  // A second call must keep the record, as containers may already be booked in it.
  create_vector_statistics();
  EXPECT_EQ(vector_statistics, first);
  EXPECT_EQ(hash_table_statistics(), hash_table_statistics());
  EXPECT_NE(hash_table_statistics(), nullptr);
}

}  // namespace
}  // namespace mem_stats
