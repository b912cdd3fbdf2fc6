// trace_probe: a test client of the compiler support libraries, staged
// beside the programs (not installed).  Its first word names a command; each
// command is a function over the words after it.
#pragma once

namespace trace_probe {

// ARGC and ARGV start at the command word; the result is the exit status.
using command_function = int (*)(int argc, char** argv);

struct command {
  const char* word;
  command_function run;
  const char* usage;  // the words after the command word
};

// "ice OP": a failed internal check inside the operation OP.
int ice_command(int argc, char** argv);

// "decompress zlib|zstd|xz FILE [--size N]": the decoded bytes of FILE on
// standard output and status 0, or nothing and 1 when the decoder refuses
// them; N is the size a zlib stream decodes to, and must be the recorded
// size where the format records one.
int decompress_command(int argc, char** argv);

// "symbolize [--debug-root=DIR] FILE ADDR...": the frames of each
// hexadecimal address of the ELF file FILE, innermost first, as function
// name and FILE:LINE:COLUMN lines with an empty line after each address;
// separate debug files are looked for under DIR in place of the system's
// directory.  Status 1 (and empty frames) when FILE cannot be read.  On
// the plain path (VORN_PLAIN_PATH=1) each DWARF section is mapped in a
// window of its own, as in very large objects.
int symbolize_command(int argc, char** argv);

// "walk": the program's own stack through a known call chain, in the same
// layout, up to main.
int walk_command(int argc, char** argv);

// Writes "trace_probe: MESSAGE" and a line end on standard error; answers 2.
int usage_error(const char* message);

}  // namespace trace_probe
