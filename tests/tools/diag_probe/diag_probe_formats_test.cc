// The machine-readable outputs of the staged diag_probe: the JSON document
// on standard error or in "<base>.zql.json", and the SARIF log on standard
// error or in "<base>.sarif", each checked exactly; every SARIF log is
// validated against the SARIF 2.1.0 schema.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sarif_schema_e2e_support.h"

namespace {

// Line 2 starts with a tab, so that display and byte columns differ there.
const char* const Source = "int x;\n\tint y = 1 +\n  2;\n";

// What one run leaves behind for the tests. The work directory is gone by the time a test sees
// this, so anything needed from it is copied here first; work_dir then serves only as text for
// building expected URIs.
struct probe_run {
  E2e::Run_Result result;
  std::string file;  // the output file, "" when none was written
  // Tells a missing output file from an empty one, which file alone cannot. It stays false when
  // the caller names no output file.
  bool file_written = false;
  std::string work_dir;  // removed after the run
};

// Runs the script over SOURCE (as "a.c", or under the absolute path of the
// work directory with ABSOLUTE) and reads OUTPUT_FILE of the work directory.
probe_run probe(const std::string& script, std::vector<std::string> switches,
                const std::string& output_file = "", const std::string& source = Source,
                bool absolute = false) {
  // The directory lives only as long as this function, so the run and the reading of its output
  // both have to finish before the return.
  E2e::Temp_Dir dir("vorn-diag-formats");
  E2e::Write_File(dir.Path() + "/a.c", source);
  E2e::Write_File(dir.Path() + "/s.txt", script);
  // switches is the function's own copy, so appending the two operands leaves the caller's list as
  // it was; the table-driven test still finds its last switch at the back. The source name comes
  // before the script name.
  switches.push_back(absolute ? dir.Path() + "/a.c" : "a.c");
  switches.push_back("s.txt");
  probe_run run;
  run.work_dir = dir.Path();
  // Running inside the work directory lets the relative name "a.c" resolve there, and is why
  // output files are looked for in that directory too.
  run.result = E2e::Run_Tool("diag_probe", {.Args = switches, .Work_Dir = dir.Path()});
  if (!output_file.empty()) {
    run.file_written = E2e::File_Exists(dir.Path() + "/" + output_file);
    run.file = E2e::Read_File(dir.Path() + "/" + output_file);
  }
  return run;
}

// A location object of a.c.
std::string at(int line, int display, int byte, int column) {
  return "{\"file\": \"a.c\", \"line\": " + std::to_string(line) +
         ", \"display-column\": " + std::to_string(display) +
         ", \"byte-column\": " + std::to_string(byte) + ", \"column\": " + std::to_string(column) +
         "}";
}

// The first diagnostic of a group becomes the parent and the later ones its children; after "end"
// the next diagnostic is top-level again. Position 0:0 means no location and gives an empty
// "locations" array.
TEST(DiagProbeJson, GroupsNestTheirDiagnosticsAsChildren) {
  const probe_run run = probe(
      "group\nwarning 2:6 -Wfoo \"unused %<y%>\"\nnote 1:5 \"first\"\nnote 0:0 \"second\"\nend\n"
      "error 0:0 \"no location\"\n",
      {"-fdiagnostics-format=json-stderr"});
  // The children carry neither "children" nor "column-origin"; those two members belong to
  // top-level diagnostics. The quoting directives %< and %> come out as plain apostrophes.
  EXPECT_EQ(run.result.Stderr,
            "[{\"kind\": \"warning\", \"message\": \"unused 'y'\", \"option\": \"-Wfoo\", "
            "\"children\": [{\"kind\": \"note\", \"message\": \"first\", \"locations\": "
            "[{\"caret\": " +
                at(1, 5, 5, 5) +
                "}], \"escape-source\": false}, {\"kind\": \"note\", \"message\": \"second\", "
                "\"locations\": [], \"escape-source\": false}], \"column-origin\": 1, "
                "\"locations\": [{\"caret\": " +
                at(2, 13, 6, 13) +
                "}], \"escape-source\": false}, {\"kind\": \"error\", \"message\": \"no "
                "location\", \"children\": [], \"column-origin\": 1, \"locations\": [], "
                "\"escape-source\": false}]\n");
  // The error sets the status to 1; a run with warnings alone ends with 0, as the file output test
  // shows.
  EXPECT_EQ(run.result.Status, 1);
}

// Range and fixit lines come before the diagnostic they attach to: both ranges go to the warning,
// both fixits to the error. The range 2:6-2:6 coincides with the warning's caret, so it yields a
// bare caret without "finish", while 2:10-3:3 becomes a second location with its own end and
// label.
TEST(DiagProbeJson, RangesLabelsFixitsAndColumns) {
  const std::string script =
      "range 2:6-2:6\nrange 2:10-3:3 \"sum\"\nwarning 2:6 \"w\"\n"
      "fixit insert 1:1 \"static \"\nfixit remove 1:5-1:5\nerror 1:5 \"e\"\n";
  // Both cases run the same script, so the expected texts differ only through the column switches.
  // A fixit's "next" is one past its last column: removing 1:5-1:5 gives start 5 and next 6, and
  // an insertion has start equal to next. A removal is written as an empty string.
  const struct {
    std::vector<std::string> switches;
    std::string expected;
  } cases[] = {
      {{"-fdiagnostics-format=json"},
       "[{\"kind\": \"warning\", \"message\": \"w\", \"children\": [], \"column-origin\": 1, "
       "\"locations\": [{\"caret\": " +
           at(2, 13, 6, 13) + "}, {\"caret\": " + at(2, 17, 10, 17) +
           ", \"finish\": " + at(3, 3, 3, 3) +
           ", \"label\": \"sum\"}], \"escape-source\": false}, {\"kind\": \"error\", "
           "\"message\": \"e\", \"children\": [], \"column-origin\": 1, \"locations\": "
           "[{\"caret\": " +
           at(1, 5, 5, 5) + "}], \"fixits\": [{\"start\": " + at(1, 1, 1, 1) + ", \"next\": " +
           at(1, 1, 1, 1) + ", \"string\": \"static \"}, {\"start\": " + at(1, 5, 5, 5) +
           ", \"next\": " + at(1, 6, 6, 6) + ", \"string\": \"\"}], \"escape-source\": false}]\n"},
      // Origin 0: every column one less; "column" follows the unit.
      {{"-fdiagnostics-format=json", "-fdiagnostics-column-origin=0",
        "-fdiagnostics-column-unit=byte"},
       "[{\"kind\": \"warning\", \"message\": \"w\", \"children\": [], \"column-origin\": 0, "
       "\"locations\": [{\"caret\": " +
           at(2, 12, 5, 5) + "}, {\"caret\": " + at(2, 16, 9, 9) +
           ", \"finish\": " + at(3, 2, 2, 2) +
           ", \"label\": \"sum\"}], \"escape-source\": false}, {\"kind\": \"error\", "
           "\"message\": \"e\", \"children\": [], \"column-origin\": 0, \"locations\": "
           "[{\"caret\": " +
           at(1, 4, 4, 4) + "}], \"fixits\": [{\"start\": " + at(1, 0, 0, 0) + ", \"next\": " +
           at(1, 0, 0, 0) + ", \"string\": \"static \"}, {\"start\": " + at(1, 4, 4, 4) +
           ", \"next\": " + at(1, 5, 5, 5) + ", \"string\": \"\"}], \"escape-source\": false}]\n"},
  };
  for (const auto& c : cases) {
    const probe_run run = probe(script, c.switches);
    // The last switch is enough to name the failing case, since the two lists end differently.
    EXPECT_EQ(run.result.Stderr, c.expected) << c.switches.back();
  }
}

// The output name is the source name with the suffix appended, "a.c" giving "a.c.zql.json", and
// nothing is left on standard error.
TEST(DiagProbeJson, FileOutput) {
  const probe_run run =
      probe("warning 1:5 \"w\"\n", {"-fdiagnostics-format=json-file"}, "a.c.zql.json");
  EXPECT_EQ(run.result.Stderr, "");
  EXPECT_EQ(run.result.Status, 0);
  EXPECT_EQ(run.file,
            "[{\"kind\": \"warning\", \"message\": \"w\", \"children\": [], "
            "\"column-origin\": 1, \"locations\": [{\"caret\": " +
                at(1, 5, 5, 5) + "}], \"escape-source\": false}]\n");
  // Nothing reported: an empty document.
  EXPECT_EQ(probe("", {"-fdiagnostics-format=json-file"}, "a.c.zql.json").file, "[]\n");
}

TEST(DiagProbeJson, AnInternalErrorWritesNoDocument) {
  const probe_run file_run = probe("warning 1:5 \"w\"\nice 1:1 \"boom\"\n",
                                   {"-fdiagnostics-format=json-file"}, "a.c.zql.json");
  EXPECT_EQ(file_run.result.Status, 4);
  // The warning came before the internal error, yet even it is not written out. The flag is
  // checked rather than the text, because a file that exists but is empty must fail here.
  EXPECT_FALSE(file_run.file_written);
  const probe_run stderr_run =
      probe("warning 1:5 \"w\"\nice 1:1 \"boom\"\n", {"-fdiagnostics-format=json-stderr"});
  EXPECT_EQ(stderr_run.result.Status, 4);
  // Standard error need not be empty after an internal error, so the check looks for a key that
  // any diagnostic object would contain. Its absence shows that the pending warning was not
  // printed as JSON either.
  EXPECT_EQ(stderr_run.result.Stderr.find("\"kind\""), std::string::npos)
      << stderr_run.result.Stderr;
}

// The log's parts around the results of a run over a.c (relative) with no
// rules and no CWE.
std::string sarif_log(const std::string& rules, const std::string& invocation,
                      const std::string& artifacts, const std::string& results,
                      const std::string& pwd) {
  std::string log =
      "{\"$schema\": "
      "\"https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/"
      "sarif-schema-2.1.0.json\", \"version\": \"2.1.0\", \"runs\": [{\"tool\": {\"driver\": "
      "{\"name\": \"diag_probe\", \"rules\": [" +
      rules + "]}}, \"invocations\": [" + invocation + "], ";
  // The base entry is expected only when the log names a file relative to it. Tests that name no
  // file, or an absolute one, pass an empty pwd. The URI ends in a slash so that "a.c" resolves
  // inside the directory.
  if (!pwd.empty())
    log += "\"originalUriBaseIds\": {\"PWD\": {\"uri\": \"file://" + pwd + "/\"}}, ";
  return log + "\"artifacts\": [" + artifacts + "], \"results\": [" + results + "]}]}\n";
}

// Success here means that the tool ran to its end, not that the source was free of errors: runs
// with ordinary and fatal errors expect this text too, and only an internal error replaces it.
const char* const succeeded = "{\"executionSuccessful\": true, \"toolExecutionNotifications\": []}";
const char* const relative_a = "{\"uri\": \"a.c\", \"uriBaseId\": \"PWD\"}";

std::string artifact_a(const std::string& source = Source) {
  return std::string("{\"location\": ") + relative_a + ", \"contents\": {\"text\": \"" + source +
         "\"}}";
}

// The physical location of a.c at LINE, with REGION's members and the
// context region's snippet.
std::string physical(const std::string& region, const std::string& context) {
  // The closing braces end the context region, the physical location and the location object, in
  // that order. A caller that needs a further member in the location cuts off the last brace and
  // appends its own text.
  return std::string("{\"physicalLocation\": {\"artifactLocation\": ") + relative_a +
         ", \"region\": {" + region + "}, \"contextRegion\": {" + context + "}}}";
}

// With nothing reported the log is still a complete document, with empty rules, artifacts and
// results and no base entry.
TEST(DiagProbeSarif, AnEmptyRun) {
  const probe_run run = probe("", {"-fdiagnostics-format=sarif-stderr"});
  EXPECT_EQ(run.result.Stderr, sarif_log("", succeeded, "", "", ""));
  EXPECT_EQ(run.result.Status, 0);
  EXPECT_EQ(E2e::Sarif_Schema_Errors(run.result.Stderr), "");
}

// The doubled backslashes leave a JSON escape in the expected text, not a real newline. A snippet
// holds the whole source line including its line end.
const char* const line1 = "\"snippet\": {\"text\": \"int x;\\n\"}";
const char* const line2 = "\"snippet\": {\"text\": \"\\tint y = 1 +\\n\"}";

// A diagnostic with an option uses it as its rule identifier; one without falls back to its kind,
// such as "warning" or "error". Grouped notes become related locations of the leading result
// instead of results of their own.
TEST(DiagProbeSarif, ResultsRulesAndRelatedLocations) {
  const probe_run run = probe(
      "group\nwarning 2:6 -Wfoo \"w1\"\nnote 1:5 \"n1\"\nnote 3:3 \"n2\"\nend\n"
      "warning 1:1 -Wfoo \"w2\"\nwarning 1:2 \"plain\"\nsorry 1:1 \"not yet\"\n"
      "range 2:10-3:3\nerror 2:10 \"multi\"\n",
      {"-fdiagnostics-format=sarif-file"}, "a.c.sarif");
  EXPECT_EQ(run.result.Stderr, "");
  EXPECT_EQ(run.result.Status, 1);
  EXPECT_EQ(E2e::Sarif_Schema_Errors(run.file), "");
  // SARIF end columns are exclusive, so the single column 5 runs from 5 to 6.
  const std::string note1 = physical("\"startLine\": 1, \"startColumn\": 5, \"endColumn\": 6",
                                     std::string("\"startLine\": 1, ") + line1);
  const std::string note2 = physical("\"startLine\": 3, \"startColumn\": 3, \"endColumn\": 4",
                                     "\"startLine\": 3, \"snippet\": {\"text\": \"  2;\\n\"}");
  const std::string results =
      "{\"ruleId\": \"-Wfoo\", \"level\": \"warning\", \"message\": {\"text\": \"w1\"}, "
      "\"locations\": [" +
      physical("\"startLine\": 2, \"startColumn\": 13, \"endColumn\": 14",
               std::string("\"startLine\": 2, ") + line2) +
      "], \"relatedLocations\": [" + note1.substr(0, note1.size() - 1) +
      ", \"message\": {\"text\": \"n1\"}}, " + note2.substr(0, note2.size() - 1) +
      ", \"message\": {\"text\": \"n2\"}}]}, {\"ruleId\": \"-Wfoo\", \"level\": \"warning\", "
      "\"message\": {\"text\": \"w2\"}, \"locations\": [" +
      physical("\"startLine\": 1, \"startColumn\": 1, \"endColumn\": 2",
               std::string("\"startLine\": 1, ") + line1) +
      "]}, {\"ruleId\": \"warning\", \"level\": \"warning\", \"message\": {\"text\": "
      "\"plain\"}, \"locations\": [" +
      physical("\"startLine\": 1, \"startColumn\": 2, \"endColumn\": 3",
               std::string("\"startLine\": 1, ") + line1) +
      "]}, {\"ruleId\": \"sorry, unimplemented\", \"message\": {\"text\": \"not yet\"}, "
      "\"locations\": [" +
      physical("\"startLine\": 1, \"startColumn\": 1, \"endColumn\": 2",
               std::string("\"startLine\": 1, ") + line1) +
      "]}, {\"ruleId\": \"error\", \"level\": \"error\", \"message\": {\"text\": \"multi\"}, "
      "\"locations\": [" +
      physical("\"startLine\": 2, \"startColumn\": 17, \"endLine\": 3, \"endColumn\": 4",
               "\"startLine\": 2, \"endLine\": 3, \"snippet\": {\"text\": \"\\tint y = 1 "
               "+\\n  2;\\n\"}") +
      "]}";
  // "-Wfoo" is listed once although two results use it, and the kinds used as fallback identifiers
  // are not listed. The artifact also appears once, however many locations refer to it.
  EXPECT_EQ(run.file, sarif_log("{\"id\": \"-Wfoo\"}", succeeded,
                                "{\"location\": " + std::string(relative_a) +
                                    ", \"contents\": {\"text\": \"int x;\\n\\tint y = 1 "
                                    "+\\n  2;\\n\"}}",
                                results, run.work_dir));
}

TEST(DiagProbeSarif, Fixes) {
  const probe_run run = probe(
      "fixit insert 1:1 \"static \"\nfixit remove 1:5-1:5\nfixit replace 2:9-2:9 \"==\"\n"
      "error 1:5 \"e\"\n",
      {"-fdiagnostics-format=sarif-stderr"});
  EXPECT_EQ(E2e::Sarif_Schema_Errors(run.result.Stderr), "");
  // The closing brackets run through the end of the result and of the results array, so this also
  // pins "fixes" as the last member of the last result.
  const std::string fixes =
      std::string(", \"fixes\": [{\"artifactChanges\": [{\"artifactLocation\": ") + relative_a +
      ", \"replacements\": [{\"deletedRegion\": {\"startLine\": 1, \"startColumn\": 1, "
      "\"endColumn\": 1}, \"insertedContent\": {\"text\": \"static \"}}, {\"deletedRegion\": "
      "{\"startLine\": 1, \"startColumn\": 5, \"endColumn\": 6}, \"insertedContent\": "
      "{\"text\": \"\"}}, {\"deletedRegion\": {\"startLine\": 2, \"startColumn\": 16, "
      "\"endColumn\": 17}, \"insertedContent\": {\"text\": \"==\"}}]}]}]}";
  EXPECT_NE(run.result.Stderr.find(fixes), std::string::npos) << run.result.Stderr;
}

// Unlike the JSON format, SARIF keeps what was reported before the internal error. The error
// itself goes into the invocation as a notification, not into the results, and turns
// "executionSuccessful" to false.
TEST(DiagProbeSarif, InternalErrorsAreNotificationsAndTheLogIsWrittenFirst) {
  const probe_run run = probe("warning 1:5 \"w\"\nice 1:1 \"boom\"\n",
                              {"-fdiagnostics-format=sarif-file"}, "a.c.sarif");
  EXPECT_EQ(run.result.Status, 4);
  // rfind with position 0 can match only at the start, so this is a prefix test; text after the
  // heading is left open.
  EXPECT_EQ(run.result.Stderr.rfind("Internal compiler error:\n", 0), 0u) << run.result.Stderr;
  EXPECT_EQ(E2e::Sarif_Schema_Errors(run.file), "");
  const std::string invocation =
      "{\"executionSuccessful\": false, \"toolExecutionNotifications\": [{\"locations\": [" +
      physical("\"startLine\": 1, \"startColumn\": 1, \"endColumn\": 2",
               std::string("\"startLine\": 1, ") + line1) +
      "], \"message\": {\"text\": \"boom\"}, \"level\": \"error\"}]}";
  // The source is passed with its line ends and tab already escaped, because artifact_a inserts
  // its argument verbatim.
  EXPECT_EQ(run.file,
            sarif_log("", invocation, artifact_a("int x;\\n\\tint y = 1 +\\n  2;\\n"),
                      "{\"ruleId\": \"warning\", \"level\": \"warning\", \"message\": "
                      "{\"text\": \"w\"}, \"locations\": [" +
                          physical("\"startLine\": 1, \"startColumn\": 5, \"endColumn\": 6",
                                   std::string("\"startLine\": 1, ") + line1) +
                          "]}",
                      run.work_dir));
}

// A missing location is written as one empty location object here, where JSON has an empty array.
// No file is named, so artifacts and base are absent too, and the run counts as executed although
// the status is 1.
TEST(DiagProbeSarif, AFatalErrorHasNoLevel) {
  const probe_run run =
      probe("fatal 0:0 \"cannot go on\"\n", {"-fdiagnostics-format=sarif-stderr"});
  EXPECT_EQ(run.result.Status, 1);
  EXPECT_EQ(E2e::Sarif_Schema_Errors(run.result.Stderr), "");
  EXPECT_EQ(run.result.Stderr,
            sarif_log("", succeeded, "",
                      "{\"ruleId\": \"fatal error\", \"message\": {\"text\": \"cannot go on\"}, "
                      "\"locations\": [{}]}",
                      ""));
}

TEST(DiagProbeSarif, AbsoluteNamesAndSourcesThatAreNotUtf8) {
  // The byte 0xff cannot occur in UTF-8, so the text cannot go into the log as it stands. The hex
  // escape in the literal ends at "n", which is no hex digit. The warning points at that very
  // byte, which takes up one column.
  const probe_run run =
      probe("warning 1:2 \"w\"\n", {"-fdiagnostics-format=sarif-stderr"}, "", "i\xffnt x;\n", true);
  EXPECT_EQ(E2e::Sarif_Schema_Errors(run.result.Stderr), "");
  // An absolute name is written as the plain path without "uriBaseId", so no base entry is
  // expected either.
  const std::string file = "{\"uri\": \"" + run.work_dir + "/a.c\"}";
  // Both "contents" and the context "snippet" are left out for this source, while the line and
  // column numbers remain.
  EXPECT_EQ(run.result.Stderr,
            sarif_log("", succeeded, "{\"location\": " + file + "}",
                      "{\"ruleId\": \"warning\", \"level\": \"warning\", \"message\": "
                      "{\"text\": \"w\"}, \"locations\": [{\"physicalLocation\": "
                      "{\"artifactLocation\": " +
                          file +
                          ", \"region\": {\"startLine\": 1, \"startColumn\": 2, \"endColumn\": 3}, "
                          "\"contextRegion\": {\"startLine\": 1}}}]}",
                      ""));
}

// Event lines give a position, a nesting level and a text, and attach to the next diagnostic.
// Execution order counts from 1 in script order, independently of nesting.
TEST(DiagProbeSarif, EventPathsAndCweIdentifiers) {
  const probe_run run = probe(
      "event 1:5 0 \"first\"\nevent 0:0 1 \"then\"\nwarning 2:6 cwe=119 \"w\"\n"
      "warning 1:1 cwe=119 \"again\"\n",
      {"-fdiagnostics-format=sarif-stderr"});
  const std::string& log = run.result.Stderr;
  EXPECT_EQ(E2e::Sarif_Schema_Errors(log), "");
  const std::string first_event =
      "{\"location\": {\"physicalLocation\": {\"artifactLocation\": " + std::string(relative_a) +
      ", \"region\": {\"startLine\": 1, \"startColumn\": 5, \"endColumn\": 6}, "
      "\"contextRegion\": {\"startLine\": 1, " +
      line1 +
      "}}, \"message\": {\"text\": \"first\"}}, \"nestingLevel\": 0, \"executionOrder\": 1}";
  // An event at 0:0 keeps its message in the location but has no physical location.
  const std::string second_event =
      "{\"location\": {\"message\": {\"text\": \"then\"}}, \"nestingLevel\": 1, "
      "\"executionOrder\": 2}";
  EXPECT_NE(log.find("\"codeFlows\": [{\"threadFlows\": [{\"id\": \"main\", \"locations\": [" +
                     first_event + ", " + second_event + "]}]}]"),
            std::string::npos)
      << log;
  // The reference in each result, the taxon once in the run.
  const std::string reference =
      "\"taxa\": [{\"id\": \"119\", \"toolComponent\": {\"name\": \"cwe\"}}]";
  // The first and last occurrence differ only if the text occurs at least twice, once for each
  // warning. If it were absent, both searches would return npos and the check would fail.
  EXPECT_NE(log.find(reference), log.rfind(reference));
  // The expected text stops after the "helpUri" key, so the address itself is not checked.
  EXPECT_NE(log.find("\"taxonomies\": [{\"name\": \"CWE\", \"version\": \"4.7\", "
                     "\"organization\": \"MITRE\", \"shortDescription\": {\"text\": \"The MITRE "
                     "Common Weakness Enumeration\"}, \"taxa\": [{\"id\": \"119\", \"helpUri\": "),
            std::string::npos)
      << log;
  // JSON carries the identifier as metadata.
  const probe_run json = probe("warning 2:6 cwe=119 \"w\"\n", {"-fdiagnostics-format=json"});
  EXPECT_NE(json.result.Stderr.find("\"metadata\": {\"cwe\": 119}, \"escape-source\": false}"),
            std::string::npos)
      << json.result.Stderr;
}

// The setup is written out instead of using probe, because the obstacle must be in place before
// the tool starts.
TEST(DiagProbeFormats, AnOutputFileThatCannotBeWrittenIsReported) {
  for (const char* format : {"json-file", "sarif-file"}) {
    const std::string name = std::string("a.c.") + (format[0] == 'j' ? "zql.json" : "sarif");
    E2e::Temp_Dir dir("vorn-diag-formats");
    E2e::Write_File(dir.Path() + "/a.c", Source);
    E2e::Write_File(dir.Path() + "/s.txt", "warning 1:5 \"w\"\n");
    // A file below the output name makes that name a directory, so opening it for writing fails
    // whatever the user's permissions are.
    E2e::Write_File(dir.Path() + "/" + name + "/keep", "");
    const E2e::Run_Result r = E2e::Run_Tool(
        "diag_probe", {.Args = {std::string("-fdiagnostics-format=") + format, "a.c", "s.txt"},
                       .Work_Dir = dir.Path()});
    EXPECT_EQ(r.Stderr, "error: unable to open '" + name + "' for writing: Is a directory\n");
    // The failed write is reported on standard error but does not change the status, which stays
    // that of a run with only a warning.
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(E2e::Read_File(dir.Path() + "/" + name + "/keep"), "");
  }
}

}  // namespace
