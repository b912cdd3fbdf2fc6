// The entry of every program: stores the command line and environment, runs
// the units' initialisation routines once in unit order, calls the tool's
// main procedure, and turns an internal exception that nothing handled into
// one line on standard error and status 4.
#pragma once

namespace Program {

extern int Argument_Count;
extern char** Argument_Vector;
extern char** Environment;

using Initialiser = void (*)();
using Main_Procedure = int (*)();  // returns the status of a normal return

int Run(int argc, char** argv, char** envp, Initialiser initialise_units,
        Main_Procedure main_procedure);

// The text written for an unhandled internal exception (without line end).
void Report_Unhandled(const char* name, const char* message);

}  // namespace Program
