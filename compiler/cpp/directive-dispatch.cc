/*
 * Recognises the directive after a line's '#', runs its handler and keeps the stack of open
 * conditionals that decides which text is skipped. process_directive_line prepares the lexer
 * state, finds the table row through the index stored in the name's identifier node, gives the
 * dialect diagnostics, calls the handler and restores the state. The conditional handlers share
 * the frames linked from the current buffer, the lexer's skipping flag and the guard fields of the
 * directive state. Names are recognised only through the marks that mark_directive_names puts on
 * the identifier tables, so it has to run before the first directive.
 */
#include "compiler/cpp/directive-dispatch.h"

#include <string>

#include "compiler/cpp/assertions.h"
#include "compiler/cpp/buffers-state.h"
#include "compiler/cpp/directives-include.h"
#include "compiler/cpp/directives-line.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/expr.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/cpp/pragmas.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token-stream.h"
#include "compiler/cpp/traditional.h"
#include "core/util_obstack.h"

namespace directives {

void mark_directive_names(identifiers::identifier_tables& tables);

namespace {

void do_endif(preproc_reader* reader);
void do_ifdef(preproc_reader* reader);
void do_if(preproc_reader* reader);
void do_else(preproc_reader* reader);
void do_ifndef(preproc_reader* reader);
void do_elif(preproc_reader* reader);
void do_define(preproc_reader* reader);
void do_undef(preproc_reader* reader);

// Rows must stay in directive_kind order, because the kinds index this table directly and
// directive_names repeats the same order. Each length is the byte count of the name, which
// mark_directive_names passes to the identifier lookup.
const directive_entry table[directive_count] = {
    {do_define, "define", 6, origin_traditional, kept_when_preprocessed},
    {do_include, "include", 7, origin_traditional, header_operand | expands_operands},
    {do_endif, "endif", 5, origin_traditional, conditional},
    {do_ifdef, "ifdef", 5, origin_traditional, conditional | opens_conditional},
    {do_if, "if", 2, origin_traditional, conditional | opens_conditional | expands_operands},
    {do_else, "else", 4, origin_traditional, conditional},
    {do_ifndef, "ifndef", 6, origin_traditional, conditional | opens_conditional},
    {do_undef, "undef", 5, origin_traditional, kept_when_preprocessed},
    {do_line, "line", 4, origin_traditional, expands_operands},
    {do_elif, "elif", 4, origin_c89, conditional | expands_operands},
    {do_elif, "elifdef", 7, origin_c23, conditional | elifdef_family},
    {do_elif, "elifndef", 8, origin_c23, conditional | elifdef_family},
    {do_error, "error", 5, origin_c89, 0},
    {pragmas::process_pragma_directive, "pragma", 6, origin_c89, kept_when_preprocessed},
    {do_warning, "warning", 7, origin_c23, 0},
    {do_include_next, "include_next", 12, origin_extension, header_operand | expands_operands},
    {do_ident, "ident", 5, origin_extension, kept_when_preprocessed},
    {do_import, "import", 6, origin_extension, header_operand | expands_operands},
    {do_assert, "assert", 6, origin_extension, deprecated_directive},
    {do_unassert, "unassert", 8, origin_extension, deprecated_directive},
    {do_ident, "sccs", 4, origin_extension, kept_when_preprocessed},
};

// Kept apart from the table because a number token selects it, not a name, and it has no
// directive_kind.
const directive_entry linemarker_entry = {do_linemarker, "#", 1, origin_traditional,
                                          kept_when_preprocessed};

lex::lexer_state& lexer(preproc_reader* reader) { return reader->lexer; }
directive_state& state(preproc_reader* reader) { return reader->directive; }

const preproc_token* lex_token(preproc_reader* reader) {
  return token_stream::_cpp_lex_token(reader);
}

const preproc_token* lex_expanded_token(preproc_reader* reader) {
  return macro_expand::expanded_token(reader);
}

// Falls back to an empty name when no directive is running, so that a message can still be
// formatted.
const char* current_name(preproc_reader* reader) {
  const directive_entry* d = state(reader).current;
  return d != nullptr ? d->name : "";
}

// Returns a reference to the buffer's own head pointer, so that assigning to the call pushes or
// pops a frame. There must be a current buffer.
conditional_frame*& top_frame(preproc_reader* reader) {
  return reinterpret_cast<conditional_frame*&>(lexer(reader).buffers.top->open_conditionals);
}

bool elifdef_row(const directive_entry* row) { return (row->flags & elifdef_family) != 0; }

void run_traditional_scan(preproc_reader* reader) {
  if (reader->options.traditional_mode) traditional::scan_traditional_directive(reader);
}

void warn_before_c23(preproc_reader* reader, const char* name) {
  errors::preproc_pedantic_warning(reader, errors::reason_pedantic,
                                   reader->options.cxx_mode ? "#%s before C++23 is a ZQL extension"
                                                            : "#%s before C23 is a ZQL extension",
                                   name);
}

void report_directive_extensions(preproc_reader* reader, const directive_entry* row,
                                 bool indented) {
  const reader::reader_options& o = reader->options;
  const bool skipping = lexer(reader).skipping;
  const uint32_t kind = static_cast<uint32_t>(row - table);
  // The extension reports are held back in skipped text; the traditional C hints further down are
  // not.
  if (!skipping) {
    if (row->origin == origin_extension) {
      // #import is an ordinary part of Objective-C, so that mode gets neither report for it.
      const bool is_import = kind == kind_import;
      if (!(is_import && o.objc_mode)) {
        // The pedantic report comes first, so a directive gets at most one of the two: with both
        // options on, #assert is called an extension and not a deprecated one.
        if (o.pedantic_warnings)
          errors::preproc_pedantic_warning(reader, errors::reason_pedantic,
                                           "#%s is a ZQL extension", row->name);
        else if (((row->flags & deprecated_directive) || is_import) && o.warn_deprecated_features)
          errors::preproc_warning(reader, errors::reason_deprecated,
                                  "#%s is a deprecated ZQL extension", row->name);
      }
    }
    if (kind == kind_warning) {
      // Where the pedantic report does not apply, because the dialect has #warning or pedantic
      // warnings are off, the compatibility warning can still be given.
      if (o.pedantic_warnings && !o.warning_directive)
        warn_before_c23(reader, "warning");
      else if (o.warn_c11_c23_compat > 0)
        errors::preproc_warning(reader, errors::reason_c11_c23_compat,
                                "#%s before C23 is a ZQL extension", "warning");
    }
  }
  if (o.warn_traditional_c) {
    // Tested first, because #elif is not origin_traditional and would otherwise get the advice to
    // indent its #.
    if (kind == kind_elif)
      errors::preproc_warning(reader, errors::reason_traditional,
                              "suggest not using #elif in traditional C");
    else if (indented && row->origin == origin_traditional)
      errors::preproc_warning(reader, errors::reason_traditional,
                              "traditional C ignores #%s with the # indented", row->name);
    else if (!indented && row->origin != origin_traditional)
      errors::preproc_warning(reader, errors::reason_traditional,
                              "suggest hiding #%s from traditional C with an indented #",
                              row->name);
  }
}

void report_unknown_directive(preproc_reader* reader, const preproc_token* name) {
  const std::string spelling =
      reinterpret_cast<const char*>(spelling::token_spelling_text(reader, name));
  const char* suggestion = nullptr;
  // The callback is optional and may find nothing; in both cases the plain message below is given.
  if (reader->callbacks.suggest_directive != nullptr)
    suggestion = reader->callbacks.suggest_directive(reader, spelling.c_str(),
                                                     const_cast<const char**>(directive_names));
  if (suggestion != nullptr) {
    line_map::multi_range_location where(reader->line_maps, name->location);
    // The name's location carries its range: the edit covers the whole name.
    where.fixit_replace_location(name->location, suggestion);
    errors::preproc_error_at_range(reader, errors::level_error, &where,
                                   "invalid preprocessing directive #%s; did you mean #%s?",
                                   spelling.c_str(), suggestion);
  } else {
    errors::preproc_error_at(reader, errors::level_error, name->location,
                             "invalid preprocessing directive #%s", spelling.c_str());
  }
}

// Whether NODE counts as defined for #ifdef and the #elifdef forms.
bool node_defined(preproc_reader* reader, symtab::ident_node* node) {
  bool defined = symtab::node_is_macro(node) && !(node->flags & symtab::NODE_CONDITIONAL);
  // A node not yet marked as used is announced first, and an answer of 0 overrides the flag test
  // above.
  if (!(node->flags & symtab::NODE_USED) &&
      macro::_cpp_notify_macro_use(reader, node, state(reader).location) == 0)
    defined = false;
  // Testing a macro counts as using it. The flag lives in the definition, so only a user macro
  // that has one can be marked.
  if (node->kind == symtab::NODE_USER_MACRO && node->value.macro != nullptr)
    node->value.macro->flags |= symtab::MACRO_USED;
  if (reader->callbacks.on_macro_reference != nullptr)
    reader->callbacks.on_macro_reference(reader, state(reader).location, node);
  return defined;
}

// #ifdef and #ifndef: whether the group is skipped, and the node read.
bool read_defined_test(preproc_reader* reader, bool negate, symtab::ident_node** read) {
  *read = nullptr;
  // In skipped text the name is not even read, so a malformed line there gives no message.
  if (lexer(reader).skipping) return true;
  symtab::ident_node* node = read_macro_name(reader, false);
  // Without a usable name the group is skipped, and READ stays null so that #ifndef proposes no
  // guard.
  if (node == nullptr) return true;
  *read = node;
  const bool defined = node_defined(reader, node);
  expect_end_of_directive(reader, false, errors::reason_none);
  return negate ? defined : !defined;
}

void do_ifdef(preproc_reader* reader) {
  symtab::ident_node* node = nullptr;
  const bool skip = read_defined_test(reader, false, &node);
  // The group is opened whatever the test gave, so that its #endif finds a frame. No guard
  // candidate is passed, since a guard has to make the text vanish when its macro is defined, and
  // #ifdef does the reverse.
  open_conditional_group(reader, skip, kind_ifdef, nullptr);
}

void do_ifndef(preproc_reader* reader) {
  symtab::ident_node* node = nullptr;
  const bool skip = read_defined_test(reader, true, &node);
  open_conditional_group(reader, skip, kind_ifndef, node);
}

void do_if(preproc_reader* reader) {
  bool skip = true;
  // Cleared first because the frame takes whatever is here. In skipped text nothing is evaluated,
  // and the macro of an earlier #if would otherwise become this one's candidate.
  reader->expression.negated_defined = nullptr;
  if (!lexer(reader).skipping) skip = !expr::evaluate_if_expression(reader, true);
  open_conditional_group(reader, skip, kind_if, reader->expression.negated_defined);
}

void report_after_else(preproc_reader* reader, const conditional_frame* frame) {
  errors::preproc_error(reader, errors::level_error, "#%s after #else", current_name(reader));
  errors::preproc_error_at(reader, errors::level_error, frame->line, "the conditional began here");
}

// Once a group has been taken, later_groups_skipped makes the following ones skip without their
// operands being evaluated. In #if 0, #elif 1, #elif 1, the #if leaves skipping on and
// later_groups_skipped off, the first #elif reverses both, and the second only turns skipping on
// again.
void do_elif(preproc_reader* reader) {
  conditional_frame* frame = top_frame(reader);
  const directive_entry* row = state(reader).current;
  const reader::reader_options& o = reader->options;
  lex::lexer_state& s = lexer(reader);
  if (frame == nullptr) {
    errors::preproc_error(reader, errors::level_error, "#%s without #if", row->name);
    return;
  }
  // The misplaced #elif is reported but still handled: do_else has set later_groups_skipped, so
  // its group is skipped.
  if (frame->kind == kind_else) report_after_else(reader, frame);
  frame->kind = kind_elif;
  if (frame->later_groups_skipped) {
    // The directive matters here only if it ends a group that was being kept; a compiler that
    // ignored it would have gone on reading. If text was already being skipped, nothing changes
    // and nothing is said.
    if (elifdef_row(row) && !o.elifdef_directives && o.pedantic_warnings && !s.skipping)
      warn_before_c23(reader, row->name);
    s.skipping = true;
  } else if (!elifdef_row(row)) {
    const bool value = expr::evaluate_if_expression(reader, false);
    s.skipping = !value;
    frame->later_groups_skipped = value;
  } else {
    symtab::ident_node* node = read_macro_name(reader, false);
    if (node == nullptr) {
      // The skipping state stays as it is. If text was being skipped, no group has been taken yet,
      // and a later #elif or #else still can be.
      frame->later_groups_skipped = !s.skipping;
    } else {
      const bool defined = node_defined(reader, node);
      const bool skip = row == &table[kind_elifdef] ? !defined : defined;
      expect_end_of_directive(reader, false, errors::reason_none);
      // Compared before skipping is overwritten, so the warning comes only when the directive
      // changes the outcome. If text was being skipped and this test fails as well, ignoring the
      // line would give the same result.
      if (!o.elifdef_directives && o.pedantic_warnings && skip != s.skipping)
        warn_before_c23(reader, row->name);
      s.skipping = skip;
      frame->later_groups_skipped = !skip;
    }
  }
  // With a second group, text can remain when the macro is defined, so the conditional cannot
  // guard the file.
  frame->guard_candidate = nullptr;
}

void do_else(preproc_reader* reader) {
  conditional_frame* frame = top_frame(reader);
  lex::lexer_state& s = lexer(reader);
  if (frame == nullptr) {
    errors::preproc_error(reader, errors::level_error, "#else without #if");
    return;
  }
  if (frame->kind == kind_else) report_after_else(reader, frame);
  frame->kind = kind_else;
  // later_groups_skipped covers both reasons to skip the #else group: an earlier group was taken,
  // or the whole conditional lies in skipped text. Setting it afterwards makes any stray #elif or
  // #else that follows skip too.
  s.skipping = frame->later_groups_skipped;
  frame->later_groups_skipped = true;
  frame->guard_candidate = nullptr;
  if (!frame->outer_skipping && reader->options.warn_endif_label_tokens)
    expect_end_of_directive(reader, false, errors::reason_endif_labels);
}

void do_endif(preproc_reader* reader) {
  conditional_frame* frame = top_frame(reader);
  if (frame == nullptr) {
    errors::preproc_error(reader, errors::level_error, "#endif without #if");
    return;
  }
  if (!frame->outer_skipping && reader->options.warn_endif_label_tokens)
    expect_end_of_directive(reader, false, errors::reason_endif_labels);
  directive_state& d = state(reader);
  // Only an outermost conditional can guard the file. For #ifndef H, #define H, #endif, the
  // #define and then the #endif itself clear guard_state_valid in process_directive_line; it is
  // set again here, and a later #define, say, clears it once more.
  if (frame->next == nullptr && frame->guard_candidate != nullptr) {
    d.guard_state_valid = true;
    d.guard_macro = frame->guard_candidate;
  }
  // The frame's next link has to be read for this pop before it is reused to chain the frame into
  // the spare list.
  top_frame(reader) = frame->next;
  lexer(reader).skipping = frame->outer_skipping;
  frame->next = d.spare_frames;
  d.spare_frames = frame;
}

// Tables made outside a reader carry no directive names.
// The definition itself is read by the macro unit, which consumes the line.
void do_define(preproc_reader* reader) {
  symtab::ident_node* node = read_macro_name(reader, true);
  if (node == nullptr) return;
  const line_map::location_t name_location = errors::current_diagnostic_location(reader);
  if (reader->callbacks.before_definition_change != nullptr)
    reader->callbacks.before_definition_change(reader);
  // begin_directive_state turned comment saving off. This applies the option for macro bodies, and
  // finish_directive_state goes back to the general one.
  lexer(reader).save_comments = !reader->options.drop_comments_in_macros;
  if (macro::create_macro_definition(reader, node, name_location) &&
      reader->callbacks.on_define != nullptr)
    reader->callbacks.on_define(reader, state(reader).location, node);
  // Clearing the flag makes node_defined announce the next test of this name again.
  node->flags &= ~symtab::NODE_USED;
}

void do_undef(preproc_reader* reader) {
  symtab::ident_node* node = read_macro_name(reader, true);
  if (node != nullptr) {
    if (reader->callbacks.before_definition_change != nullptr)
      reader->callbacks.before_definition_change(reader);
    // Called before undefine_macro, while the node still has its definition.
    if (reader->callbacks.on_undef != nullptr)
      reader->callbacks.on_undef(reader, state(reader).location, node);
    macro::undefine_macro(reader, node);
    expect_end_of_directive(reader, false, errors::reason_none);
  }
}

}  // namespace

// The null entry ends the list for the suggest_directive callback, which gets no count.
const char* const directive_names[directive_count + 1] = {
    "define", "include", "endif",   "ifdef",    "if",    "else",   "ifndef",  "undef",
    "line",   "elif",    "elifdef", "elifndef", "error", "pragma", "warning", "include_next",
    "ident",  "import",  "assert",  "unassert", "sccs",  nullptr};

void discard_directive_rest(preproc_reader* reader) {
  // What is left of macro expansions belongs to the line given up.
  macro_expand::pop_all_contexts(reader);
  // CPP_EOF stands for the end of the directive line here, as it does in expect_end_of_directive,
  // not for the end of the file.
  for (;;) {
    const preproc_token* t = lex_token(reader);
    if (t->kind == lex::CPP_EOF) break;
  }
}

const directive_entry& directive_row(uint32_t kind) { return table[kind]; }
const directive_entry& linemarker_row() { return linemarker_entry; }

void register_directive_names(preproc_reader* reader) { mark_directive_names(reader->tables); }

void mark_directive_names(identifiers::identifier_tables& tables) {
  for (uint32_t i = 0; i < directive_count; ++i) {
    symtab::ident_node* node = identifiers::lookup_identifier(
        tables, reinterpret_cast<const unsigned char*>(table[i].name), table[i].length);
    // Mark and index belong together: process_directive_line indexes the table with
    // directive_index, without a range check, as soon as it sees the mark. The 21 rows fit the
    // 8-bit index.
    node->is_directive = 1;
    node->directive_index = static_cast<uint8_t>(i);
  }
}

void begin_directive_state(preproc_reader* reader) {
  lex::lexer_state& s = lexer(reader);
  s.in_directive = 1;
  s.save_comments = false;
  // Reset to padding without a source, so that nothing from an earlier directive remains in it.
  s.directive_result.kind = lex::CPP_PADDING;
  s.directive_result.flags = 0;
  s.directive_result.val.source = nullptr;
  state(reader).location = reader->line_maps->top_line_location;
  s.directive_line = state(reader).location;
}

void finish_directive_state(preproc_reader* reader, bool discard_rest) {
  lex::lexer_state& s = lexer(reader);
  directive_state& d = state(reader);
  if (reader->options.traditional_mode) {
    if (!s.in_deferred_pragma) {
      if (s.prevent_expansion > 0) s.prevent_expansion--;
    }
    traditional::finish_traditional_directive(reader);
  } else if (!s.in_deferred_pragma) {
    if (discard_rest) {
      discard_directive_rest(reader);
      // The token buffer may restart at its first run only when nobody has asked for earlier
      // tokens to be kept, since new tokens will overwrite them.
      if (s.keep_tokens == 0) {
        s.current_run = &s.base_run;
        s.current_token = s.base_run.first;
      }
    }
  }
  s.save_comments = !reader->options.drop_comments;
  s.in_directive = 0;
  s.angled_headers = false;
  d.current = nullptr;
}

int process_directive_line(preproc_reader* reader, bool indented) {
  lex::lexer_state& s = lexer(reader);
  directive_state& d = state(reader);
  const reader::reader_options& o = reader->options;
  const uint8_t was_collecting = s.collecting_args;
  if (was_collecting != lex::collecting_none) {
    if (o.pedantic_warnings)
      errors::preproc_pedantic_warning(reader, errors::reason_pedantic,
                                       "embedding a directive within macro arguments is not "
                                       "portable");
    s.collecting_args = lex::collecting_none;
    s.prevent_expansion = 0;
  }
  begin_directive_state(reader);
  const preproc_token* name = lex_token(reader);
  const directive_entry* row = nullptr;
  int result = 1;
  bool pushed_back = false;
  if (name->kind == lex::CPP_NAME && name->val.ident.node->is_directive) {
    row = &table[name->val.ident.node->directive_index];
    // In a strict dialect without them, #elifdef and #elifndef are treated as unknown names;
    // otherwise they are accepted and do_elif gives the warnings.
    if (elifdef_row(row) && !o.elifdef_directives && o.strict_iso) row = nullptr;
  } else if (name->kind == lex::CPP_NUMBER) {
    // In assembler source a # with a number need not be a line marker, so the number is put back
    // and the line passes as ordinary text.
    if (o.language == reader::assembler) {
      token_stream::_cpp_backup_tokens(reader, 1);
      pushed_back = true;
      result = 0;
    } else {
      if (o.pedantic_warnings && !o.input_preprocessed && !s.skipping)
        errors::preproc_pedantic_warning(reader, errors::reason_pedantic,
                                         "style of line directive is a ZQL extension");
      row = &linemarker_entry;
    }
  } else if (name->kind == lex::CPP_EOF) {
    // The null directive.
  }
  const bool unknown = row == nullptr && !pushed_back && name->kind != lex::CPP_EOF;
  if (unknown) {
    if (o.language == reader::assembler) {
      token_stream::_cpp_backup_tokens(reader, 1);
      pushed_back = true;
      result = 0;
    } else if (!s.skipping) {
      report_unknown_directive(reader, name);
    }
  }
  bool run = false;
  if (row != nullptr) {
    // Opening directives are exempt because open_conditional_group must see the flag as it was
    // before this line to accept a guard candidate. An #endif clears it here, and do_endif may set
    // it again.
    if (!(row->flags & opens_conditional)) d.guard_state_valid = false;
    if (o.input_preprocessed && !o.directives_only &&
        (indented || !(row->flags & kept_when_preprocessed))) {
      token_stream::_cpp_backup_tokens(reader, 1);
      pushed_back = true;
      result = 0;
    } else {
      // Has to be set before the handler reads its operand, so that a name in angle brackets can
      // be read as a header name.
      s.angled_headers = (row->flags & header_operand) != 0;
      if (!o.input_preprocessed) report_directive_extensions(reader, row, indented);
      // Conditionals run even in skipped text, because their frames must keep matching the #endif
      // lines there.
      run = !(s.skipping && !(row->flags & conditional));
    }
  }
  if (run) {
    // Set before the handler runs, since do_elif picks its form from it and the messages take
    // their name from it.
    d.current = row;
    run_traditional_scan(reader);
    row->handler(reader);
  } else {
    d.current = nullptr;
    run_traditional_scan(reader);
  }
  // A result of 0 means that a token was put back for the caller, so the rest of the line must not
  // be discarded.
  finish_directive_state(reader, result != 0);
  if (was_collecting != lex::collecting_none && !s.in_deferred_pragma) {
    s.collecting_args = lex::collecting_arguments;
    s.prevent_expansion = 1;
  }
  return result;
}

void open_conditional_group(preproc_reader* reader, bool skip, uint32_t kind,
                            symtab::ident_node* candidate) {
  directive_state& d = state(reader);
  lex::lexer_state& s = lexer(reader);
  // A reused frame still holds its old values, so each field has to be assigned below.
  conditional_frame* frame = d.spare_frames;
  if (frame != nullptr)
    d.spare_frames = frame->next;
  else
    frame = static_cast<conditional_frame*>(
        macro::definition_storage(reader, sizeof(conditional_frame)));
  frame->line = d.location;
  frame->next = top_frame(reader);
  frame->kind = kind;
  // Saved before skipping changes further down; do_endif restores it.
  frame->outer_skipping = s.skipping;
  // In skipped text this is true whatever SKIP says, so no #elif or #else inside can turn output
  // on. Elsewhere #if 1 gives true and #if 0 gives false.
  frame->later_groups_skipped = s.skipping || !skip;
  // A candidate is accepted only while nothing has ruled a guard out and none has been found. A
  // nested conditional may get one as well, but do_endif ignores it because that frame has an
  // outer one.
  frame->guard_candidate = d.guard_state_valid && d.guard_macro == nullptr ? candidate : nullptr;
  // A second conditional after the guarded one closed: the guard no longer
  // wraps the whole file.
  if (d.guard_macro != nullptr && frame->next == nullptr) d.guard_state_valid = false;
  s.skipping = skip;
  top_frame(reader) = frame;
}

void expect_end_of_directive(preproc_reader* reader, bool expand, int reason) {
  // Only the first extra token is looked at, which gives one warning a line;
  // finish_directive_state deals with the rest.
  const preproc_token* t = expand ? lex_expanded_token(reader) : lex_token(reader);
  if (t->kind != lex::CPP_EOF)
    errors::preproc_pedantic_warning(reader, reason, "extra tokens at end of #%s directive",
                                     current_name(reader));
}

// A null result tells the caller to give up. The reason has then been reported here, except for a
// poisoned name, which returns null without a message.
symtab::ident_node* read_macro_name(preproc_reader* reader, bool is_define_or_undef) {
  const preproc_token* t = lex_token(reader);
  if (t->kind == lex::CPP_NAME) {
    symtab::ident_node* node = t->val.ident.node;
    if (is_define_or_undef && node == reader->tables.n_defined) {
      errors::preproc_error(reader, errors::level_error, "\"%s\" cannot be used as a macro name",
                            node->spelling);
      return nullptr;
    }
    if (node->flags & symtab::NODE_POISONED) return nullptr;
    return node;
  }
  // In C++ a word such as "and" arrives as an operator token and not as CPP_NAME, but it keeps an
  // identifier node that supplies the spelling for the message.
  if (t->flags & lex::NAMED_OP) {
    errors::preproc_error(reader, errors::level_error,
                          "\"%s\" cannot be used as a macro name as it is an operator in C++",
                          t->val.ident.node->spelling);
    return nullptr;
  }
  if (t->kind == lex::CPP_EOF)
    errors::preproc_error(reader, errors::level_error, "no macro name given in #%s directive",
                          current_name(reader));
  else
    errors::preproc_error(reader, errors::level_error, "macro names must be identifiers");
  return nullptr;
}

void start_guard_detection(preproc_reader* reader) {
  state(reader).guard_state_valid = true;
  state(reader).guard_macro = nullptr;
}

void close_open_conditionals(preproc_reader* reader, buffers::input_buffer* buffer) {
  auto* frame = static_cast<conditional_frame*>(buffer->open_conditionals);
  directive_state& d = state(reader);
  while (frame != nullptr) {
    conditional_frame* next = frame->next;
    // do_elif and do_else overwrite the kind, so the message names the latest form, for example
    // #else, while the line is where the conditional began.
    errors::preproc_error_at(reader, errors::level_error, frame->line, "unterminated #%s",
                             table[frame->kind].name);
    frame->next = d.spare_frames;
    d.spare_frames = frame;
    frame = next;
  }
  buffer->open_conditionals = nullptr;
  // An unterminated group may have left skipping on, and the text that follows this buffer must
  // not be skipped because of it.
  lexer(reader).skipping = false;
}

}  // namespace directives
