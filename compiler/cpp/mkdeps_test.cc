/*
 * Checks the dependency writer mostly by comparing whole output strings, so that a changed space
 * or line break shows. The stream functions run through captured, which returns what was written
 * to a memory stream; rules and rules_of build on it, and the ModuleRules fixture starts its tests
 * from one target and one prerequisite. Later tests save prerequisites and read them back, in
 * memory with cut and false data and then as files in a temporary directory. The last one checks
 * that misuse stops the process.
 */
#include "compiler/cpp/mkdeps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/file_services.h"
#include "tests/support/support.h"

namespace mkdeps {
namespace {

// What WRITE puts on a stream.
template <typename Writer>
std::string captured(Writer write) {
  char* data = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&data, &size);
  write(stream);
  // Closing comes before DATA and SIZE are read, since open_memstream settles them only at a flush
  // or close.
  fclose(stream);
  std::string text(data, size);
  free(data);
  return text;
}

// The destructor frees the record, so an ASSERT that leaves a test early does not leak it.
struct record_holder {
  deps_record* record = deps_create();
  ~record_holder() { deps_destroy(record); }
  deps_record* operator->() const { return record; }
};

std::string rules(const deps_record* record, const reader::dependency_options& options,
                  unsigned limit = 72) {
  return captured([&](FILE* s) { write_make_rules(record, options, s, limit); });
}

// The first prerequisite stands for the main source file, which matters when PHONY is set. The
// other options stay at their zero values, so neither JSON nor module rules come into play.
std::string rules_of(const char* target, std::initializer_list<const char*> prerequisites,
                     unsigned limit = 72, bool phony = false) {
  record_holder deps;
  add_target_name(deps.record, target, true);
  for (const char* name : prerequisites) deps_add_dep(deps.record, name);
  reader::dependency_options options{};
  options.rule_level = 1;
  options.phony_rules = phony;
  return rules(deps.record, options, limit);
}

// In these C literals two backslashes stand for one character, so six before a space in an
// expected string are three in the output. A run of n before a space or tab has to come out as 2n
// + 1.
TEST(MakeEscaping, SpacesDollarsHashesAndBackslashes) {
  struct Case {
    const char* name;
    const char* suffix;
    const char* escaped;
  } cases[] = {
      {"a b.h", nullptr, "a\\ b.h"},
      {"a\tb.h", nullptr, "a\\\tb.h"},
      {"x$y.h", nullptr, "x$$y.h"},
      {"#x.h", nullptr, "\\#x.h"},
      {"a\\ b.h", nullptr, "a\\\\\\ b.h"},        // the backslash doubled, then one more
      {"a\\\\ b.h", nullptr, "a\\\\\\\\\\ b.h"},  // a run of two becomes five
      {"a\\b\\c.h", nullptr, "a\\b\\c.h"},        // backslashes before other characters stay
      {"a\\x b", nullptr, "a\\x\\ b"},            // the run ends at x
      {"dir\\", " x", "dir\\\\\\ x"},             // the run goes on into the suffix
      {"M", ".c++m", "M.c++m"},
      {"", nullptr, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_for_make(c.name, c.suffix), c.escaped) << c.name;
}

TEST(MakeRules, PrerequisitesEscapedAfterTheTarget) {
  EXPECT_EQ(rules_of("t.o", {"t.c", "a b.h", "x$y.h", "c#.h"}), "t.o: t.c a\\ b.h x$$y.h c\\#.h\n");
}

TEST(MakeRules, WrapsBeforeANameThatWouldPassTheLimit) {
  // "foo.o: main.c" reaches column 13 and each header name has 28 characters. The first ends at 42
  // and the second at 71; 71 + 28 passes 72, so the third starts a new line and ends at 29, which
  // leaves room for the fourth.
  EXPECT_EQ(
      rules_of("foo.o", {"main.c", "header_with_a_long_name_01.h", "header_with_a_long_name_02.h",
                         "header_with_a_long_name_03.h", "header_with_a_long_name_04.h"}),
      "foo.o: main.c header_with_a_long_name_01.h header_with_a_long_name_02.h \\\n"
      " header_with_a_long_name_03.h header_with_a_long_name_04.h\n");

  // "t.o: m.c" reaches column 8: a name of n characters stays on the line
  // while 8 + n is at most the limit.
  struct Case {
    // Limit 20 becomes 34, so 8 + 26 = 34 stays and 8 + 27 = 35 wraps. The same 27 characters wrap
    // at 33 but not at 35, which is used as given.
    unsigned limit;
    size_t length;
    bool wraps;
  } cases[] = {
      {72, 64, false}, {72, 65, true},   // at the limit, and one past it
      {20, 26, false}, {20, 27, true},   // a small limit is taken as 34
      {33, 27, true},  {35, 27, false},  // 33 as 34; 35 as it is
      {0, 500, false},                   // no limit: no wrapping at all
  };
  for (const Case& c : cases) {
    const std::string name(c.length, 'h');
    const std::string out = rules_of("t.o", {"m.c", name.c_str()}, c.limit);
    EXPECT_EQ(out, "t.o: m.c" + std::string(c.wraps ? " \\\n " : " ") + name + "\n")
        << c.limit << " " << c.length;
  }
}

TEST(MakeRules, PhonyRulesForEveryPrerequisiteButTheMainFile) {
  // The empty rules are escaped like the prerequisites, but each name gets a line of its own.
  EXPECT_EQ(rules_of("t.o", {"t.c", "a b.h", "c.h"}, 72, true),
            "t.o: t.c a\\ b.h c.h\n"
            "a\\ b.h:\n"
            "c.h:\n");
  // The main file is the only entry, so the loop over the phony rules, which starts at the second,
  // writes nothing.
  EXPECT_EQ(rules_of("t.o", {"t.c"}, 72, true), "t.o: t.c\n");
}

TEST(MakeRules, UnquotedTargetsComeFirstAsTheyAre) {
  record_holder deps;
  // Each unquoted name swaps with the first quoted one: the list goes from q to OBJ, q and then to
  // OBJ, r, q, and s lands at the end. Only q and s are escaped, so "$(OBJ) x" keeps its dollar
  // and its space.
  add_target_name(deps.record, "q $a", true);
  add_target_name(deps.record, "$(OBJ) x", false);
  add_target_name(deps.record, "r", false);
  add_target_name(deps.record, "s", true);
  deps_add_dep(deps.record, "m.c");
  EXPECT_EQ(deps->unquoted_targets, 2);
  EXPECT_EQ(rules(deps.record, {}), "$(OBJ) x r q\\ $$a s: m.c\n");
}

// A dot in a directory name must not be taken for the start of the extension, as "a.b/c" shows.
// The derived target counts as quoted, so the space in "my file.o" is escaped.
TEST(MakeRules, ObjectTargetFromTheSourceName) {
  struct Case {
    const char* source;
    const char* rule;
  } cases[] = {
      {"dir/main.c", "main.o: m.c\n"}, {"noext", "noext.o: m.c\n"},         {"a.b/c", "c.o: m.c\n"},
      {"x.tar.c", "x.tar.o: m.c\n"},   {"my file.c", "my\\ file.o: m.c\n"}, {"", "-: m.c\n"},
  };
  for (const Case& c : cases) {
    record_holder deps;
    add_object_target(deps.record, c.source);
    add_object_target(deps.record, "other.c");  // only while there is no target
    deps_add_dep(deps.record, "m.c");
    EXPECT_EQ(rules(deps.record, {}), c.rule) << c.source;
  }
}

TEST(MakeRules, SearchPrefixesAndDotSlashesStripped) {
  record_holder deps;
  add_search_prefixes(deps.record, "inc:src:src/sub");
  ASSERT_EQ(deps->search_prefix_count, 3u);
  EXPECT_EQ(deps->search_prefixes[1].length, 3u);
  // If "src" were tried first, "src/sub/c.h" would end as "sub/c.h". "src" alone has no slash
  // after the prefix and stays. "inc/./d.h" loses the prefix first and the "./" after it.
  struct Case {
    const char* name;
    const char* stripped;
  } cases[] = {
      {"src/a.h", "a.h"},       {"src/../a.h", "src/../a.h"},
      {"./././b.h", "b.h"},     {".//.///c.h", "c.h"},
      {"src/sub/c.h", "c.h"},  // the last prefix added is tried first
      {"srcx/a.h", "srcx/a.h"}, {"src", "src"},
      {"inc/./d.h", "d.h"},     {"other/src/a.h", "other/src/a.h"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(strip_search_prefix(deps.record, c.name), c.stripped) << c.name;

  // Names are stripped when they are added, not when they are written, so the prefixes had to be
  // in the record before these calls.
  add_target_name(deps.record, "src/t.o", true);
  deps_add_dep(deps.record, "./src/t.c");  // "./" goes after the prefixes were tried
  deps_add_dep(deps.record, "src/a b.h");
  EXPECT_EQ(rules(deps.record, {}), "t.o: src/t.c a\\ b.h\n");

  // An empty piece is a prefix too: it takes the root's slash.
  record_holder rooted;
  add_search_prefixes(rooted.record, "a::b");
  EXPECT_EQ(rooted->search_prefix_count, 3u);
  // "b" is tried first and does not match; the empty prefix then matches at length 0, with the
  // slash right after it.
  EXPECT_STREQ(strip_search_prefix(rooted.record, "/usr/x.h"), "usr/x.h");
}

// GoogleTest builds a new fixture for each test, so modules or options set in one do not reach the
// next. json_layout stays 0 here, which module rules need.
struct ModuleRules : ::testing::Test {
  record_holder deps;
  reader::dependency_options options{};
  void SetUp() override {
    options.rule_level = 1;
    options.module_make_rules = 1;
    add_target_name(deps.record, "a.o", true);
    deps_add_dep(deps.record, "a.cc");
  }
};

// M.bmi joins a.o as a target of the first two rules. The colon in "P:Q" is not escaped. The "|"
// line makes M.bmi wait for a.o without being rebuilt when a.o is newer.
TEST_F(ModuleRules, ProvidedAndRequiredModulesAsMakeRules) {
  deps_add_module_target(deps.record, "M", "M.bmi", false, true);
  add_required_module(deps.record, "N");
  add_required_module(deps.record, "P:Q");
  EXPECT_EQ(rules(deps.record, options),
            "a.o M.bmi: a.cc\n"
            "a.o M.bmi: N.c++m P:Q.c++m\n"
            "M.c++m: M.bmi\n"
            ".PHONY: M.c++m\n"
            "M.bmi:| a.o\n"
            "CXX_IMPORTS += N.c++m P:Q.c++m\n");
}

// The header unit flag drops only the "h.pcm:| a.o" line. The rule on required modules and
// CXX_IMPORTS are absent because no module is required.
TEST_F(ModuleRules, HeaderUnitHasNoOrderOnlyRule) {
  deps_add_module_target(deps.record, "h.h", "h.pcm", true, false);
  EXPECT_EQ(rules(deps.record, options),
            "a.o h.pcm: a.cc\n"
            "h.h.c++m: h.pcm\n"
            ".PHONY: h.h.c++m\n");
}

TEST_F(ModuleRules, ModuleRulesOnlyWhenAskedAndWithoutJson) {
  deps_add_module_target(deps.record, "M", "M.bmi", false, true);
  add_required_module(deps.record, "N");
  // JSON output overrides module_make_rules, and M.bmi then disappears from the targets of the
  // main rule as well.
  options.json_layout = 1;
  EXPECT_EQ(rules(deps.record, options), "a.o: a.cc\n");
  options.json_layout = 0;
  options.module_make_rules = 0;
  EXPECT_EQ(rules(deps.record, options), "a.o: a.cc\n");
}

TEST(MakeRules, NoPrerequisites) {
  record_holder deps;
  add_target_name(deps.record, "a.o", true);
  add_required_module(deps.record, "N");
  reader::dependency_options options{};
  options.module_make_rules = 1;
  // Without JSON the module rules are still written.
  EXPECT_EQ(rules(deps.record, options), "a.o: N.c++m\nCXX_IMPORTS += N.c++m\n");
  // With JSON on and no prerequisites, write_make_rules returns before writing anything.
  options.json_layout = 1;
  EXPECT_EQ(rules(deps.record, options), "");
}

TEST(MakeRules, WrapsModuleNamesToo) {
  record_holder deps;
  add_target_name(deps.record, "a.o", true);
  const std::string long_name(40, 'm');
  add_required_module(deps.record, long_name.c_str());
  add_required_module(deps.record, long_name.c_str());
  reader::dependency_options options{};
  options.module_make_rules = 1;
  // The suffix brings each name to 45 characters. After "a.o:" at column 4 the first ends at 50,
  // and 50 + 45 passes 72. After "CXX_IMPORTS +=" at column 14 the first ends at 60, so the second
  // wraps there too.
  const std::string module = long_name + ".c++m";
  EXPECT_EQ(rules(deps.record, options), "a.o: " + module + " \\\n " + module +
                                             "\nCXX_IMPORTS += " + module + " \\\n " + module +
                                             "\n");
}

// "first.o" comes after "a.d" because it joins the other outputs only when "./a.o" replaces it as
// primary. M.bmi does not appear in the JSON. The comma between required modules has its own line,
// as it is written ahead of the next entry.
TEST(ModuleJson, EverythingGiven) {
  record_holder deps;
  add_output_name(deps.record, "first.o", true);
  add_output_name(deps.record, "a.d", false);
  add_output_name(deps.record, "./a.o", true);  // the earlier primary becomes another output
  deps_add_module_target(deps.record, "M", "M.bmi", false, true);
  add_required_module(deps.record, "N");
  add_required_module(deps.record, "q\"uote");
  EXPECT_EQ(captured([&](FILE* s) { write_module_json(deps.record, s); }),
            "{\n"
            "\"rules\": [\n"
            "{\n"
            "\"primary-output\": \"a.o\",\n"
            "\"outputs\": [\n"
            "\"a.d\",\n"
            "\"first.o\"\n"
            "],\n"
            "\"provides\": [\n"
            "{\n"
            "\"logical-name\": \"M\",\n"
            "\"is-interface\": true\n"
            "}\n"
            "],\n"
            "\"requires\": [\n"
            "{\n"
            "\"logical-name\": \"N\"\n"
            "}\n"
            ",\n"
            "{\n"
            "\"logical-name\": \"q\\\"uote\"\n"
            "}\n"
            "]\n"
            "}\n"
            "],\n"
            "\"version\": 0,\n"
            "\"revision\": 0\n"
            "}\n");
}

// The optional sections vanish when their fields are unset, but "requires" remains as an empty
// list.
TEST(ModuleJson, NothingGivenStillListsRequires) {
  record_holder deps;
  EXPECT_EQ(captured([&](FILE* s) { write_module_json(deps.record, s); }),
            "{\n\"rules\": [\n{\n\"requires\": [\n]\n}\n],\n\"version\": 0,\n\"revision\": 0\n}\n");

  // A null module file name is allowed, and the module is still listed under "provides".
  deps_add_module_target(deps.record, "P", nullptr, false, false);
  EXPECT_NE(captured([&](FILE* s) {
              write_module_json(deps.record, s);
            }).find("\"logical-name\": \"P\",\n\"is-interface\": false\n"),
            std::string::npos);
}

// The literal with \x01 is split before the b because a hex escape takes in every hex digit that
// follows it. The two-byte UTF-8 character passes unchanged, while a lone 0xFF turns the whole
// text into null without quotes.
TEST(ModuleJson, Strings) {
  struct Case {
    const char* text;
    const char* json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\x01"
       "b\x1f",
       "\"a\\u0001b\\u001f\""},
      {"\x7f", "\"\\u007f\""},
      {"tab\there", "\"tab\\u0009here\""},
      {"back\\slash \"q\"", "\"back\\\\slash \\\"q\\\"\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"bad\xFF", "null"},  // not UTF-8: no string that would decode back to it
      {"", "\"\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(captured([&](FILE* s) { emit_json_text(c.text, s); }), c.json) << c.text;
}

TEST(SavedPrerequisites, RoundTripDropsTheOwnName) {
  record_holder saved;
  for (const char* name : {"main.c", "a b.h", "pch.h", "dir/c.h"}) deps_add_dep(saved.record, name);
  const std::string bytes =
      captured([&](FILE* s) { EXPECT_EQ(save_prerequisites(saved.record, s), 0); });
  // 8 bytes of count, four lengths of 8 bytes, then 6, 5, 5 and 7 bytes of names without
  // terminators: 63 in all.
  ASSERT_EQ(bytes.size(), 8u + 4 * 8 + 6 + 5 + 5 + 7);
  uint64_t count;
  memcpy(&count, bytes.data(), 8);
  EXPECT_EQ(count, 4u);

  // fmemopen takes a non-const buffer, but a stream opened with "rb" only reads it, hence the
  // const_cast.
  auto restore = [&](const std::string& from, deps_record* into, const char* own) {
    FILE* stream = fmemopen(const_cast<char*>(from.data()), from.size(), "rb");
    const int status = restore_prerequisites(into, stream, own);
    fclose(stream);
    return status;
  };
  record_holder restored;
  EXPECT_EQ(restore(bytes, restored.record, "pch.h"), 0);
  ASSERT_EQ(restored->prerequisites.count, 3u);
  EXPECT_STREQ(restored->prerequisites.names[0], "main.c");
  EXPECT_STREQ(restored->prerequisites.names[1], "a b.h");
  EXPECT_STREQ(restored->prerequisites.names[2], "dir/c.h");

  record_holder dropped;
  // Without an own name the stream is still read to the end of the list, so the status is 0
  // although no name is added.
  EXPECT_EQ(restore(bytes, dropped.record, nullptr), 0);
  EXPECT_EQ(dropped->prerequisites.count, 0u);

  // Cut anywhere, or claiming more than the stream holds: a read failure.
  for (size_t cut : {size_t{0}, size_t{5}, size_t{8}, size_t{20}, bytes.size() - 1}) {
    // A cut at 5 falls inside the count, at 8 before the first length, and at 20 inside "main.c",
    // after 4 of its 6 bytes. The last cut is one byte short of the final name.
    record_holder partial;
    EXPECT_EQ(restore(bytes.substr(0, cut), partial.record, "x"), -1) << cut;
  }
  // On a little-endian host this is a count of 1, followed by a length far beyond the 16 bytes
  // present. The first piece of the name already fails to read, so no large buffer is allocated.
  std::string huge(16, '\0');
  huge[0] = 1;
  memset(&huge[8], 0x7f, 8);
  record_holder bogus;
  EXPECT_EQ(restore(huge, bogus.record, "x"), -1);
  EXPECT_EQ(bogus->prerequisites.count, 0u);
}

TEST(SavedPrerequisites, LongNamesReadWhole) {
  record_holder saved;
  // More than two 4096-byte pieces, the last one partly filled. The short name after it shows that
  // the reader stopped at the right byte.
  const std::string long_name(10000, 'n');
  deps_add_dep(saved.record, long_name.c_str());
  deps_add_dep(saved.record, "short.h");
  std::string bytes = captured([&](FILE* s) { save_prerequisites(saved.record, s); });
  FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
  record_holder restored;
  EXPECT_EQ(restore_prerequisites(restored.record, stream, "main.c"), 0);
  fclose(stream);
  ASSERT_EQ(restored->prerequisites.count, 2u);
  EXPECT_EQ(restored->prerequisites.names[0], long_name);
  EXPECT_STREQ(restored->prerequisites.names[1], "short.h");
}

TEST(DependencyFiles, WrittenWholeAndReadBack) {
  const Test_Support::Temp_Dir temp("mkdeps_test");
  const std::string& dir = temp.Path();
  record_holder deps;
  add_target_name(deps.record, "t.o", true);
  deps_add_dep(deps.record, "t.c");
  deps_add_dep(deps.record, "a b.h");
  reader::dependency_options options{};
  options.phony_rules = 1;

  std::string text;
  ASSERT_TRUE(write_make_rules_file(deps.record, options, dir + "/t.d", 72));
  ASSERT_TRUE(File_Services::Read_Whole_File(dir + "/t.d", text));
  EXPECT_EQ(text, "t.o: t.c a\\ b.h\na\\ b.h:\n");

  ASSERT_TRUE(write_module_json_file(deps.record, dir + "/t.json"));
  ASSERT_TRUE(File_Services::Read_Whole_File(dir + "/t.json", text));
  // The 12 characters reach just past the opening bracket; the full layout is checked in the
  // ModuleJson tests.
  EXPECT_EQ(text.substr(0, 12), "{\n\"rules\": [");

  ASSERT_TRUE(save_prerequisites_file(deps.record, dir + "/t.list"));
  record_holder restored;
  // "t.c" is the own name here, so only "a b.h" comes back.
  ASSERT_TRUE(restore_prerequisites_file(restored.record, dir + "/t.list", "t.c"));
  ASSERT_EQ(restored->prerequisites.count, 1u);
  EXPECT_STREQ(restored->prerequisites.names[0], "a b.h");

  // The parent directory does not exist, so the text is rendered but cannot be stored.
  EXPECT_FALSE(write_make_rules_file(deps.record, options, dir + "/no/such/t.d", 72));
  EXPECT_FALSE(restore_prerequisites_file(restored.record, dir + "/missing", "t.c"));
  ASSERT_TRUE(File_Services::Read_Whole_File(dir + "/t.d", text));  // untouched by the failure
}

// EXPECT_DEATH runs the block in a child process and matches its error output, so the message has
// to contain the name passed to CPP_CHECK. The second block fails on its second call, when a
// module is already set.
TEST(DependencyRecordDeathTest, MisuseIsAnInternalError) {
  EXPECT_DEATH(
      {
        record_holder deps;
        deps_add_dep(deps.record, "");
      },
      "deps_add_dep");
  EXPECT_DEATH(
      {
        record_holder deps;
        deps_add_module_target(deps.record, "M", "M.bmi", false, false);
        deps_add_module_target(deps.record, "N", "N.bmi", false, false);
      },
      "deps_add_module_target");
}

}  // namespace
}  // namespace mkdeps
