// The lexing rules of the tokens that carry text: identifiers (with '$',
// universal character names and UTF-8), preprocessing numbers (with digit
// separators and signed exponents), and string, character, header-name and
// raw literals with their prefixes and user-defined suffixes.  Texts are
// copied into the spelling pool.
#pragma once

#include <cstdint>

#include "compiler/cpp/charset-ucn.h"

struct preproc_reader;
struct preproc_token;

namespace symtab {
struct ident_node;
}

namespace lex_literals {

// Whether an identifier's characters are normalised: 0 NFKC, 1 NFC only,
// 2 and 3 worse.
using normalization_state = charset::normalization_state;

// Whether the character at the top buffer's position continues (with
// FIRST, starts) an identifier though it is no ASCII identifier character;
// steps over it when it does.
bool identifier_continues(preproc_reader* reader, bool first, normalization_state* state);
// The identifier that starts at BASE (the position is just after its first
// character, or at BASE when it starts with an extended one); SPELLING
// receives the node of its source spelling.
symtab::ident_node* scan_identifier(preproc_reader* reader, const unsigned char* base,
                                    bool starts_extended, normalization_state* state,
                                    symtab::ident_node** spelling);
// A NUMBER token whose first character is just before the position.
void scan_number(preproc_reader* reader, preproc_token* token, normalization_state* state);
// A string, character, header-name or raw literal starting at BASE.
void lex_literal(preproc_reader* reader, preproc_token* token, const unsigned char* base);
// The node of the identifier at the start of TEXT (NUL-terminated), with
// the identifier diagnostics.
symtab::ident_node* lex_identifier_from_text(preproc_reader* reader, const unsigned char* text);
void identifier_diagnostics(preproc_reader* reader, symtab::ident_node* node);
void warn_normalization(preproc_reader* reader, const preproc_token* token,
                        const normalization_state* state, bool identifier);

}  // namespace lex_literals
