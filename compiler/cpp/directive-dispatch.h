// Directive lines: the table of directive names, dispatch from the '#' at
// the start of a line to the directive's handler under the language-mode
// rules, the extension warnings, the conditional directives and
// include-guard detection.  The records and the calls that the units below
// and the handlers share are declared in directive-core.h.
#pragma once

#include <cstdint>

#include "compiler/cpp/directive-core.h"

struct preproc_reader;

namespace directives {

// The 21 names in table order, ended by a null entry.
extern const char* const directive_names[directive_count + 1];

// Marks the 21 directive names in the identifier table.
void register_directive_names(preproc_reader* reader);

}  // namespace directives
