/*
 * Checks the identifier table against values worked out by hand: hashes, the insertion that
 * triggers growth, slot positions along a probe path and the statistics text. The Table wrapper
 * creates a table, gives it a heap node allocator and frees both at the end of a test; its nodes
 * sit in one shared list, so two Tables must not live at once. The last test goes through the
 * identifiers layer instead, with its own setup and teardown calls.
 */
#include "compiler/cpp/symtab.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/identifiers.h"

namespace symtab {
namespace {

const unsigned char* bytes(const char* text) {
  return reinterpret_cast<const unsigned char*>(text);
}
uint32_t length_of(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }

// A table whose nodes come from the heap, kept for freeing.
std::vector<void*> heap_nodes;
// Sized for an ident_node and zeroed, so the fields beyond the header start out as those of a
// plain node without flags.
ident_header* heap_node(ident_table*) {
  void* node = std::calloc(1, sizeof(ident_node));
  heap_nodes.push_back(node);
  return static_cast<ident_header*>(node);
}

struct Table {
  ident_table* table;
  explicit Table(unsigned order) : table(ident_table_create(order)) {
    table->allocate_node = heap_node;
  }
  ~Table() {
    ident_table_destroy(table);
    for (void* node : heap_nodes) std::free(node);
    heap_nodes.clear();
  }
  ident_header* lookup(const std::string& text, bool insert = true) {
    return ident_table_lookup(table, bytes(text.c_str()), static_cast<uint32_t>(text.size()),
                              insert);
  }
  std::string statistics() {
    char* buffer = nullptr;
    size_t length = 0;
    FILE* stream = open_memstream(&buffer, &length);
    dump_identifier_table_statistics_to(table, stream);
    // The stream brings buffer and length up to date when it is flushed or closed, so they are
    // read after this; the buffer is then the caller's to free.
    std::fclose(stream);
    std::string text(buffer, length);
    std::free(buffer);
    return text;
  }
};

TEST(IdentifierTable, Hash) {
  struct Case {
    const char* text;
    uint32_t hash;
  } cases[] = {
      {"", 0},
      {"a", uint32_t{97} - 113 + 1},  // 0 x 67 + 97 - 113, plus the length
      {"ab", (97u - 113) * 67 + 98 - 113 + 2},
      {"defined", 0},
  };
  cases[3].hash = 0;
  // The same arithmetic as hash_step, written out so that the expected value does not come from
  // the code under test; the length, 7, is added after the loop.
  for (const char* p = "defined"; *p != '\0'; ++p) cases[3].hash = cases[3].hash * 67 + *p - 113;
  cases[3].hash += 7;
  for (const Case& c : cases) EXPECT_EQ(spelling_hash(bytes(c.text), length_of(c.text)), c.hash);
}

TEST(IdentifierTable, GrowthKeepsEveryNode) {
  Table t(13);
  EXPECT_EQ(t.table->slot_count, 8192u);
  std::vector<ident_header*> nodes;
  // 6143 x 4 = 24572 is below 8192 x 3 = 24576, so the array keeps its size until one more entry
  // arrives.
  for (int i = 0; i < 6143; ++i) nodes.push_back(t.lookup("id" + std::to_string(i)));
  EXPECT_EQ(t.table->slot_count, 8192u);
  nodes.push_back(t.lookup("id6143"));
  EXPECT_EQ(t.table->slot_count, 16384u);  // 6144 x 4 = 8192 x 3
  EXPECT_EQ(t.table->element_count, 6144u);
  for (int i = 0; i < 6144; ++i) {
    const std::string name = "id" + std::to_string(i);
    ident_header* node = t.lookup(name, false);
    ASSERT_EQ(node, nodes[i]) << name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(node->spelling)), name);
  }
  EXPECT_EQ(t.lookup("absent", false), nullptr);
  // The empty spelling is a key like any other.
  ident_header* empty = t.lookup("");
  EXPECT_EQ(empty->hash, 0u);
  EXPECT_EQ(t.lookup("", false), empty);
}

TEST(IdentifierTable, SpellingsArePackedInThePool) {
  Table t(6);
  ident_header* a = t.lookup("abc");
  ident_header* b = t.lookup("de");
  // Three bytes and a NUL put the second spelling four bytes on, provided the pool adds no
  // alignment.
  EXPECT_EQ(b->spelling, a->spelling + 4);
  EXPECT_EQ(a->spelling[3], '\0');
}

// Probing: slot = hash & mask, then steps of ((hash x 17) & mask) | 1.
TEST(IdentifierTable, PurgedSlotsAreReusedAndDropOnGrowth) {
  Table t(4);  // 16 slots, grows at the 12th entry
  // Spellings whose hashes share one home slot.
  std::vector<std::string> same_home;
  for (int i = 0; same_home.size() < 3; ++i) {
    const std::string name = "k" + std::to_string(i);
    // Mask 15 picks the low four bits, so these names all start probing at slot 3 and collide when
    // entered together.
    if ((spelling_hash(bytes(name.c_str()), length_of(name.c_str())) & 15) == 3)
      same_home.push_back(name);
  }
  ident_header* first = t.lookup(same_home[0]);
  ident_header* second = t.lookup(same_home[1]);
  EXPECT_EQ(t.table->slots[3], first);
  // A lambda without captures converts to entry_callback, so the entry to remove travels through
  // the data pointer.
  ident_table_purge(
      t.table, [](preproc_reader*, ident_header* e, void* d) { return e == d ? 1 : 0; }, first);
  EXPECT_EQ(t.table->slots[3], deleted_slot);
  EXPECT_EQ(t.lookup(same_home[1], false), second);  // found past the deleted slot
  EXPECT_EQ(t.lookup(same_home[0], false), nullptr);
  // The lookup passes the mark in slot 3, reaches an empty slot without a match, and then goes
  // back to the mark.
  ident_header* third = t.lookup(same_home[2]);
  EXPECT_EQ(t.table->slots[3], third);  // the first deleted slot on its path
  ident_table_purge(
      t.table, [](preproc_reader*, ident_header* e, void* d) { return e == d ? 1 : 0; }, second);
  // Slot 3 was refilled, so the one mark left is that of the second entry.
  EXPECT_NE(t.statistics().find("deleted:                        1\n"), std::string::npos);
  // Three insertions have been counted, purged ones included, so the ninth new name, g8, is the
  // twelfth and doubles the array.
  for (int i = 0; t.table->slot_count == 16; ++i) t.lookup("g" + std::to_string(i));
  EXPECT_NE(t.statistics().find("deleted:                        0\n"), std::string::npos);
  int seen = 0;
  // The callback returns 0 at its third call, which stops the walk although ten live entries are
  // present.
  ident_table_for_each(
      t.table,
      [](preproc_reader*, ident_header*, void* d) { return ++*static_cast<int*>(d) < 3 ? 1 : 0; },
      &seen);
  EXPECT_EQ(seen, 3);
}

TEST(IdentifierTable, Statistics) {
  Table t(13);
  for (int i = 0; i < 100; ++i) {
    char name[6];
    std::snprintf(name, sizeof name, "n%04d", i);
    t.lookup(name);
  }
  const std::string text = t.statistics();
  const uint32_t searches = t.table->search_count;
  const uint32_t collisions = t.table->collision_count;
  char expected[2048];
  const size_t overhead = Util::_obstack_memory_used(&t.table->string_pool) - 500;
  std::snprintf(expected, sizeof expected,
                "\nString pool\n"
                "entries:                        100\n"
                "identifiers:                    100 (100.00%%)\n"
                "slots:                          8192\n"
                "deleted:                        0\n"
                "obstack bytes:                  500  (%zu  overhead)\n"
                "table size:                     64k\n"
                "coll/search:                    %.4f\n"
                "ins/search:                     1.0000\n"
                "avg. entry:                     5.00 bytes (+/- 0.00)\n"
                "longest entry:                  5\n",
                overhead, static_cast<double>(collisions) / searches);
  EXPECT_EQ(text, expected);
}

TEST(IdentifierTable, StatisticsScaleTheirByteCounts) {
  Table t(6);
  // With a string allocator set, the pool is bypassed and the statistics print another label. The
  // size passed in includes the NUL.
  t.table->allocate_string = [](size_t n) -> void* {
    static std::vector<std::string> store;
    store.emplace_back(n, '\0');
    return store.back().data();
  };
  // Entries whose lengths add up to 10239, then 10240.
  t.lookup(std::string(10239, 'x'));
  EXPECT_NE(t.statistics().find("QTM bytes:                      10239 \n"), std::string::npos);
  // One byte more reaches the limit of 10 x 1024, and 10240 >> 10 prints as 10k.
  t.lookup("y");
  EXPECT_NE(t.statistics().find("QTM bytes:                      10k\n"), std::string::npos);
}

TEST(IdentifierTable, ApproximateSquareRoot) {
  EXPECT_EQ(approx_sqrt(0), 0);
  EXPECT_NEAR(approx_sqrt(2), 1.41421, 0.0001);
  EXPECT_NEAR(approx_sqrt(1e6), 1000, 0.0001);
  // Below 1 the first step is negative: (0.0625 - 0.25) / 0.5 = -0.375 moves the estimate from
  // 0.25 up to 0.625.
  EXPECT_NEAR(approx_sqrt(0.25), 0.5, 0.0001);
  EXPECT_DEATH(approx_sqrt(-1), "in approx_sqrt, at .*symtab.cc");
}

TEST(IdentifierTable, LoadAdoptsASlotArray) {
  Table t(4);
  ident_header* node = t.lookup("kept");
  // Allocated with calloc because the table, told that it owns the array, releases it with
  // std::free.
  ident_header** slots = static_cast<ident_header**>(std::calloc(32, sizeof(ident_header*)));
  // The node must sit on its probe path under the new mask, 31, and its home slot is the start of
  // that path.
  slots[node->hash & 31] = node;
  ident_table_load(t.table, slots, 32, 1, true);
  EXPECT_EQ(t.lookup("kept", false), node);
  EXPECT_EQ(t.table->slot_count, 32u);
}

TEST(ReaderIdentifiers, TablesSpecialNodesAndPoison) {
  identifiers::identifier_tables tables;
  identifiers::init_identifier_tables(nullptr, tables, nullptr, nullptr);
  EXPECT_EQ(tables.hash_table->slot_count, 8192u);
  EXPECT_EQ(tables.poison_table->slot_count, 64u);
  EXPECT_STREQ(reinterpret_cast<const char*>(tables.n_defined->spelling), "defined");
  EXPECT_EQ(tables.n_va_args->flags, NODE_DIAGNOSTIC);
  EXPECT_EQ(tables.n_va_opt->flags, NODE_DIAGNOSTIC);
  EXPECT_EQ(tables.n_true->flags, 0u);
  ident_node* x = identifiers::lookup_identifier(tables, bytes("x"), 1);
  EXPECT_EQ(identifiers::lookup_identifier(tables, bytes("x"), 1), x);
  EXPECT_FALSE(identifiers::identifier_is_macro(tables, bytes("x"), 1));
  EXPECT_FALSE(identifiers::identifier_is_macro(tables, bytes("absent"), 6));
  x->kind = NODE_USER_MACRO;
  EXPECT_TRUE(identifiers::identifier_is_macro(tables, bytes("x"), 1));
  x->kind = NODE_BUILTIN_MACRO;
  EXPECT_TRUE(identifiers::identifier_is_macro(tables, bytes("x"), 1));
  EXPECT_EQ(identifiers::poisoned_at(tables, x), 0u);
  identifiers::record_poisoning(tables, x, 4288);
  EXPECT_EQ(identifiers::poisoned_at(tables, x), 4288u);
  int count = 0;
  // The comma expression counts and then yields 1, so the walk covers the whole table.
  identifiers::for_each_identifier(
      tables, [](preproc_reader*, ident_header*, void* d) { return ++*static_cast<int*>(d), 1; },
      &count);
  EXPECT_EQ(count, 6);
  identifiers::destroy_identifier_tables(tables);
}

}  // namespace
}  // namespace symtab
