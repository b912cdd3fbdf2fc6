// Assertions: #assert and #unassert, the answers they keep for each
// predicate, the "#predicate(answer)" test of #if, the client's -A
// operations over text, and running one directive over a text.
//
// The answers of predicate P hang, newest first, from the identifier
// whose spelling is "#" followed by P, so that predicates never meet
// macros.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/cpp/token.h"

struct preproc_reader;

namespace symtab {
struct ident_node;

// One answer: COUNT tokens.
struct assert_answer {
  assert_answer* next;
  uint32_t count;
  preproc_token tokens[1];  // COUNT of them
};

}  // namespace symtab

namespace directives {

// The handlers of #assert and #unassert.
void do_assert(preproc_reader* reader);
void do_unassert(preproc_reader* reader);

// The assertion after '#' in #if: *VALUE is whether it holds.  True when
// it could not be read (after the error).
bool test_assertion(preproc_reader* reader, int* value);
// The same for an expression's evaluator: whether it holds.
bool assertion_holds(preproc_reader* reader);

// Runs the directive of KIND over the LENGTH bytes of TEXT as a line of
// its own.
void execute_directive_text(preproc_reader* reader, uint32_t kind, const char* text, size_t length);

// TEXT is a predicate, '=' and an answer ("machine=mips"), or the
// "predicate(answer)" form itself; runs #assert or #unassert over it.
void assert_predicate(preproc_reader* reader, const char* text);
void unassert_predicate(preproc_reader* reader, const char* text);

}  // namespace directives
