/*
 * Checks the preprocessor's reader from creation to its end: option defaults, the per-language
 * option table, the settling of options, the nodes marked for operators, keywords and built-ins,
 * the standard macros, and the reading and finishing of a main file. The tests work on the
 * fixture's current reader r and its line maps. They set options and callbacks first and call the
 * function under test next, because that function turns the options into node flags, macros and
 * messages. Callbacks are plain function pointers, so what they see goes into the namespace-level
 * vectors reported and changes. Those outlive a test within one process, so a test that compares
 * them after others have written must clear them first.
 */
#include "compiler/cpp/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/directives.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/cpp/reader_test_support.h"
#include "tests/support/support.h"

namespace reader {
namespace {

// The length leaves out the terminating null, as the tables key on the bare spelling. Callers use
// the result without a null check, even for names that were not defined: such a name yields a node
// of kind NODE_PLAIN.
symtab::ident_node* node(preproc_reader* r, const char* name) {
  return identifiers::lookup_identifier(r->tables, reinterpret_cast<const unsigned char*>(name),
                                        static_cast<uint32_t>(std::strlen(name)));
}

// The tests call make several times in one body and then go on through r. They count on a fresh
// start each time: an option or callback set for one case must be back at its default in the next,
// and the line maps must be empty again.
class ReaderTest : public reader_test::ReaderFixture {
 protected:
  preproc_reader* make(int32_t language) { return make_reader(language); }
};

// Pins what a client gets when it sets nothing but the language. The columns a language sets are
// left out of the table, since they change with the kind; LanguageTableRows checks those.
TEST_F(ReaderTest, OptionDefaults) {
  make(c89_extended);
  const reader_options& o = *get_reader_options(r);
  // Both sides are widened to long long so that bool, 8-bit, signed and 64-bit options fit one
  // table. The -1 defaults of the two signed compatibility warnings survive this, as they would
  // not in an unsigned type.
  struct Case {
    const char* name;
    long long value;
    long long expected;
  } cases[] = {
      {"language", o.language, c89_extended},
      {"objc_mode", o.objc_mode, 0},
      {"drop_comments", o.drop_comments, 1},
      {"drop_comments_in_macros", o.drop_comments_in_macros, 1},
      {"report_include_names", o.report_include_names, 0},
      {"warn_deprecated_features", o.warn_deprecated_features, 1},
      {"warn_comment_nesting", o.warn_comment_nesting, 0},
      {"warn_date_time_macros", o.warn_date_time_macros, 0},
      {"warn_trigraph_use", o.warn_trigraph_use, 2},
      {"warn_multichar_constants", o.warn_multichar_constants, 1},
      {"warn_traditional_c", o.warn_traditional_c, 0},
      {"warn_long_long_constants", o.warn_long_long_constants, 0},
      {"warn_endif_label_tokens", o.warn_endif_label_tokens, 1},
      {"warn_sign_change_in_if", o.warn_sign_change_in_if, 0},
      {"warn_variadic_macros", o.warn_variadic_macros, 1},
      {"warn_builtin_redefinition", o.warn_builtin_redefinition, 1},
      {"fallthrough_comment_level", o.fallthrough_comment_level, 0},
      {"remap_file_names", o.remap_file_names, 0},
      {"dollars_in_identifiers", o.dollars_in_identifiers, 1},
      {"warn_dollar_identifiers", o.warn_dollar_identifiers, 1},
      {"warn_undefined_in_if", o.warn_undefined_in_if, 0},
      {"warn_defined_in_expansion", o.warn_defined_in_expansion, 0},
      {"warn_unused_macros", o.warn_unused_macros, 0},
      {"pedantic_warnings", o.pedantic_warnings, 0},
      {"input_preprocessed", o.input_preprocessed, 0},
      {"macro_expansion_tracking", o.macro_expansion_tracking, 2},
      {"cxx_operator_names", o.cxx_operator_names, 1},
      {"warn_cxx_operator_names", o.warn_cxx_operator_names, 0},
      {"traditional_mode", o.traditional_mode, 0},
      {"warn_literal_suffix_spacing", o.warn_literal_suffix_spacing, 1},
      {"extended_numeric_suffixes", o.extended_numeric_suffixes, 1},
      {"module_directives", o.module_directives, 0},
      {"normalization_warning_level", o.normalization_warning_level, 1},
      {"warn_c90_c99_compat", o.warn_c90_c99_compat, -1},
      {"warn_c11_c23_compat", o.warn_c11_c23_compat, -1},
      {"warn_cxx11_compat", o.warn_cxx11_compat, 0},
      {"bidi_warning_level", o.bidi_warning_level, 1},
      {"invalid_utf8_warning", o.invalid_utf8_warning, 0},
      {"rule_level", o.dependency_options.rule_level, 0},
      {"json_layout", o.dependency_options.json_layout, 0},
      {"phony_rules", o.dependency_options.phony_rules, 0},
      {"target_intmax_bits", static_cast<long long>(o.target_intmax_bits), 64},
      {"target_char_bits", static_cast<long long>(o.target_char_bits), 8},
      {"target_int_bits", static_cast<long long>(o.target_int_bits), 32},
      {"target_wchar_bits", static_cast<long long>(o.target_wchar_bits), 32},
      {"target_char_unsigned", o.target_char_unsigned, 0},
      {"target_wchar_unsigned", o.target_wchar_unsigned, 1},
      {"target_char8_unsigned", o.target_char8_unsigned, 1},
      {"target_big_endian", o.target_big_endian, 1},
      {"stdc_is_builtin", o.stdc_is_builtin, 0},
      {"directives_only", o.directives_only, 0},
      {"shorten_system_paths", o.shorten_system_paths, 1},
      {"max_include_depth", o.max_include_depth, 200},
      {"main_file_search", o.main_file_search, 0},
  };
  // The option's name is streamed because the failing expression reads c.value for every row.
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_STREQ(o.narrow_charset_name, "UTF-8");
  EXPECT_STREQ(o.input_charset_name, "UTF-8");
  EXPECT_EQ(o.wide_charset_name, nullptr);
  EXPECT_FALSE(r->keep_comments);
  // The record's own initializer gives 0, so -1 must have been stored while the reader was being
  // made. It keeps "not asked yet" apart from a real time of 0.
  EXPECT_EQ(r->build_time, static_cast<time_t>(-1));
  EXPECT_NE(r->tables.n_defined, nullptr);
  for (int i = 0; i < converter_count; ++i)
    EXPECT_EQ(r->converters[i].routine, nullptr);  // opened only on request
}

// The 23 columns of every language kind, as the reader's options read them.
std::string columns_of(const reader_options& o) {
  // The order here is the order of the digits in LanguageTableRows, so the two must change
  // together. Reading the options rather than language_table also checks that each column was
  // copied into the right option. As an example, the c99_iso row 10110011000001000000000 has ones
  // at indexes 0, 2, 3, 6, 7 and 13: C99 semantics, extended numbers, UCNs, strict ISO, digraphs
  // and trigraphs.
  const bool v[language_columns] = {o.c99_semantics,
                                    o.cxx_mode,
                                    o.extended_pp_numbers,
                                    o.ucn_in_identifiers,
                                    o.c11_ucn_ranges,
                                    o.xid_ucn_ranges,
                                    o.strict_iso,
                                    o.digraph_spellings,
                                    o.unicode_string_prefixes,
                                    o.raw_string_prefixes,
                                    o.user_literal_suffixes,
                                    o.binary_literals,
                                    o.digit_separator_quotes,
                                    o.trigraph_replacement,
                                    o.utf8_char_prefix,
                                    o.va_opt_support,
                                    o.scope_token,
                                    o.decimal_float_literals,
                                    o.size_t_literal_suffixes,
                                    o.elifdef_directives,
                                    o.warning_directive,
                                    o.delimited_escape_sequences,
                                    o.true_false_in_if};
  std::string text;
  // One digit for each column, so that a failure prints two strings of 23 digits and the place
  // where they differ names the option.
  for (bool b : v) text += b ? '1' : '0';
  return text;
}

// Takes a single reader through all the kinds in turn, so a column that the switch fails to write
// shows up as a value left by the kind before. From c23_iso to cxx98_extended, for instance, index
// 0 has to go from 1 back to 0.
TEST_F(ReaderTest, LanguageTableRows) {
  // The position in this list is the enum value, so a new kind needs its row at the matching
  // place. Index 13, trigraph replacement, shows why strict and extended rows are separate: it is
  // 1 for c89_iso and 0 for c89_extended, and it is 0 again in the strict rows from C23 and C++17
  // on.
  const char* const expected[language_kind_count] = {
      "00100001000000011000000",  // c89_extended
      "10110001110000011000000",  // c99_extended
      "10111001110000011000000",  // c11_extended
      "10111001110000011000000",  // c17_extended
      "10111101110110111101101",  // c23_extended
      "00000010000001000000000",  // c89_iso
      "00000011000001000000000",  // c94_iso
      "10110011000001000000000",  // c99_iso
      "10111011100001000000000",  // c11_iso
      "10111011100001000000000",  // c17_iso
      "10111111100110111101101",  // c23_iso
      "01110101000000011000001",  // cxx98_extended
      "01010111000001001000001",  // cxx98_iso
      "11111101111000011000001",  // cxx11_extended
      "11011111111001001000001",  // cxx11_iso
      "11111101111110011000001",  // cxx14_extended
      "11011111111111001000001",  // cxx14_iso
      "11111101111110111000001",  // cxx17_extended
      "11111111111110101000001",  // cxx17_iso
      "11111101111110111000001",  // cxx20_extended
      "11111111111110111000001",  // cxx20_iso
      "11111101111110111011111",  // cxx23_extended
      "11111111111110111011111",  // cxx23_iso
      "11111101111110111011111",  // cxx26_extended
      "11111111111110111011111",  // cxx26_iso
      "00100000000000000000000",  // assembler
  };
  make(c89_extended);
  reader_options& o = *get_reader_options(r);
  // Both values differ from the default false, so a switch that reset the whole record would be
  // noticed.
  o.pedantic_warnings = true;
  o.objc_mode = true;
  for (int kind = 0; kind < language_kind_count; ++kind) {
    set_reader_language(r, kind);
    EXPECT_EQ(o.language, kind);
    EXPECT_EQ(columns_of(o), expected[kind]) << "kind " << kind;
    // The other options keep their values.
    EXPECT_TRUE(o.pedantic_warnings);
    EXPECT_TRUE(o.objc_mode);
    // Still the default 2, which changing the language leaves open; finish_reader_options later
    // settles it to 0 or 1.
    EXPECT_EQ(o.warn_trigraph_use, 2);
  }
  // 598 bytes: a row is 23 single bytes without padding, and there are 26 rows.
  EXPECT_EQ(sizeof language_table, 26u * 23u);
}

// Needs no reader, as the function maps a string to a kind by itself. The rows mix final names,
// working names such as c1x and ISO numbers, which share a kind. The rejected ones show that the
// match is exact: case counts, a trailing blank spoils it, and a bare prefix such as "gnu++" is
// not enough.
TEST(LanguageForStdName, NamesOfEveryKindAndNoOthers) {
  const struct {
    const char* name;
    int32_t kind;
  } cases[] = {
      {"c89", c89_iso},
      {"c90", c89_iso},
      {"iso9899:1990", c89_iso},
      {"gnu89", c89_extended},
      {"iso9899:199409", c94_iso},
      {"c9x", c99_iso},
      {"gnu99", c99_extended},
      {"c1x", c11_iso},
      {"gnu11", c11_extended},
      {"iso9899:2018", c17_iso},
      {"gnu18", c17_extended},
      {"c2x", c23_iso},
      {"gnu23", c23_extended},
      {"c++03", cxx98_iso},
      {"gnu++98", cxx98_extended},
      {"c++0x", cxx11_iso},
      {"gnu++11", cxx11_extended},
      {"c++1y", cxx14_iso},
      {"gnu++14", cxx14_extended},
      {"c++17", cxx17_iso},
      {"gnu++1z", cxx17_extended},
      {"c++2a", cxx20_iso},
      {"gnu++20", cxx20_extended},
      {"c++2b", cxx23_iso},
      {"gnu++23", cxx23_extended},
      {"c++26", cxx26_iso},
      {"gnu++2c", cxx26_extended},
      {"assembler-with-cpp", assembler},
      // Not values of -std=.
      {"", -1},
      {"c", -1},
      {"C99", -1},
      {"c99 ", -1},
      {"gnu", -1},
      {"c++99", -1},
      {"gnu++", -1},
      {"iso9899:1994", -1},
      {"assembler", -1},
  };
  // Records which kinds some accepted name has led to, for the check after the loop.
  bool named[language_kind_count] = {};
  for (const auto& c : cases) {
    EXPECT_EQ(language_for_std_name(c.name), c.kind) << '"' << c.name << '"';
    // The rejected names carry -1, which must not be used as an index.
    if (c.kind >= 0) named[c.kind] = true;
  }
  // A kind that no row above names fails here, so adding a language also means adding a spelling
  // of it to the cases.
  for (int kind = 0; kind < language_kind_count; ++kind) EXPECT_TRUE(named[kind]) << kind;
}

// Checks how options that depend on each other are settled once the client has set its own.
// Trigraph warnings left at 2 become 1 where trigraphs are not replaced and 0 where they are.
// Traditional mode turns both replacement and warning off, even for c89_iso, whose row switches
// replacement on.
TEST_F(ReaderTest, FinishReaderOptions) {
  struct Case {
    const char* what;
    int32_t language;
    bool preprocessed, traditional, directives_only;
    bool trigraphs;
    int warn_trigraphs;
    bool traditional_after, expansion_prevented;
  } cases[] = {
      {"cxx17_iso", cxx17_iso, false, false, false, false, 1, false, false},
      {"c99_iso", c99_iso, false, false, false, true, 0, false, false},
      {"traditional", c89_extended, false, true, false, false, 0, true, false},
      {"traditional iso", c89_iso, false, true, false, false, 0, true, false},
      {"preprocessed", c11_iso, true, true, false, true, 0, false, true},
      {"preprocessed directives only", c11_extended, true, false, true, false, 1, false, false},
  };
  // In the "preprocessed" case both input_preprocessed and traditional_mode are set: the text has
  // been expanded already, so traditional mode is dropped and expansion is prevented. With
  // directives_only the macros are still to be expanded, and so expansion_prevented stays false.
  for (const Case& c : cases) {
    make(c.language);
    reader_options& o = *get_reader_options(r);
    o.input_preprocessed = c.preprocessed;
    o.traditional_mode = c.traditional;
    o.directives_only = c.directives_only;
    // Switched on in every case so that the last check of the loop can see it cleared for C++ and
    // kept for C.
    o.warn_traditional_c = true;
    finish_reader_options(r);
    EXPECT_EQ(o.trigraph_replacement, c.trigraphs) << c.what;
    EXPECT_EQ(o.warn_trigraph_use, c.warn_trigraphs) << c.what;
    EXPECT_EQ(o.traditional_mode, c.traditional_after) << c.what;
    EXPECT_EQ(r->expansion_prevented, c.expansion_prevented) << c.what;
    EXPECT_EQ(o.warn_traditional_c, !o.cxx_mode) << c.what;
  }
  // A trigraph warning the client set stays.
  make(cxx17_iso);
  // The first case above shows that cxx17_iso turns an untouched 2 into 1. An explicit 0 must
  // survive, which is why the default is a third value and not simply false.
  get_reader_options(r)->warn_trigraph_use = 0;
  finish_reader_options(r);
  EXPECT_EQ(get_reader_options(r)->warn_trigraph_use, 0);
}

// The whole flags word is compared, so a stray bit fails too. Bit 0x001 appears when the language
// is C++ and the names are enabled; 0x084 appears when the warning is asked for, in C as well.
// With both, 0x001 | 0x084 gives 0x085.
TEST_F(ReaderTest, NamedOperatorFlags) {
  struct Case {
    int32_t language;
    bool names, warn;
    uint32_t flags;
  } cases[] = {
      {cxx11_iso, true, false, 0x001},  {cxx11_iso, true, true, 0x085},
      {cxx11_iso, false, false, 0x000}, {cxx11_iso, false, true, 0x084},
      {c99_iso, true, false, 0x000},    {c99_iso, true, true, 0x084},
  };
  for (const Case& c : cases) {
    make(c.language);
    get_reader_options(r)->cxx_operator_names = c.names;
    get_reader_options(r)->warn_cxx_operator_names = c.warn;
    // This call marks the operator nodes, so the two options have to be set before it.
    finish_reader_options(r);
    for (const named_operator& row : named_operator_table) {
      const symtab::ident_node* n = node(r, row.spelling);
      EXPECT_EQ(n->flags, c.flags) << row.spelling;
      // A marked node carries its operator's token kind in directive_index, also when only the
      // warning bits are set. On an unmarked node the field has no such meaning and is not looked
      // at.
      if (c.flags != 0) {
        EXPECT_EQ(n->directive_index, row.token_kind) << row.spelling;
      }
    }
  }
  // The way back from a token kind to its spelling. Kinds that have no named operator give null,
  // so a caller must be ready for that.
  EXPECT_STREQ(named_operator_spelling(15), "and");
  EXPECT_STREQ(named_operator_spelling(35), "xor_eq");
  EXPECT_STREQ(named_operator_spelling(1), "not");
  EXPECT_EQ(named_operator_spelling(0), nullptr);
  EXPECT_EQ(named_operator_spelling(54), nullptr);
}

// Module keywords are registered only when module_directives is on, and it is off by default, so
// it has to be set before the options are finished.
TEST_F(ReaderTest, ModuleKeywords) {
  make(cxx20_iso);
  get_reader_options(r)->module_directives = true;
  finish_reader_options(r);
  const char* const plain[] = {"export", "module", "import", "__import"};
  // The fourth entry has no blank: "__import" serves as both members of its pair, so keyword and
  // with_blank are the same node there. For the other three the blank makes a different spelling
  // and thus a different node.
  const char* const blank[] = {"export ", "module ", "import ", "__import"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r->module_keyword_nodes[i].keyword, node(r, plain[i]));
    EXPECT_EQ(r->module_keyword_nodes[i].with_blank, node(r, blank[i]));
    EXPECT_EQ(node(r, plain[i])->flags & symtab::NODE_MODULE, symtab::NODE_MODULE);
  }
  // The flag belongs to the plain spelling; the one with the blank is reached through the pair and
  // stays unmarked.
  EXPECT_EQ(node(r, "export ")->flags & symtab::NODE_MODULE, 0u);
}

// Its presence is what counts: the tests need a non-null query_attribute and do not look at the
// value returned.
int some_attribute(preproc_reader*, int) { return 0; }

// Each digit of a case string answers for the row of special_builtin_table at the same index.
// Indexes 9 to 12 depend on the attribute callback and are left out for assembler. Index 18 is
// __STDC__, built in only when stdc_is_builtin is set and the mode is neither strict nor
// traditional. Index 17 drops out in traditional mode as well.
TEST_F(ReaderTest, SpecialBuiltins) {
  struct Case {
    const char* what;
    int32_t language;
    bool traditional, stdc_builtin, attributes;
    const char* builtins;  // which of the 19 rows are built-ins
  } cases[] = {
      {"plain", c11_extended, false, false, true, "1111111111111111110"},
      {"stdc built in", c11_extended, false, true, true, "1111111111111111111"},
      {"stdc built in but strict", c11_iso, false, true, true, "1111111111111111110"},
      {"traditional", c89_extended, true, true, true, "1111111111111111100"},
      {"no attribute callback", cxx17_iso, false, false, false, "1111111110000111110"},
      {"assembler", assembler, false, false, true, "1111111110000111110"},
  };
  for (const Case& c : cases) {
    make(c.language);
    get_reader_options(r)->traditional_mode = c.traditional;
    get_reader_options(r)->stdc_is_builtin = c.stdc_builtin;
    // Not reset for the other cases: the "no attribute callback" case relies on the new reader
    // starting with null callbacks.
    if (c.attributes) get_reader_callbacks(r)->query_attribute = some_attribute;
    install_special_builtins(r);
    for (int i = 0; i < special_builtin_count; ++i) {
      const special_builtin& row = special_builtin_table[i];
      const symtab::ident_node* n = node(r, row.name);
      // The length is stored in the table beside the name, so it has to be kept in step with the
      // text by hand.
      EXPECT_EQ(row.length, std::strlen(row.name));
      const bool installed = c.builtins[i] == '1';
      EXPECT_EQ(n->kind == symtab::NODE_BUILTIN_MACRO, installed) << c.what << " " << row.name;
      // A row that was not installed has left its node plain, so there is no built-in value or
      // warning flag to compare.
      if (!installed) continue;
      EXPECT_EQ(n->value.builtin, row.kind) << row.name;
      EXPECT_EQ((n->flags & symtab::NODE_WARN) != 0, row.warn_if_redefined) << row.name;
    }
  }
  // Reinstalling looks at every row whatever the mode.
  make(c89_extended);
  // The "traditional" case above shows that installing leaves __STDC__ out in this mode.
  // Reinstalling one name does not ask about the mode and marks it all the same.
  get_reader_options(r)->traditional_mode = true;
  reinstall_special_builtin(r, "__STDC__");
  EXPECT_EQ(node(r, "__STDC__")->kind, symtab::NODE_BUILTIN_MACRO);
  EXPECT_EQ(node(r, "__STDC__")->value.builtin, 7u);
  // A proper prefix of "__STDC__", to show that the whole name must match and that other names are
  // left untouched.
  reinstall_special_builtin(r, "__STDC");
  EXPECT_EQ(node(r, "__STDC")->kind, symtab::NODE_PLAIN);
}

TEST_F(ReaderTest, TrigraphMapAndCallbacks) {
  make(c89_iso);
  const char* const from = "=(/)'<!>-";
  const char* const to = "#[\\]^{|}~";
  int mapped = 0;
  // Counts the entries in use over the whole table, because the loop below looks only at the nine
  // expected characters and would miss an extra one.
  for (int c = 0; c < 256; ++c) mapped += trigraph_map[c] != 0;
  EXPECT_EQ(mapped, 9);
  for (int i = 0; from[i] != 0; ++i)
    EXPECT_EQ(trigraph_map[static_cast<unsigned char>(from[i])], static_cast<unsigned char>(to[i]));

  reader_callbacks callbacks{};
  callbacks.query_attribute = some_attribute;
  set_reader_callbacks(r, &callbacks);
  EXPECT_EQ(get_reader_callbacks(r)->query_attribute, some_attribute);
  EXPECT_EQ(get_reader_callbacks(r)->on_diagnostic, nullptr);
  // Every member is a function pointer, so the size counts the callbacks. Adding one fails here
  // until the number is raised.
  EXPECT_EQ(sizeof(reader_callbacks), 28 * sizeof(void*));

  line_map::location_maps other{};
  set_reader_line_maps(r, &other);
  EXPECT_EQ(r->line_maps, &other);
}

// Converters are opened by a call of their own, after the options, so that the charset names a
// client has chosen can still take effect.
TEST_F(ReaderTest, LifeCycleWithConverters) {
  make(c17_iso);
  finish_reader_options(r);
  // Must come before open_reader_converters, which reads the name. ISO-8859-1 differs from the
  // UTF-8 the reader works in and so needs iconv, while UTF-16 is served by the library's own
  // routine.
  get_reader_options(r)->narrow_charset_name = "ISO-8859-1";
  charset::open_reader_converters(r);
  EXPECT_TRUE(charset::converter_uses_iconv(r->converters[execution_converter]));
  EXPECT_EQ(r->converters[utf16_converter].routine, charset::convert_utf8_to_utf16);
  // Follows target_wchar_bits, which is 32 by default, as no wide charset was named.
  EXPECT_EQ(r->converters[wide_converter].width, 32);
  // TearDown destroys the reader, closing the iconv descriptor.
}

// What the library reported: "LEVEL:REASON:LINE: text" a message.
std::vector<std::string> reported;

bool record_diagnostic(preproc_reader*, int level, int reason,
                       line_map::multi_range_location* where, const char* message,
                       va_list* arguments) {
  // The argument list is valid only during the call, so the message is formatted here and kept as
  // text.
  const std::string text = reader_test::formatted_message(message, arguments);
  reported.push_back(std::to_string(level) + ":" + std::to_string(reason) + ":" +
                     std::to_string(where->expanded_range_location(0).line) + ": " + text);
  return true;
}

// The user macros as -dM would print them, in name order.
std::string macro_texts(preproc_reader* r) {
  // The texts are gathered before they are joined because the identifier table is not walked in
  // name order.
  std::vector<std::string> texts;
  identifiers::for_each_identifier(
      r->tables,
      [](preproc_reader* reader, symtab::ident_header* entry, void* data) {
        // The visitor is passed as a plain function pointer and cannot capture, so the vector
        // comes in through data. Built-in macros are skipped, as they have no definition text.
        // Each text is copied into a string at once, since the reader builds them all in its one
        // macro_buffer. Returning 1 keeps the walk going.
        auto* n = static_cast<symtab::ident_node*>(entry);
        if (n->kind == symtab::NODE_USER_MACRO)
          static_cast<std::vector<std::string>*>(data)->push_back(
              reinterpret_cast<const char*>(macro::macro_definition_text(reader, n)));
        return 1;
      },
      &texts);
  // The order is by character code, where capitals come before the underscore and small letters
  // after it. So __STDC_HOSTED__ precedes __STDC__, and __cplusplus comes last. Expected strings
  // must be written in that order.
  std::sort(texts.begin(), texts.end());
  std::string all;
  for (const std::string& t : texts) all += t + "\n";
  return all;
}

TEST_F(ReaderTest, StandardMacrosOfEveryKind) {
  // These two macros go with the kinds that have Unicode string prefixes: c99_extended has them,
  // c99_iso does not, and in C++ they start with C++11.
  const std::string c_utf = "__STDC_UTF_16__ 1\n__STDC_UTF_32__ 1\n";
  const struct {
    int32_t kind;
    std::string macros;
  } cases[] = {
      {c89_extended, "__STDC_HOSTED__ 1\n__STDC__ 1\n"},
      {c89_iso, "__STDC_HOSTED__ 1\n__STDC__ 1\n"},
      {c94_iso, "__STDC_HOSTED__ 1\n__STDC_VERSION__ 199409L\n__STDC__ 1\n"},
      {c99_extended, "__STDC_HOSTED__ 1\n" + c_utf + "__STDC_VERSION__ 199901L\n__STDC__ 1\n"},
      {c99_iso, "__STDC_HOSTED__ 1\n__STDC_VERSION__ 199901L\n__STDC__ 1\n"},
      {c11_iso, "__STDC_HOSTED__ 1\n" + c_utf + "__STDC_VERSION__ 201112L\n__STDC__ 1\n"},
      {c17_extended, "__STDC_HOSTED__ 1\n" + c_utf + "__STDC_VERSION__ 201710L\n__STDC__ 1\n"},
      {c23_iso, "__STDC_HOSTED__ 1\n" + c_utf + "__STDC_VERSION__ 202000L\n__STDC__ 1\n"},
      {cxx98_extended, "__STDC_HOSTED__ 1\n__STDC__ 1\n__cplusplus 199711L\n"},
      {cxx98_iso, "__STDC_HOSTED__ 1\n__STDC__ 1\n__cplusplus 199711L\n"},
      {cxx11_iso, "__STDC_HOSTED__ 1\n" + c_utf + "__STDC__ 1\n__cplusplus 201103L\n"},
      {cxx14_extended, "__STDC_HOSTED__ 1\n" + c_utf + "__STDC__ 1\n__cplusplus 201402L\n"},
      {cxx17_iso, "__STDC_HOSTED__ 1\n" + c_utf + "__STDC__ 1\n__cplusplus 201703L\n"},
      {cxx20_extended, "__STDC_HOSTED__ 1\n" + c_utf + "__STDC__ 1\n__cplusplus 202002L\n"},
      {cxx23_iso, "__STDC_HOSTED__ 1\n" + c_utf + "__STDC__ 1\n__cplusplus 202302L\n"},
      {cxx26_extended, "__STDC_HOSTED__ 1\n" + c_utf + "__STDC__ 1\n__cplusplus 202400L\n"},
      {assembler, "__ASSEMBLER__ 1\n__STDC_HOSTED__ 1\n__STDC__ 1\n"},
  };
  // C kinds from C94 on give __STDC_VERSION__, C++ kinds give __cplusplus instead, and C89 and
  // assembler give neither.
  for (const auto& c : cases) {
    make(c.kind);
    get_reader_callbacks(r)->on_diagnostic = record_diagnostic;
    finish_reader_options(r);
    define_standard_macros(r, true);
    EXPECT_EQ(macro_texts(r), c.macros) << c.kind;
  }
  // Checked once after the loop: none of the definitions may draw a message, in any of the kinds.
  EXPECT_EQ(reported, std::vector<std::string>{});
}

TEST_F(ReaderTest, StandardMacrosFollowTheOptions) {
  // A built-in __STDC__ is no macro of text, unless the mode is strict.
  make(c17_extended);
  // The macro is then missing from the texts expected below, though its node is a built-in one.
  // The false passed for HOSTED shows up there as __STDC_HOSTED__ 0.
  get_reader_options(r)->stdc_is_builtin = true;
  get_reader_options(r)->objc_mode = true;
  define_standard_macros(r, false);
  EXPECT_EQ(macro_texts(r),
            "__OBJC__ 1\n__STDC_HOSTED__ 0\n__STDC_UTF_16__ 1\n__STDC_UTF_32__ 1\n"
            "__STDC_VERSION__ 201710L\n");
  EXPECT_EQ(node(r, "__STDC__")->kind, symtab::NODE_BUILTIN_MACRO);
  make(c17_iso);
  // Strict mode overrides the request, so __STDC__ becomes an ordinary macro with a definition.
  get_reader_options(r)->stdc_is_builtin = true;
  define_standard_macros(r, true);
  EXPECT_EQ(node(r, "__STDC__")->kind, symtab::NODE_USER_MACRO);
  // The standard's names warn when they are changed.
  EXPECT_TRUE(node(r, "__STDC_VERSION__")->flags & symtab::NODE_WARN);
  make(c17_extended);
  // Traditional mode has __STDC__ neither as a built-in nor as a defined macro, and _Pragma is not
  // installed either.
  get_reader_options(r)->traditional_mode = true;
  define_standard_macros(r, true);
  EXPECT_EQ(node(r, "__STDC__")->kind, symtab::NODE_PLAIN);
  EXPECT_EQ(node(r, "_Pragma")->kind, symtab::NODE_PLAIN);
}

// Reads a main file in three ways, as plain source, as preprocessed text and as a missing file,
// and checks the line maps, the input buffer and the messages after each.
TEST_F(ReaderTest, ReadMainFile) {
  Test_Support::Temp_Dir dir;
  const std::string path = Test_Support::Write_File(dir / "main.c", "int x;\n");
  reported.clear();
  make(c17_extended);
  get_reader_callbacks(r)->on_diagnostic = record_diagnostic;
  const char* name = read_main_file(r, path.c_str(), false);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name), path);
  // The maps object is the one the reader was made with, so what read_main_file entered can be
  // read from it directly.
  const line_map::ordinary_map* map = line_map::last_ordinary_map(&maps);
  EXPECT_EQ(main_file_location(r), map->first_location);
  EXPECT_EQ(map->reason, line_map::LC_ENTER);
  EXPECT_EQ(map->first_line, 1u);
  const buffers::input_buffer* input = r->lexer.buffers.top;
  ASSERT_NE(input, nullptr);
  // The file has 7 bytes and the buffer 8: a newline is added after the text. The explicit length
  // is needed because nothing here promises a terminating null.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(input->text_start), 8), "int x;\n\n");
  EXPECT_FALSE(input->already_preprocessed);
  // Messages point at the token lexed last, none before the first.
  errors::preproc_warning(r, 0, "nowhere");
  line_map::start_line(&maps, 3, 80);
  r->lexer.current_token++->location = line_map::location_for_column(&maps, 5);
  errors::preproc_warning(r, 0, "here");
  EXPECT_EQ(reported, (std::vector<std::string>{"0:0:0: nowhere", "0:0:3: here"}));
  reported.clear();

  // Preprocessed input without a line marker at its head is renamed to its
  // own line 1.
  make(c17_extended);
  get_reader_options(r)->input_preprocessed = true;
  ASSERT_NE(read_main_file(r, path.c_str(), false), nullptr);
  EXPECT_EQ(maps.ordinary.used, 2u);
  EXPECT_EQ(maps.ordinary.maps[0].first_line, 0u);
  EXPECT_EQ(line_map::last_ordinary_map(&maps)->reason, line_map::LC_RENAME_VERBATIM);
  EXPECT_EQ(line_map::last_ordinary_map(&maps)->first_line, 1u);
  EXPECT_EQ(main_file_location(r), line_map::last_ordinary_map(&maps)->first_location);
  EXPECT_TRUE(r->lexer.buffers.top->already_preprocessed);

  make(c17_extended);
  get_reader_callbacks(r)->on_diagnostic = record_diagnostic;
  EXPECT_EQ(read_main_file(r, (dir / "absent.c").c_str(), false), nullptr);
  EXPECT_EQ(reported, std::vector<std::string>{"6:0:0: " + (dir / "absent.c") +
                                               ": No such file or directory"});
  // The failed read has entered nothing into the line maps, which make had left empty.
  EXPECT_EQ(maps.ordinary.used, 0u);
}

// What a definition from text tells the client, in order.
std::vector<std::string> changes;

// Pins the order of the callbacks: before_definition_change comes ahead of each attempt, and
// on_define or on_undef follows once it is done.
TEST_F(ReaderTest, DefinitionsFromTextTellTheClient) {
  make(c17_extended);
  reported.clear();
  changes.clear();
  reader_callbacks& c = *get_reader_callbacks(r);
  c.on_diagnostic = record_diagnostic;
  // The lambdas capture nothing, so that they convert to the callback pointers; this is why
  // changes lives outside the test.
  c.before_definition_change = [](preproc_reader*) { changes.push_back("change"); };
  c.on_define = [](preproc_reader*, line_map::location_t, symtab::ident_node* n) {
    changes.push_back(std::string("define ") + reinterpret_cast<const char*>(n->spelling));
  };
  c.on_undef = [](preproc_reader*, line_map::location_t, symtab::ident_node* n) {
    changes.push_back(std::string("undef ") + reinterpret_cast<const char*>(n->spelling));
  };
  directives::define_macro_from_text(r, "A=1");
  directives::undefine_macro_by_name(r, "A");
  directives::undefine_macro_by_name(r, "NEVER");
  // A failed definition changes nothing.
  directives::define_macro_from_text(r, "F(x,x)");
  // Undefining NEVER is reported although it was no macro. The refused F(x,x) leaves a lone
  // "change" at the end, so a client must not take that callback as proof that a definition
  // follows.
  EXPECT_EQ(changes, (std::vector<std::string>{"change", "define A", "change", "undef A", "change",
                                               "undef NEVER", "change"}));
  EXPECT_EQ(node(r, "A")->kind, symtab::NODE_PLAIN);
  EXPECT_EQ(node(r, "F")->kind, symtab::NODE_PLAIN);
  EXPECT_EQ(reported, std::vector<std::string>{"3:0:0: duplicate macro parameter \"x\""});
}

// Only macros defined once the main file has been entered count, so the order of the calls below
// is what the test is about.
TEST_F(ReaderTest, FinishReaderReportsUnusedMacrosOfTheMainFile) {
  Test_Support::Temp_Dir dir;
  const std::string path = Test_Support::Write_File(dir / "main.c", "\n");
  reported.clear();
  make(c17_extended);
  get_reader_callbacks(r)->on_diagnostic = record_diagnostic;
  get_reader_options(r)->warn_unused_macros = true;
  // The built-in ones are defined before the main file: never reported.
  define_standard_macros(r, true);
  ASSERT_NE(read_main_file(r, path.c_str(), false), nullptr);
  directives::define_builtin_text(r, "UNUSED 1");
  directives::define_builtin_text(r, "USED 2");
  // Nothing in the file expands USED, so the mark that a use would leave is set by hand.
  node(r, "USED")->value.macro->flags |= symtab::MACRO_USED;
  // The check for unused macros runs here, so the message appears only after this call. Null
  // streams mean that no dependency output is written.
  finish_reader(r, nullptr, nullptr);
  EXPECT_EQ(reported, std::vector<std::string>{"0:14:1: macro \"UNUSED\" is not used"});
}

}  // namespace
}  // namespace reader
