// The check of the SARIF logs that tests write: Python's jsonschema, with
// its Draft 4 validator, against the SARIF 2.1.0 schema kept beside this
// file (the build names it in VORN_SARIF_SCHEMA).
#pragma once

#include <string>

#include "tests/e2e/harness.h"

namespace E2e {

// The schema's complaints about LOG, one a line, or "" when it is a valid
// SARIF 2.1.0 log.
inline std::string Sarif_Schema_Errors(const std::string& log) {
  Temp_Dir dir("vorn-sarif-check");
  Write_File(dir.Path() + "/log.sarif", log);
  const Run_Result r = Run(
      "/usr/bin/python3",
      {.Args = {"-c",
                "import json, sys, jsonschema\n"
                "schema = json.load(open(sys.argv[1]))\n"
                "log = json.load(open(sys.argv[2]))\n"
                "for e in sorted(jsonschema.Draft4Validator(schema).iter_errors(log), key=str):\n"
                "    print(e.message, list(e.path))\n",
                VORN_SARIF_SCHEMA, dir.Path() + "/log.sarif"},
       .Work_Dir = dir.Path()});
  if (r.Status != 0) return "validator failed: " + r.Stderr;
  return r.Stdout;
}

}  // namespace E2e
