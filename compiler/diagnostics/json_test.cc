/*
 * Builds JSON trees by hand and compares their printed text with exact strings, compact and
 * formatted. The checks print through text_of, which gives each value a printer of its own, so no
 * output carries over from one check to the next; the stream test writes a file and compares it
 * with that same text. Heap values passed to set or append go over to the container, so a test
 * deletes just the root. The last test expects internal checks to fail for null arguments and for
 * an unknown literal.
 */
#include "compiler/diagnostics/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "tests/support/support.h"

namespace json {
namespace {

// The text is copied into a string before the printer is destroyed, so the result does not depend
// on the printer's storage. FORMATTED breaks lines between siblings; without it they are separated
// by a comma and a space.
std::string text_of(const json_value& value, bool formatted) {
  pp_writer printer;
  pretty_print::pw_init(&printer, 0);
  value.print(&printer, formatted);
  std::string text = pretty_print::pw_finished_text(&printer);
  pretty_print::pw_destroy(&printer);
  return text;
}

// The object of the layout example: kind, an empty children array, and
// locations holding one object with a caret object.
json_object* example() {
  // Built from the innermost object outwards, each value being handed to its container once it is
  // filled. The caller deletes the root.
  auto* caret = new json_object;
  caret->set_text_member("file", "a.c");
  caret->set_integer_member("line", 3);
  auto* location = new json_object;
  location->set("caret", caret);
  auto* locations = new json_array;
  locations->append(location);
  auto* root = new json_object;
  root->set_text_member("kind", "error");
  root->set("children", new json_array);
  root->set("locations", locations);
  return root;
}

TEST(Json, CompactAndFormattedLayout) {
  json_object* root = example();
  EXPECT_EQ(text_of(*root, false),
            "{\"kind\": \"error\", \"children\": [], \"locations\": [{\"caret\": {\"file\": "
            "\"a.c\", \"line\": 3}}]}");
  // A sibling starts in the column of the first member of its container. For "line" that is 26: 1
  // for the outer brace, 13 for the "locations" key, 2 for the bracket and brace, 9 for the
  // "caret" key and 1 for its brace.
  EXPECT_EQ(text_of(*root, true),
            "{\"kind\": \"error\",\n"
            " \"children\": [],\n"
            " \"locations\": [{\"caret\": {\"file\": \"a.c\",\n"
            "                          \"line\": 3}}]}");
  delete root;
}

TEST(Json, NestedSiblingsLineUp) {
  auto* inner = new json_array;
  inner->append(new json_integer(1));
  inner->append(new json_integer(2));
  auto* outer = new json_array;
  outer->append(inner);
  outer->append(new json_literal(kind_null));
  json_object root;
  root.set("a", outer);
  root.set_bool_member("bb", true);
  // The 2 lines up with the 1 at column 8, behind the brace, the five characters of the key part
  // and two brackets. The null belongs to the outer array and so starts one column earlier, at 7.
  EXPECT_EQ(text_of(root, true),
            "{\"a\": [[1,\n"
            "        2],\n"
            "       null],\n"
            " \"bb\": true}");
  EXPECT_EQ(text_of(root, false), "{\"a\": [[1, 2], null], \"bb\": true}");
}

TEST(Json, EmptyContainers) {
  json_object object;
  json_array array;
  // An empty container has no siblings to break between, so both layouts give the same text.
  for (bool formatted : {false, true}) {
    EXPECT_EQ(text_of(object, formatted), "{}");
    EXPECT_EQ(text_of(array, formatted), "[]");
  }
}

TEST(Json, SettingAKeyAgainReplacesInPlace) {
  json_object object;
  object.set_integer_member("first", 1);
  object.set_integer_member("second", 2);
  // The new value may be of another kind: the integer 1 becomes a string, yet the member stays
  // ahead of "second".
  object.set_text_member("first", "again");
  EXPECT_EQ(text_of(object, false), "{\"first\": \"again\", \"second\": 2}");
  // Stops the test before the next line would dereference a null result. A key that was never set
  // gives null, as "third" shows.
  ASSERT_NE(object.get("first"), nullptr);
  EXPECT_EQ(object.get("first")->value_kind(), kind_string);
  EXPECT_EQ(object.get("third"), nullptr);
}

// A hundred members are enough to show that order does not depend on a small count. Setting k0
// again at the end must change its value and leave it in front.
TEST(Json, ManyMembersKeepTheirOrder) {
  json_object object;
  std::string expected = "{";
  for (int i = 0; i < 100; ++i) {
    const std::string key = "k" + std::to_string(i);
    object.set_integer_member(key.c_str(), i);
    if (i > 0) expected += ", ";
    expected += "\"" + key + "\": " + std::to_string(i);
  }
  object.set_integer_member("k0", -1);
  // Just k0 has the value 0, so the first match of ": 0," is its value; 10 or 20 do not match
  // because the colon and space come directly before the 0.
  expected.replace(expected.find(": 0,"), 4, ": -1,");
  EXPECT_EQ(text_of(object, false), expected + "}");
}

// Floats print with six significant digits, so 1234567.0 becomes 1.23457e+06 and 1.0 loses its
// fraction. JSON has no spelling for infinities and NaN, which come out as null. The two integer
// limits check that no digit or sign is lost at either end of the range.
TEST(Json, Numbers) {
  struct Case {
    json_value* value;
    const char* text;
  } cases[] = {
      {new json_integer(-7), "-7"},
      {new json_integer(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {new json_integer(std::numeric_limits<int64_t>::max()), "9223372036854775807"},
      {new json_float(0.5), "0.5"},
      {new json_float(1.0), "1"},
      {new json_float(1e20), "1e+20"},
      {new json_float(1234567.0), "1.23457e+06"},
      {new json_float(-0.0001), "-0.0001"},
      {new json_float(std::numeric_limits<double>::infinity()), "null"},
      {new json_float(-std::numeric_limits<double>::infinity()), "null"},
      {new json_float(std::nan("")), "null"},
      {new json_literal(true), "true"},
      {new json_literal(false), "false"},
      {new json_literal(kind_null), "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(*c.value, false), c.text);
    delete c.value;
  }
}

TEST(Json, StringEscapes) {
  struct Case {
    std::string bytes;
    const char* text;
  } cases[] = {
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"\x01", "\"\\u0001\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {"\x0b\x0e\x1f", "\"\\u000b\\u000e\\u001f\""},
      {"say \"hi\" \\ /", "\"say \\\"hi\\\" \\\\ /\""},
      {"caf\xc3\xa9 \x7f \xff", "\"caf\xc3\xa9 \x7f \xff\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    // Passing the length keeps the zero byte inside "a\0b" as content; the one-argument form below
    // stops at the terminator.
    json_string* value = string(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(value->get_length(), c.bytes.size());
    EXPECT_EQ(text_of(*value, false), c.text);
    delete value;
  }
  json_string* terminated = string("abc");
  EXPECT_EQ(terminated->get_length(), 3u);
  EXPECT_EQ(text_of(*terminated, false), "\"abc\"");
  delete terminated;
  json_object object;
  // Keys go through the same escaping as string values.
  object.set_text_member("a\"b", "x");
  EXPECT_EQ(text_of(object, false), "{\"a\\\"b\": \"x\"}");
}

TEST(Json, KeyLengthMovesNestedLines) {
  auto* inner = new json_object;
  inner->set_integer_member("x", 1);
  inner->set_integer_member("y", 2);
  json_object object;
  object.set("locations", inner);
  // 1 for the brace, 13 for "locations" with quotes, colon and space, 1 for
  // the inner brace.
  EXPECT_EQ(text_of(object, true),
            "{\"locations\": {\"x\": 1,\n" + std::string(15, ' ') + "\"y\": 2}}");
}

TEST(Json, WriteToStreamAddsNoNewline) {
  const std::string directory = Test_Support::Make_Temp_Dir("vorn-json");
  const std::string path = directory + "/out.json";
  FILE* stream = std::fopen(path.c_str(), "w");
  // A failed open ends the test here, before the stream is used.
  ASSERT_NE(stream, nullptr);
  json_object* root = example();
  // Two writes in a row show that nothing is added after either: the file must be the two texts
  // joined directly.
  root->write_to_stream(stream, false);
  root->write_to_stream(stream, true);
  delete root;
  // Closing flushes the buffered text, so it has to come before the file is read back.
  std::fclose(stream);
  json_object* again = example();
  EXPECT_EQ(Test_Support::Read_File(path), text_of(*again, false) + text_of(*again, true));
  delete again;
  Test_Support::Remove_Tree(directory);
}

// Each statement runs in a child process, so the containers here stay empty. A null string is
// refused even with length 0, while a bad literal can be constructed and fails once it is printed.
TEST(JsonDeath, NullArgumentsAndBadLiteralsFailChecks) {
  json_object object;
  json_array array;
  EXPECT_DEATH(object.set(nullptr, new json_integer(1)), "in set, at json.cc:");
  EXPECT_DEATH(object.set("k", nullptr), "in set, at json.cc:");
  EXPECT_DEATH(object.get(nullptr), "in get, at json.cc:");
  EXPECT_DEATH(array.append(nullptr), "in append, at json.cc:");
  EXPECT_DEATH(string(nullptr), "in string, at json.cc:");
  EXPECT_DEATH(string(nullptr, 0), "in string, at json.cc:");
  EXPECT_DEATH(text_of(json_literal(uint32_t{9}), false), "in print, at json.cc:");
}

}  // namespace
}  // namespace json
