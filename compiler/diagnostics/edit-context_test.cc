/*
 * Checks the edit workspace and its splay tree against exact expected bytes. The fixture writes
 * small source files to a temporary directory, enters them in its own line maps and turns line and
 * column pairs into the locations that hints carry. A fixture test calls file() before at(),
 * location() or edit(), because these resolve against the map entered last, so an edit goes to the
 * latest file. Text that the workspace allocates goes through taken(), which frees it.
 */
#include "compiler/diagnostics/edit-context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "compiler/cpp/line-map_test_support.h"
#include "compiler/diagnostics/diagnostic-color.h"
#include "tests/support/support.h"

namespace edit_context {
namespace {

using line_map::location_t;

class Workspace : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = Test_Support::Make_Temp_Dir("vorn-edit");
    line_map::init_location_maps(&maps_, line_map::builtin_location);
    maps_.default_range_bits = 5;
    input::line_table = &maps_;
  }
  // The global pointer is cleared before the maps it points to are released, so it does not dangle
  // between tests.
  void TearDown() override {
    input::line_table = nullptr;
    line_map::release_test_maps(&maps_);
    Test_Support::Remove_Tree(directory_);
  }
  // A file of the directory with TEXT, entered in the line maps up to line
  // LAST; its name lives as long as the test.
  const char* file(const std::string& name, const std::string& text, uint32_t last = 40) {
    names_.push_back(Test_Support::Write_File(directory_ + "/" + name, text));
    const char* path = names_.back().c_str();
    line_map::add_ordinary_map(&maps_, line_map::LC_ENTER, 0, path, 1);
    line_map::start_line(&maps_, last, 80);
    return path;
  }
  location_t at(uint32_t line, uint32_t column) {
    return line_map::location_for_line_and_column(&maps_, line_map::last_ordinary_map(&maps_), line,
                                                  column);
  }
  std::unique_ptr<line_map::multi_range_location> location() {
    return std::make_unique<line_map::multi_range_location>(&maps_, at(1, 1));
  }
  // Applies the edit of columns START to NEXT of LINE.
  void edit(int line, int start, int next, const char* text) {
    // START equal to NEXT removes nothing, so TEXT is inserted. Each call has its own location,
    // and its columns still count in the unedited line whatever earlier calls did.
    auto hints = location();
    hints->add_fixit_edit(at(line, start), at(line, next), text);
    workspace_.apply_hints(hints.get());
  }
  std::string taken(char* text) {
    // A null answer becomes a string, so that an invalid workspace can be checked like any other
    // result.
    if (text == nullptr) return "<null>";
    std::string result = text;
    std::free(text);
    return result;
  }
  std::string diff() { return taken(workspace_.unified_diff_text(true)); }

  std::string directory_;
  // A deque, because push_back leaves the elements in place: c_str() pointers into these names are
  // held elsewhere, and a growing vector could invalidate them.
  std::deque<std::string> names_;
  line_map::location_maps maps_;
  // Declared before workspace_, which keeps a pointer to it, so it is destroyed after the
  // workspace.
  input::source_file_cache cache_;
  edit_workspace workspace_{&cache_};
};

TEST_F(Workspace, LaterHintsFollowTheUneditedColumns) {
  const char* name = file("a.c", "int foo = bar + baz;\n");
  edit(1, 5, 8, "answer");  // "foo" becomes six bytes
  EXPECT_EQ(workspace_.shifted_column_in_file(name, 1, 10), 13);
  EXPECT_EQ(workspace_.shifted_column_in_file(name, 1, 3), 3);
  EXPECT_EQ(workspace_.shifted_column_in_file(name, 2, 10), 10);
  edit(1, 11, 14, "qux");  // "bar", given in the unedited columns
  // Unedited column 14 is column 17 by now, just after "qux".
  edit(1, 14, 14, "/**/");
  EXPECT_EQ(taken(workspace_.edited_text(name)), "int answer = qux/**/ + baz;\n");
  EXPECT_TRUE(workspace_.valid());
}

TEST_F(Workspace, DiffsWithThreeLinesOfContext) {
  struct Case {
    const char* what;
    std::string text;
    int line, start, next;
    const char* replacement;
    const char* diff;
  } cases[] = {
      {"an edit in the middle", "one\ntwo\nthree\n", 2, 1, 4, "TWO",
       "@@ -1,3 +1,3 @@\n one\n-two\n+TWO\n three\n"},
      {"a whole line before line 1", "one\ntwo\nthree\n", 1, 1, 1, "zero\n",
       "@@ -1,3 +1,4 @@\n+zero\n one\n two\n three\n"},
      {"a line inserted before an edited line", "one\ntwo\nthree\n", 2, 1, 1, "new\n",
       "@@ -1,3 +1,4 @@\n one\n+new\n two\n three\n"},
      {"a removal without a final newline", "a\nb\nc\nd\ne\nf\ng", 7, 1, 2, "",
       "@@ -4,4 +4,4 @@\n d\n e\n f\n-g\n+\n"},
  };
  // Each case has its own cache and workspace, so edits do not add up. A replacement such as
  // "zero\n" is a whole line inserted before the given one, which stays as context: three old
  // lines become four. Emptying the last line still prints a bare "+" line.
  for (const Case& c : cases) {
    input::source_file_cache cache;
    edit_workspace workspace(&cache);
    file(std::string("f") + std::to_string(c.line) + c.what[0], c.text);
    auto hints = location();
    hints->add_fixit_edit(at(c.line, c.start), at(c.line, c.next), c.replacement);
    workspace.apply_hints(hints.get());
    EXPECT_EQ(taken(workspace.unified_diff_text(false)), c.diff) << c.what;
  }
}

TEST_F(Workspace, HunksMeetWithinSixLines) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  const char* name = file("long.c", text);
  edit(10, 1, 5, "LINE");
  edit(16, 1, 5, "LINE");
  const std::string files = std::string("--- ") + name + "\n+++ " + name + "\n";
  EXPECT_EQ(diff(), files +
                        "@@ -7,13 +7,13 @@\n line 7\n line 8\n line 9\n-line 10\n+LINE 10\n"
                        " line 11\n line 12\n line 13\n line 14\n line 15\n-line 16\n+LINE 16\n"
                        " line 17\n line 18\n line 19\n");
  edit(24, 1, 1, "new\n");
  EXPECT_EQ(diff(), files +
                        "@@ -7,13 +7,13 @@\n line 7\n line 8\n line 9\n-line 10\n+LINE 10\n"
                        " line 11\n line 12\n line 13\n line 14\n line 15\n-line 16\n+LINE 16\n"
                        " line 17\n line 18\n line 19\n"
                        "@@ -21,6 +21,7 @@\n line 21\n line 22\n line 23\n+new\n line 24\n"
                        " line 25\n line 26\n");
  const std::string edited = taken(workspace_.edited_text(name));
  EXPECT_NE(edited.find("line 9\nLINE 10\nline 11\n"), std::string::npos);
  EXPECT_NE(edited.find("line 23\nnew\nline 24\n"), std::string::npos);
  EXPECT_EQ(edited.size(), text.size() + 4);
}

// The old lines of a diff keep their order where a line with lines
// inserted before it follows or precedes edited lines.
TEST_F(Workspace, InsertedLinesAmongEditedOnes) {
  const char* name = file("i.c", "a\nb\nc\nd\n");
  edit(1, 1, 1, "top\n");
  edit(2, 1, 2, "B");
  edit(3, 1, 2, "C");
  edit(4, 1, 1, "mid\n");
  EXPECT_EQ(taken(workspace_.unified_diff_text(false)),
            "@@ -1,4 +1,6 @@\n+top\n a\n-b\n-c\n+B\n+C\n+mid\n d\n");
  EXPECT_EQ(taken(workspace_.edited_text(name)), "top\na\nB\nC\nmid\nd\n");
}

// Here the contexts, 7 to 13 and 14 to 20, touch without sharing a line, so the hunks stay apart;
// one line closer and they would merge.
TEST_F(Workspace, LinesSevenApartMakeTwoHunks) {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += std::to_string(i) + "\n";
  file("two.c", text);
  edit(10, 1, 3, "X");
  edit(17, 1, 3, "Y");
  EXPECT_EQ(taken(workspace_.unified_diff_text(false)),
            "@@ -7,7 +7,7 @@\n 7\n 8\n 9\n-10\n+X\n 11\n 12\n 13\n"
            "@@ -14,7 +14,7 @@\n 14\n 15\n 16\n-17\n+Y\n 18\n 19\n 20\n");
}

TEST_F(Workspace, FilesInOrderOfNameAndColoured) {
  const char* b = file("b.c", "bee\n");
  edit(1, 1, 2, "B");
  const char* a = file("a.c", "ay\n");
  // Column 3 is one past the end of "ay", which is still accepted and appends. This file is
  // entered and edited second but comes first in the diff.
  edit(1, 3, 3, "!");
  EXPECT_EQ(diff(), std::string("--- ") + a + "\n+++ " + a + "\n@@ -1,1 +1,1 @@\n-ay\n+ay!\n" +
                        "--- " + b + "\n+++ " + b + "\n@@ -1,1 +1,1 @@\n-bee\n+Bee\n");
  diagnostic_color::reset_color_table();
  pretty_print::pp_writer printer;
  pretty_print::pw_init(&printer, 0);
  printer.show_color = true;
  workspace_.write_unified_diff(&printer, false);
  // The hunk header, the removed lines and the added lines each get their own colour, and the
  // newline falls before the closing reset.
  EXPECT_STREQ(pretty_print::pw_finished_text(&printer),
               "\033[36m\033[K@@ -1,1 +1,1 @@\n\033[m\033[K"
               "\033[31m\033[K-ay\n\033[m\033[K\033[32m\033[K+ay!\n\033[m\033[K"
               "\033[36m\033[K@@ -1,1 +1,1 @@\n\033[m\033[K"
               "\033[31m\033[K-bee\n\033[m\033[K\033[32m\033[K+Bee\n\033[m\033[K");
}

TEST_F(Workspace, BadHintsMakeItInvalid) {
  const char* name = file("bad.c", "short\nline two\n", 3);
  struct Case {
    const char* what;
    location_t start, next;
  } cases[] = {
      {"two lines", at(1, 2), at(2, 2)},
      {"past the line", at(1, 9), at(1, 10)},
      {"reversed", at(1, 4), at(1, 2)},
      {"a line not in the file", at(3, 1), at(3, 2)},
  };
  for (const Case& c : cases) {
    input::source_file_cache cache;
    edit_workspace workspace(&cache);
    line_map::fixit_item* hint = line_map::init_fixit_item(c.start, c.next, "x");
    EXPECT_FALSE(workspace.apply_hint(hint)) << c.what;
    // The workspace does not own the hint, so the test frees both the text and the item.
    std::free(hint->text);
    std::free(hint);
  }
  // A refused hint, or one failure, makes the whole workspace invalid for
  // good, the hints after it applied all the same.
  auto hints = location();
  hints->add_fixit_edit(at(1, 1), at(1, 2), "S");
  hints->add_fixit_edit(at(1, 3), at(1, 4), "O");
  workspace_.apply_hints(hints.get());
  line_map::fixit_item* hint = line_map::init_fixit_item(at(1, 2), at(2, 2), "x");
  EXPECT_FALSE(workspace_.apply_hint(hint));
  std::free(hint->text);
  std::free(hint);
  EXPECT_TRUE(workspace_.valid());  // apply_hint alone only answers
  auto refused = location();
  // This location carries no hint at all; being stopped is enough to make apply_hints invalidate
  // the workspace.
  refused->stop_fixits();
  workspace_.apply_hints(refused.get());
  EXPECT_FALSE(workspace_.valid());
  EXPECT_EQ(taken(workspace_.unified_diff_text(true)), "<null>");
  EXPECT_EQ(taken(workspace_.edited_text(name)), "<null>");
  EXPECT_EQ(workspace_.shifted_column_in_file(name, 1, 4), 4);
  edit(2, 1, 2, "L");
  EXPECT_FALSE(workspace_.valid());
}

TEST_F(Workspace, EditedTextKeepsAMissingNewline) {
  const char* name = file("n.c", "first\nlast");
  // The lower line is edited first: line numbers stay those of the unedited file, so the order of
  // edits to different lines does not matter.
  edit(2, 1, 1, "very ");
  edit(1, 1, 1, "head\n");
  EXPECT_EQ(taken(workspace_.edited_text(name)), "head\nfirst\nvery last");
  const char* untouched = file("u.c", "x\ny\n");
  EXPECT_EQ(taken(workspace_.edited_text(untouched)), "x\ny\n");
  // Reading it leaves it out of the diff.
  EXPECT_EQ(diff().find(untouched), std::string::npos);
  EXPECT_EQ(workspace_.get_file(untouched), nullptr);
}

TEST(SplayTree, KeepsKeysInOrder) {
  keyed_splay_tree<int, int> tree([](int a, int b) { return a - b; });
  // Key 20 comes twice; the second insert deletes the first value and keeps one entry. The tree
  // owns the allocated values, so the test frees none.
  for (int key : {50, 20, 80, 10, 30, 70, 90, 60, 40, 20}) tree.insert(key, new int(key * 10));
  std::string order;
  tree.for_each([&order](int key, const int* value) {
    order += std::to_string(key) + "=" + std::to_string(*value) + " ";
  });
  EXPECT_EQ(order, "10=100 20=200 30=300 40=400 50=500 60=600 70=700 80=800 90=900 ");
  EXPECT_EQ(*tree.lookup(60), 600);
  EXPECT_EQ(tree.lookup(65), nullptr);
  // The key need not be present, and one that is present is skipped: 65 gives the value of 70,
  // while 70 gives that of 80.
  EXPECT_EQ(*tree.successor(65), 700);
  EXPECT_EQ(*tree.successor(70), 800);
  EXPECT_EQ(*tree.successor(5), 100);
  EXPECT_EQ(tree.successor(90), nullptr);
}

}  // namespace
}  // namespace edit_context
