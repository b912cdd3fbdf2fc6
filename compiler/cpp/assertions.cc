/*
 * Parses a predicate with an optional answer and keeps answers in a list on an identifier node,
 * for the directives that add and remove them and for the test in #if. All three go through
 * read_assertion, which fills a parsed_assertion, and then search the node's list with
 * locate_answer. A new answer is copied from the parsed vector into reader storage before it is
 * linked. Client text is first put into the parenthesised form, then run as a directive line from
 * a temporary input buffer.
 */
#include "compiler/cpp/assertions.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/lex.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/traditional.h"
#include "core/util.h"

namespace directives {
namespace {

using symtab::assert_answer;

// A predicate and answer as read from a directive line.
struct parsed_assertion {
  symtab::ident_node* node = nullptr;
  // False after a successful read means a bare predicate: every answer for #unassert, any answer
  // for the test in #if.
  bool has_answer = false;
  std::vector<preproc_token> answer;
  // The last token read, and whether reading failed.
  const preproc_token* last = nullptr;
};

// Each read is recorded in last, so that after a failure the caller can tell whether the end of
// the line was consumed.
const preproc_token* next_token(preproc_reader* reader, parsed_assertion& into) {
  into.last = next_directive_token(reader);
  return into.last;
}

// Reads the predicate and its answer with expansion held back: false after
// the error.
bool parse_assertion(preproc_reader* reader, uint32_t kind, parsed_assertion& into) {
  const preproc_token* predicate = next_token(reader, into);
  if (predicate->kind == lex::CPP_EOF) {
    errors::preproc_error(reader, errors::level_error, "assertion without predicate");
    return false;
  }
  if (predicate->kind != lex::CPP_NAME) {
    errors::preproc_error_at(reader, errors::level_error, predicate->location,
                             "predicate must be an identifier");
    return false;
  }
  const symtab::ident_node* name = predicate->val.ident.node;
  // Kept so that a missing '(' is reported at the predicate rather than at the token found in its
  // place.
  const line_map::location_t predicate_location = predicate->location;

  const preproc_token* paren = next_token(reader, into);
  if (paren->kind != lex::CPP_OPEN_PAREN) {
    // In #if a bare predicate is complete, and the token just read belongs to the rest of the
    // expression, as '&&' does in "#machine && x". It is given back, and last is cleared because
    // it no longer counts as consumed.
    if (kind == kind_if) {
      macro_expand::_cpp_backup_tokens(reader, 1);
      into.last = nullptr;
    } else if (!(kind == kind_unassert && paren->kind == lex::CPP_EOF)) {
      errors::preproc_error_at(reader, errors::level_error, predicate_location,
                               "missing '(' after predicate");
      return false;
    }
  } else {
    for (;;) {
      const preproc_token* token = next_token(reader, into);
      // The first ')' closes the answer, with no count of nesting: a(b(c)) gives the answer b ( c
      // and leaves one ')' unread.
      if (token->kind == lex::CPP_CLOSE_PAREN) break;
      if (token->kind == lex::CPP_EOF) {
        errors::preproc_error(reader, errors::level_error, "missing ')' to complete answer");
        return false;
      }
      into.answer.push_back(*token);
    }
    if (into.answer.empty()) {
      errors::preproc_error(reader, errors::level_error, "predicate's answer is empty");
      return false;
    }
    // White space before the answer does not tell answers apart.
    into.answer.front().flags &= static_cast<uint16_t>(~lex::PREV_WHITE);
    into.has_answer = true;
  }

  std::string spelling = "#";
  spelling.append(reinterpret_cast<const char*>(name->spelling), name->length);
  into.node = identifiers::lookup_identifier(
      reader->tables, reinterpret_cast<const unsigned char*>(spelling.data()),
      static_cast<uint32_t>(spelling.size()));
  return true;
}

bool read_assertion(preproc_reader* reader, uint32_t kind, parsed_assertion& into) {
  lex::lexer_state& s = reader->lexer;
  // Raised for the whole parse and lowered on failure as on success. Names stay as written: with m
  // defined as 1, m(1) still names the predicate m.
  s.prevent_expansion++;
  const bool ok = parse_assertion(reader, kind, into);
  s.prevent_expansion--;
  return ok;
}

bool same_answer(const assert_answer* held, const std::vector<preproc_token>& answer) {
  if (held->count != answer.size()) return false;
  for (uint32_t i = 0; i < held->count; ++i)
    if (!spelling::tokens_equivalent(&held->tokens[i], &answer[i])) return false;
  return true;
}

// The link that holds ANSWER in NODE's list, or the list's terminating
// null link.
assert_answer** locate_answer(symtab::ident_node* node, const std::vector<preproc_token>& answer) {
  // Returning the link rather than the entry lets a caller unlink the head in the same way as a
  // later entry.
  assert_answer** link = &node->value.answers;
  while (*link != nullptr && !same_answer(*link, answer)) link = &(*link)->next;
  return link;
}

assert_answer* commit_answer(preproc_reader* reader, const std::vector<preproc_token>& answer) {
  // The struct already holds one token, so an answer of 3 needs room for 2 more. An empty answer
  // would make size() - 1 wrap around; the parser rejects "()" and #assert demands the
  // parentheses.
  const size_t bytes = sizeof(assert_answer) + (answer.size() - 1) * sizeof(preproc_token);
  auto* held = static_cast<assert_answer*>(macro::definition_storage(reader, bytes));
  held->next = nullptr;
  held->count = static_cast<uint32_t>(answer.size());
  std::memcpy(static_cast<void*>(held->tokens), answer.data(),
              answer.size() * sizeof(preproc_token));
  return held;
}

}  // namespace

void do_assert(preproc_reader* reader) {
  parsed_assertion a;
  if (!read_assertion(reader, kind_assert, a)) return;
  assert_answer** link = locate_answer(a.node, a.answer);
  if (*link != nullptr) {
    // The node's spelling starts with '#', which the + 1 skips, so "#cpu" is reported as cpu.
    errors::preproc_warning(reader, errors::reason_none, "\"%s\" re-asserted",
                            reinterpret_cast<const char*>(a.node->spelling) + 1);
    return;
  }
  assert_answer* held = commit_answer(reader, a.answer);
  held->next = a.node->value.answers;
  a.node->value.answers = held;
  expect_end_of_directive(reader, false, errors::reason_none);
}

void do_unassert(preproc_reader* reader) {
  parsed_assertion a;
  if (!read_assertion(reader, kind_unassert, a)) return;
  // A bare predicate gets this far only when the line ended right after it, so there are no extra
  // tokens to check for.
  if (!a.has_answer) {
    // Every answer of the predicate goes (their storage stays with the
    // reader's definitions).
    a.node->value.answers = nullptr;
    return;
  }
  assert_answer** link = locate_answer(a.node, a.answer);
  if (*link != nullptr) *link = (*link)->next;
  expect_end_of_directive(reader, false, errors::reason_none);
}

namespace {

// The text with its first '=' made "(" and a ")" appended; as it is
// without '='.
std::string predicate_text(const char* text) {
  std::string line(text);
  // Only the first '=' divides: "cpu=a=b" becomes "cpu(a=b)".
  const size_t equals = line.find('=');
  if (equals != std::string::npos) {
    line[equals] = '(';
    line += ')';
  }
  return line;
}

}  // namespace

bool assertion_holds(preproc_reader* reader) {
  int value = 0;
  // The returned failure flag can be ignored, as value stays 0 in that case.
  test_assertion(reader, &value);
  return value != 0;
}

bool test_assertion(preproc_reader* reader, int* value) {
  *value = 0;
  parsed_assertion a;
  if (!read_assertion(reader, kind_if, a)) {
    // The end of the line belongs to the expression.
    if (a.last != nullptr && a.last->kind == lex::CPP_EOF)
      macro_expand::_cpp_backup_tokens(reader, 1);
    return true;
  }
  // Without answers neither form holds. With only os(a) kept, #os and #os(a) give 1 and #os(b)
  // gives 0.
  if (a.node->value.answers != nullptr)
    *value = !a.has_answer || *locate_answer(a.node, a.answer) != nullptr ? 1 : 0;
  return false;
}

void execute_directive_text(preproc_reader* reader, uint32_t kind, const char* text,
                            size_t length) {
  // Without a line map yet, the tokens take the built-in location and only
  // the first line is read, joined to nothing.
  const bool unmapped = line_map::last_ordinary_map(reader->line_maps) == nullptr;
  if (unmapped) {
    const void* newline = std::memchr(text, '\n', length);
    if (newline != nullptr) length = static_cast<size_t>(static_cast<const char*>(newline) - text);
    // A backslash left at the end would join the line to what follows the newline added below, so
    // it is cut off together with trailing blanks.
    while (length > 0 && (text[length - 1] == '\\' || text[length - 1] == ' ' ||
                          text[length - 1] == '\t' || text[length - 1] == '\r'))
      --length;
  }
  // The text, its line-ending sentinel and readable bytes after it.
  auto* copy = static_cast<unsigned char*>(Util::checked_calloc(length + 32, 1));
  std::memcpy(copy, text, length);
  copy[length] = '\n';
  // The steps nest: buffer, forced location, directive state. They are undone in reverse order
  // once the handler returns, whether or not it reported an error.
  buffers::input_buffer* buffer = buffers::push_input_buffer(reader, copy, length, true);
  buffer->owned_storage = copy;
  if (unmapped) lex::set_forced_token_location(reader, line_map::builtin_location);
  begin_directive_state(reader);
  buffers::prepare_line(reader);
  const directive_entry& row = directive_row(kind);
  reader->directive.current = &row;
  if (reader->options.traditional_mode) traditional::scan_traditional_directive(reader);
  row.handler(reader);
  finish_directive_state(reader, true);
  if (unmapped) lex::clear_forced_token_location(reader);
  buffers::pop_input_buffer(reader);
}

void assert_predicate(preproc_reader* reader, const char* text) {
  const std::string line = predicate_text(text);
  execute_directive_text(reader, kind_assert, line.data(), line.size());
}

void unassert_predicate(preproc_reader* reader, const char* text) {
  const std::string line = predicate_text(text);
  execute_directive_text(reader, kind_unassert, line.data(), line.size());
}

}  // namespace directives
