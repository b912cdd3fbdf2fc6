/*
 * Tests the file cache on real files under a temporary root, with client-made directories linked
 * into quote and bracket chains. A test typically builds its directories, installs the chain,
 * calls find_file from a chosen start, then checks the entry's path, error and descriptor beside
 * the diagnostics given. Those arrive through a callback that appends to one list for the whole
 * file, so counts add up until the list is cleared. Where open counts or failures matter, a
 * counting or fake file system is put into the disk seam. The cache belongs to the reader, so a
 * test that needs a fresh lookup makes the reader again and must then install its chain again.
 */
#include "compiler/cpp/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "compiler/cpp/errors.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/reader_test_support.h"
#include "core/fake_file_system.h"
#include "tests/support/support.h"

namespace {

struct reported {
  int level;
  std::string text;
};
// At namespace scope because the diagnostic callback is a plain function with no place for a
// fixture pointer.
std::vector<reported> diagnostics;

// The message is formatted at once, while the argument list is still valid; only the finished text
// is kept.
bool record(preproc_reader*, int level, int, line_map::multi_range_location*, const char* message,
            va_list* arguments) {
  const std::string text = reader_test::formatted_message(message, arguments);
  diagnostics.push_back({level, text});
  return true;
}

using reader_test::Counting_File_System;

// Owns the directories that the reader's chains point to; they have to outlive the reader, which
// fixes the order of teardown.
class FilesTest : public reader_test::ReaderFixture {
 protected:
  void SetUp() override {
    diagnostics.clear();
    make_reader(reader::c17_extended, record);
    root = temp.Path();
  }
  void TearDown() override {
    // The file system a test installs is a local of its body and is already destroyed here, so the
    // seam is reset before releasing the reader can use it.
    File_Services::Set_File_System(nullptr);
    release();
    // Deleted only after the reader is gone, since its chains and file entries hold pointers to
    // these directories.
    for (files::include_dir* d : made) delete d;
  }
  // A chain of client directories under the temporary root.
  files::include_dir* dir(const std::string& name, uint8_t system_kind = 0) {
    names.push_back(root + "/" + name);
    Test_Support::Make_Dirs(names.back());
    // The braces zero the remaining fields: no name map read yet, no make_path hook, no next
    // directory.
    auto* d = new files::include_dir{};
    d->name = names.back().c_str();
    d->system_kind = system_kind;
    made.push_back(d);
    return d;
  }
  // Links DIRS into one chain, the bracket chain starting at BRACKET.
  void chain(std::vector<files::include_dir*> dirs, files::include_dir* bracket) {
    // Every link is written anew, the last one as null, so a directory may be chained again for
    // another reader. DIRS must not be empty, because its front becomes the quote head.
    for (size_t i = 0; i < dirs.size(); ++i)
      dirs[i]->next = i + 1 < dirs.size() ? dirs[i + 1] : nullptr;
    // The final true makes quote lookups begin at the quote head instead of the current file's
    // directory; a test that wants the latter clears the flag itself.
    files::set_include_chains(r, dirs.front(), bracket, true);
  }
  // Returns the full path for comparison with the one the cache reports. Tests also pass names in
  // directories not made before, such as elsewhere/real.h, and rely on the parents being created.
  std::string write(const std::string& name, const std::string& text) {
    return Test_Support::Write_File(root + "/" + name, text);
  }

  Test_Support::Temp_Dir temp;
  std::string root;
  std::vector<files::include_dir*> made;
  // A deque, because each directory keeps a pointer into its string: adding at the end leaves
  // existing elements in place, where a growing vector would move them and could leave those
  // pointers dangling.
  std::deque<std::string> names;
};

// Walks the reader's list of entries, so a test can tell a shared entry from a second one made for
// the same name.
int count_files(preproc_reader* r) {
  int n = 0;
  for (files::include_file* f = r->includes.all_files; f != nullptr; f = f->next_file) ++n;
  return n;
}

TEST_F(FilesTest, SearchesTheChainsOnceAndSharesTheBracketHeadsEntry) {
  files::include_dir* q = dir("q");
  files::include_dir* b1 = dir("b1");
  files::include_dir* b2 = dir("b2");
  chain({q, b1, b2}, b1);
  const std::string path = write("b2/h.h", "int h;\n");
  Counting_File_System fs;
  File_Services::Set_File_System(&fs);

  // The walk fails in b1 and succeeds in b2, so the entry's directory is b2 although the lookup is
  // cached under its start, b1.
  files::include_file* from_bracket = files::find_file(r, "h.h", b1, true, files::lookup_normal, 1);
  ASSERT_NE(from_bracket, nullptr);
  EXPECT_EQ(std::string(from_bracket->path), path);
  EXPECT_EQ(from_bracket->dir, b2);
  EXPECT_EQ(from_bracket->error, 0);
  EXPECT_EQ(files::find_file(r, "h.h", b1, true, files::lookup_normal, 2), from_bracket);
  // From the quote head the search passes b1 and takes its entry.
  EXPECT_EQ(files::find_file(r, "h.h", q, false, files::lookup_normal, 3), from_bracket);
  // Three lookups from two starts leave one entry, and each of the three candidate paths was
  // opened a single time.
  EXPECT_EQ(count_files(r), 1);
  EXPECT_EQ(fs.opens[path], 1);
  EXPECT_EQ(fs.opens[root + "/q/h.h"], 1);
  EXPECT_EQ(fs.opens[root + "/b1/h.h"], 1);
  EXPECT_TRUE(files::included(r, "h.h"));
  // The first lookup was made at location 1, so the name counts as included by location 1 but not
  // by location 0.
  EXPECT_TRUE(files::included_before(r, "h.h", 1));
  EXPECT_FALSE(files::included_before(r, "h.h", 0));
  EXPECT_TRUE(diagnostics.empty());

  ASSERT_TRUE(files::read_cached_file(r, from_bracket, 1));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(from_bracket->text), 7), "int h;\n");
  // Reading uses up the descriptor left open by the lookup; -1 marks it closed.
  EXPECT_EQ(from_bracket->fd, -1);
}

TEST_F(FilesTest, AMissingHeaderIsReportedOnceAndItsPathNeverOpenedAgain) {
  files::include_dir* b = dir("b");
  chain({b}, b);
  Counting_File_System fs;
  File_Services::Set_File_System(&fs);

  files::include_file* file = files::find_file(r, "nosuch.h", b, true, files::lookup_normal, 5);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(files::lookup_failed(file));
  EXPECT_EQ(file->error, ENOENT);
  EXPECT_EQ(std::string(file->path), "nosuch.h");
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].level, errors::level_fatal);
  EXPECT_EQ(diagnostics[0].text, "nosuch.h: No such file or directory");
  // A failed entry cannot be read, and trying adds no second report, as the unchanged count below
  // shows.
  EXPECT_FALSE(files::read_cached_file(r, file, 5));

  EXPECT_EQ(files::find_file(r, "nosuch.h", b, true, files::lookup_normal, 6), file);
  EXPECT_EQ(diagnostics.size(), 1u);
  EXPECT_FALSE(files::included(r, "nosuch.h"));

  // The same path, reached from another start, is not opened again; the
  // search then meets the bracket head, whose failed entry it takes.
  files::include_dir* own = files::directory_for(r, (root + "/b/").c_str(), 0);
  // This directory record is distinct from b but names the same place, so no lookup is cached for
  // it yet. Only the memory of missing paths keeps the open count at one.
  EXPECT_EQ(files::find_file(r, "nosuch.h", own, false, files::lookup_normal, 7), file);
  EXPECT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(fs.opens[root + "/b/nosuch.h"], 1);
}

// With rule level 0 a missing header is fatal even when the missing-header flag is set. At level 2
// with the flag it passes in silence, unless preprocessed output is needed, which makes it fatal
// again. At level 1 without the flag an angle name only warns, while a quoted one stays fatal.
TEST_F(FilesTest, DependencyOutputSoftensTheMissingHeaderReport) {
  const struct {
    int rule_level;
    bool missing_header_flag;
    bool output_needed;
    bool angle;
    int level;  // -1: nothing said
  } cases[] = {
      {0, false, true, true, errors::level_fatal},   {2, true, false, false, -1},
      {2, true, true, false, errors::level_fatal},   {1, false, false, true, errors::level_warning},
      {1, false, false, false, errors::level_fatal}, {0, true, false, true, errors::level_fatal},
  };
  files::include_dir* b = dir("b");
  for (const auto& c : cases) {
    diagnostics.clear();
    // A new reader for each case: the failed entry for gone.h would otherwise be found in the
    // cache and not reported again.
    make_reader(reader::c17_extended, record);
    chain({b}, b);
    r->options.dependency_options.rule_level = c.rule_level;
    r->options.dependency_options.missing_header_flag = c.missing_header_flag;
    r->options.preprocessed_output_needed = c.output_needed;
    files::find_file(r, "gone.h", b, c.angle, files::lookup_normal, 1);
    SCOPED_TRACE(testing::Message()
                 << c.rule_level << c.missing_header_flag << c.output_needed << c.angle);
    if (c.level < 0) {
      EXPECT_TRUE(diagnostics.empty());
      continue;
    }
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].level, c.level);
    EXPECT_EQ(diagnostics[0].text, "gone.h: No such file or directory");
  }
}

TEST_F(FilesTest, PresenceTestsAndPreincludesDoNotReportUntilNeeded) {
  files::include_dir* b = dir("b");
  chain({b}, b);
  write("b/here.h", "");
  EXPECT_TRUE(files::has_header(r, "here.h", true, files::include_plain));
  EXPECT_FALSE(files::has_header(r, "gone.h", true, files::include_plain));
  // A missing pre-include gives null instead of an entry with an error, and the name does not
  // count as included afterwards.
  EXPECT_EQ(files::find_file(r, "pre.h", b, true, files::lookup_preinclude, 1), nullptr);
  EXPECT_FALSE(files::included(r, "pre.h"));
  EXPECT_TRUE(diagnostics.empty());
  // The remembered failure is reported by the first real lookup, once.
  files::find_file(r, "gone.h", b, true, files::lookup_normal, 2);
  files::find_file(r, "gone.h", b, true, files::lookup_normal, 3);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].text, "gone.h: No such file or directory");
}

TEST_F(FilesTest, SearchStartsFollowTheDirectiveAndTheCurrentFile) {
  files::include_dir* q = dir("q");
  files::include_dir* b1 = dir("b1");
  files::include_dir* b2 = dir("b2");
  chain({q, b1, b2}, b1);
  write("b1/n.h", "");
  const std::string absolute = write("abs.h", "");

  EXPECT_EQ(files::search_start(r, "x.h", true, files::include_plain, false), b1);
  EXPECT_EQ(files::search_start(r, "x.h", false, files::include_plain, false), q);
  EXPECT_EQ(files::search_start(r, absolute.c_str(), false, files::include_plain, false),
            &r->includes.no_search_dir);
  // A command-line include starts in the working directory, whose record is followed by the quote
  // chain.
  files::include_dir* here = files::search_start(r, "x.h", false, files::include_command_line, 0);
  EXPECT_STREQ(here->name, "./");
  EXPECT_EQ(here->next, q);
  EXPECT_EQ(files::directory_for(r, "./", 0), here);

  // #include_next in a file found in b1 starts at b2; in a file found by
  // its absolute name it is a plain #include.
  files::include_file* found = files::find_file(r, "n.h", b1, true, files::lookup_normal, 1);
  // No buffer is stacked in this test, so the main file serves as the current file, and replacing
  // it changes where the search starts.
  r->includes.main_file = found;
  // n.h was found in b1, so the search resumes at the directory after it, b2.
  EXPECT_EQ(files::search_start(r, "n.h", true, files::include_next, false), b2);
  files::include_file* by_path = files::find_file(r, absolute.c_str(), &r->includes.no_search_dir,
                                                  false, files::lookup_normal, 1);
  ASSERT_EQ(by_path->error, 0);
  EXPECT_EQ(std::string(by_path->path), absolute);
  r->includes.main_file = by_path;
  // The current file now belongs to no chain, so there is no next directory and the start falls
  // back to the bracket head.
  EXPECT_EQ(files::search_start(r, "n.h", true, files::include_next, false), b1);
  // The directory of the current file, when quote lookups use it.
  r->includes.quote_ignores_source_dir = false;
  // The current file is abs.h directly under the root, so the start is the root's own record, its
  // name ending in a slash.
  files::include_dir* own = files::search_start(r, "y.h", false, files::include_plain, false);
  EXPECT_EQ(std::string(own->name), root + "/");
  EXPECT_STREQ(files::file_dir_name(by_path), (root + "/").c_str());

  // An empty chain.
  files::set_include_chains(r, nullptr, nullptr, true);
  // The quiet form answers null without a report; the same call below, not quiet, adds the
  // diagnostic.
  EXPECT_EQ(files::search_start(r, "z.h", true, files::include_plain, true), nullptr);
  EXPECT_TRUE(diagnostics.empty());
  EXPECT_EQ(files::search_start(r, "z.h", true, files::include_plain, false), nullptr);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].text, "no include path in which to search for z.h");
}

TEST_F(FilesTest, NameMapsRedirectNamesAndDescendIntoSubdirectories) {
  files::include_dir* m = dir("m");
  chain({m}, m);
  const std::string elsewhere = write("elsewhere/real.h", "real\n");
  // Covers the map's syntax: names are separated by spaces or tabs, leading blanks and empty lines
  // are skipped, and words after the pair are ignored. An absolute target is used as it stands, a
  // relative one is taken within the map's directory.
  write("m/header.zql", "short.h " + elsewhere + "  trailing words\n\n  local.h\tlocal-real.h\n");
  const std::string local = write("m/local-real.h", "");
  // For sub/x.h the map in m has no entry, so the map in m/sub is consulted with the rest of the
  // name: x.h becomes y.h, giving m/sub/y.h.
  write("m/sub/header.zql", "x.h y.h\n");
  const std::string sub = write("m/sub/y.h", "");
  r->options.remap_file_names = true;

  const struct {
    const char* name;
    std::string path;
  } cases[] = {{"short.h", elsewhere}, {"local.h", local}, {"sub/x.h", sub}};
  for (const auto& c : cases) {
    files::include_file* file = files::find_file(r, c.name, m, false, files::lookup_normal, 1);
    ASSERT_NE(file, nullptr) << c.name;
    EXPECT_EQ(std::string(file->path), c.path) << c.name;
    EXPECT_EQ(file->error, 0) << c.name;
  }
  EXPECT_TRUE(diagnostics.empty());
}

// An unreadable file ends the search in its directory even though b2 holds a readable one of that
// name; passing over it would silently pick a different header.
TEST_F(FilesTest, OpenFailuresOtherThanAbsenceStopTheSearch) {
  files::include_dir* b1 = dir("b1");
  files::include_dir* b2 = dir("b2");
  chain({b1, b2}, b1);
  const std::string locked = write("b1/locked.h", "");
  write("b2/locked.h", "");
  Test_Support::Make_Dirs(root + "/b1/dir.h");
  const std::string beyond = write("b2/dir.h", "");
  File_Services::Fake_File_System fs;
  // The fake refuses this path itself, so the result does not depend on the user running the test,
  // as permission bits would.
  fs.Unreadable.insert(locked);
  File_Services::Set_File_System(&fs);

  files::include_file* file = files::find_file(r, "locked.h", b1, true, files::lookup_normal, 1);
  EXPECT_EQ(file->error, EACCES);
  EXPECT_EQ(file->dir, b1);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].level, errors::level_fatal);
  // The report gives the full path, since the file was located; a header not found is reported by
  // the name as written.
  EXPECT_EQ(diagnostics[0].text, locked + ": Permission denied");
  EXPECT_FALSE(files::read_cached_file(r, file, 1));

  // A directory of the header's name counts as absent.
  files::include_file* past = files::find_file(r, "dir.h", b1, true, files::lookup_normal, 1);
  EXPECT_EQ(past->error, 0);
  EXPECT_EQ(std::string(past->path), beyond);
}

TEST_F(FilesTest, ReadingWarnsAboutAFileThatShrankAndReadsACharacterDevice) {
  const std::string path = write("s.h", "int a;\nint b;\n");
  files::include_dir* d = dir("d");
  chain({d}, d);
  File_Services::Fake_File_System fs;
  // The file holds 14 bytes but the read yields 7, exactly the first line.
  fs.Shorter_At_Read[path] = 7;
  File_Services::Set_File_System(&fs);
  files::include_file* file =
      files::find_file(r, path.c_str(), &r->includes.no_search_dir, false, files::lookup_normal, 1);
  ASSERT_TRUE(files::read_cached_file(r, file, 1));
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].level, errors::level_warning);
  EXPECT_EQ(diagnostics[0].text, path + " is shorter than expected");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->text), 7), "int a;\n");
  // A short read is only a warning: the bytes that arrived are kept as the file's text.
  EXPECT_TRUE(file->text_valid);
  File_Services::Set_File_System(nullptr);

  files::include_file* device =
      files::find_file(r, "/dev/null", &r->includes.no_search_dir, false, files::lookup_normal, 1);
  ASSERT_TRUE(files::read_cached_file(r, device, 1));
  // A character device states no size to fall short of, so an empty read is accepted and the
  // warning count stays at one.
  EXPECT_EQ(device->file_status.Length, 0);
  EXPECT_EQ(diagnostics.size(), 1u);
}

TEST_F(FilesTest, APipeIsReadInStepsToItsEnd) {
  const std::string fifo = root + "/pipe.h";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The lookup opens the reading end before any writer exists, which must not block, because this
  // same thread supplies the writer next.
  files::include_file* file =
      files::find_file(r, fifo.c_str(), &r->includes.no_search_dir, false, files::lookup_normal, 1);
  ASSERT_EQ(file->error, 0);
  // A nonblocking open for writing fails on a pipe with no reader, so it has to follow the lookup.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  std::string text;
  // Just over 20000 bytes: enough to need repeated reads, yet below the default pipe capacity on
  // Linux, so the single write can complete before anything is read.
  for (int i = 0; text.size() < 20000; ++i) text += "int v" + std::to_string(i) + ";\n";
  ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(writer);
  // The writer is closed by now, so the reader meets an end of file after the last byte instead of
  // waiting for more.
  ASSERT_TRUE(files::read_cached_file(r, file, 1));
  // The status of a pipe gives no useful size, so the length checked here is the count of bytes
  // read.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->text),
                        static_cast<size_t>(file->file_status.Length)),
            text);
  EXPECT_TRUE(diagnostics.empty());
}

// Both directories lead to the same file through a dot-dot step. The user directory keeps the path
// as spelled; the system one, sys/../sys/h.h, is shortened to sys/h.h.
TEST_F(FilesTest, SystemDirectoriesGiveTheShorterCanonicalPath) {
  write("sys/h.h", "");
  files::include_dir* user = dir("usr/../sys");
  files::include_dir* system = dir("sys/../sys", 1);
  for (files::include_dir* d : {user, system}) {
    make_reader(reader::c17_extended, record);
    chain({d}, d);
    files::include_file* file = files::find_file(r, "h.h", d, true, files::lookup_normal, 1);
    const std::string expected = d == system ? root + "/sys/h.h" : std::string(d->name) + "/h.h";
    EXPECT_EQ(std::string(file->path), expected);
  }
}

// Outlives the callback, which hands out a pointer into it; it must not change while a reader may
// still use that pointer.
std::string missing_header_answer;
int missing_header_calls = 0;
const char* answer_missing_header(preproc_reader*, const char*, void**) {
  ++missing_header_calls;
  return missing_header_answer.c_str();
}

TEST_F(FilesTest, TheClientMayFindAMissingHeaderWhichIsNotCached) {
  files::include_dir* b = dir("b");
  chain({b}, b);
  missing_header_answer = write("found/late.h", "late\n");
  missing_header_calls = 0;
  r->callbacks.find_missing_header = answer_missing_header;
  files::include_file* file = files::find_file(r, "late.h", b, true, files::lookup_normal, 1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::string(file->path), missing_header_answer);
  EXPECT_EQ(file->error, 0);
  EXPECT_TRUE(files::read_cached_file(r, file, 1));
  EXPECT_FALSE(files::included(r, "late.h"));
  // The client's answer is not entered in the cache, so the same lookup makes a new entry and
  // calls the client a second time.
  EXPECT_NE(files::find_file(r, "late.h", b, true, files::lookup_normal, 1), file);
  EXPECT_EQ(missing_header_calls, 2);
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(FilesTest, ComparesAHeadersDateWithTheCurrentFile) {
  files::include_dir* b = dir("b");
  chain({b}, b);
  const std::string older = write("b/older.h", "");
  const std::string newer = write("b/newer.h", "");
  Test_Support::Set_Mtime(older, Test_Support::Utc(2020, 1, 1, 0, 0, 0));
  Test_Support::Set_Mtime(newer, Test_Support::Utc(2022, 1, 1, 0, 0, 0));
  const std::string main = write("main.c", "");
  Test_Support::Set_Mtime(main, Test_Support::Utc(2021, 1, 1, 0, 0, 0));
  // The comparison is made against the current file, dated 2021 here: the header of 2022 gives 1
  // and that of 2020 gives 0.
  r->includes.main_file =
      files::find_file(r, main.c_str(), &r->includes.no_search_dir, false, files::lookup_normal, 1);
  EXPECT_EQ(files::compare_file_date(r, "newer.h", true), 1);
  EXPECT_EQ(files::compare_file_date(r, "older.h", true), 0);
  EXPECT_EQ(diagnostics.size(), 0u);
  EXPECT_EQ(files::compare_file_date(r, "none.h", true), -1);
  // The comparison closes the descriptor its lookup opened, so the cached entry holds none.
  EXPECT_EQ(files::find_file(r, "newer.h", b, true, files::lookup_normal, 1)->fd, -1);
}

// Stands in for the client's check: it accepts an open candidate whose path ends in "good". The
// size test comes first because subtracting 4 from a shorter length would wrap around.
bool ends_in_good(preproc_reader*, const char* path, int fd) {
  const std::string text = path;
  return fd >= 0 && text.size() >= 4 && text.compare(text.size() - 4, 4, "good") == 0;
}

TEST_F(FilesTest, PrecompiledHeadersBesideAHeaderAreValidatedByTheClient) {
  files::include_dir* p = dir("p");
  chain({p}, p);
  write("p/h.h", "");
  // Here h.h.gch is a directory holding several candidates, while g.h.gch below is a single file,
  // and g.h itself does not exist.
  write("p/h.h.gch/bad", "");
  const std::string good = write("p/h.h.gch/good", "");
  write("p/g.h.gch", "");
  r->callbacks.check_precompiled_header = ends_in_good;

  files::include_file* with_pch = files::find_file(r, "h.h", p, true, files::lookup_normal, 1);
  ASSERT_NE(with_pch->pch_path, nullptr);
  EXPECT_EQ(std::string(with_pch->pch_path), good);
  // The descriptor stays open for the chosen precompiled header.
  EXPECT_GE(with_pch->fd, 0);
  EXPECT_TRUE(diagnostics.empty());
  // Only the first real include may be precompiled.
  files::find_file(r, "g.h", p, true, files::lookup_normal, 1);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].text, "g.h: No such file or directory");

  diagnostics.clear();
  // In a new reader g.h is the first include, so g.h.gch is now offered to the client. Its name
  // does not end in "good", so the rejection is reported before the missing header.
  make_reader(reader::c17_extended, record);
  chain({p}, p);
  r->callbacks.check_precompiled_header = ends_in_good;
  files::find_file(r, "g.h", p, true, files::lookup_normal, 1);
  ASSERT_EQ(diagnostics.size(), 3u);
  EXPECT_EQ(diagnostics[0].text, "one or more PCH files were found, but they were invalid");
  EXPECT_EQ(diagnostics[1].level, errors::level_note);
  EXPECT_EQ(diagnostics[1].text, "use -Winvalid-pch for more information");
  EXPECT_EQ(diagnostics[2].text, "g.h: No such file or directory");
}

TEST_F(FilesTest, ABlockDeviceIsNotRead) {
  std::vector<std::string> names;
  ASSERT_TRUE(File_Services::List_Directory("/dev", names));
  std::string device;
  // Looks for a block device that this user can open; the trial descriptor is closed because
  // find_file opens the path itself.
  for (const std::string& name : names) {
    File_Services::File_Status status;
    if (!File_Services::Status_Of("/dev/" + name, status) || !status.Block_Device) continue;
    const int fd = File_Services::Open_For_Reading("/dev/" + name);
    if (fd < 0) continue;
    File_Services::Close(fd);
    device = "/dev/" + name;
    break;
  }
  // Ordinary users often cannot open block devices, and containers may have none.
  if (device.empty()) GTEST_SKIP() << "no readable block device";
  files::include_file* file = files::find_file(r, device.c_str(), &r->includes.no_search_dir, false,
                                               files::lookup_normal, 1);
  EXPECT_FALSE(files::read_cached_file(r, file, 1));
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].text, device + " is a block device");
}

TEST_F(FilesTest, LoadsAConvertedSourceOutsideAnyReader) {
  const std::string path = write("latin.c", "caf\xe9\n");
  files::converted_source loaded = files::load_converted_source(path.c_str(), "ISO-8859-1");
  // The single Latin-1 byte E9 becomes the two UTF-8 bytes C3 A9, so 5 bytes of input give 6 of
  // text.
  ASSERT_NE(loaded.text, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.text), loaded.length),
            "caf\xc3\xa9\n");
  // Only the storage is freed; the text pointer is not an allocation of its own.
  std::free(loaded.storage);
  files::converted_source missing =
      files::load_converted_source((root + "/none.c").c_str(), "UTF-8");
  EXPECT_EQ(missing.text, nullptr);
  EXPECT_EQ(missing.storage, nullptr);
  EXPECT_EQ(missing.length, 0u);
}

// A faked include gets an entry although no such file exists; reading it fails without a report,
// because the entry is marked not to be read.
TEST_F(FilesTest, FakeIncludesAreKnownButNeverRead) {
  files::fake_include(r, "marker.h");
  EXPECT_EQ(count_files(r), 1);
  EXPECT_TRUE(r->includes.all_files->dont_read);
  EXPECT_FALSE(files::read_cached_file(r, r->includes.all_files, 1));
  EXPECT_TRUE(diagnostics.empty());
}

}  // namespace
