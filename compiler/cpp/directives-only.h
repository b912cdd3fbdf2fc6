// Directives-only scanning: the reader runs every directive of its input
// but hands all other text to the client unchanged, unexpanded and
// untokenized, as stretches of the buffers' own bytes.  Comments, string
// and character literals (raw ones and digit separators included) and line
// splices are still recognised, so that a '#' or a quote inside them is not
// misread; with module directives, module control lines are read as tokens
// and handed over one by one.
#pragma once

struct preproc_reader;

namespace directives_only {

// What a call of the client's callback reports, and the arguments that
// follow the client data:
//   pass_text      uint32_t line count (lines started in this buffer pass),
//                  const unsigned char* text, size_t length
//   new_location   location_t where the passed text continues (after a
//                  directive or a control line)
//   control_token  const preproc_token* token of a control line,
//                  location_t its location
enum directives_only_task : int {
  pass_text = 0,
  new_location = 1,
  control_token = 2,
};

using directives_only_callback = void (*)(preproc_reader* reader, directives_only_task task,
                                          void* data, ...);

// Processes the reader's whole input, buffer by buffer, until its buffer
// stack is empty.  Every buffer's text_end must hold a newline or a
// carriage return.
void cpp_directive_only_process(preproc_reader* reader, void* data,
                                directives_only_callback callback);

// Whether a quote read back as a possible digit separator stops at the
// last quote so read, whose answer it shares (on by default): each run of
// number characters is then read once.  Off, every quote reads its run
// back in full, the plain path the tests compare with.  A switch of the
// process, as the line scanner is: the tests and the fuzz target set it
// before they read, never while a reader reads.
extern bool reuse_number_readings;

}  // namespace directives_only
