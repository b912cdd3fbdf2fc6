// Read-ahead: a few worker threads query and read the files that a tool
// has said it will read next, while the tool is still busy with the ones
// before them.  The tool's own lookups and reads of those files then take
// what the workers found instead of asking the system again, so that its
// thread spends its time on the texts and not in system calls.
//
// Nothing else changes: a file's paths are queried and it is read as the
// tool would have done it (the same system calls on the same paths, only
// earlier), each answer is taken once, and what nobody read ahead is asked
// of the system as before.  It works over the platform's file system only
// (a test that replaces the file system sees every call), and is off until
// Start.  All calls come from the tool's own thread.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Read_Ahead {

// Turns read-ahead on, with up to WORKERS threads (started at the first
// request), and fewer than the processors the process may run on.  Stays
// off with one processor, with WORKERS <= 0, or when a test's file system
// is in force.
void Start(int workers);

// Turns it off: the workers finish the file at hand and end, and what was
// read ahead and not taken is dropped.  Later lookups go to the system.
void Stop();

inline bool On = false;
inline bool Active() { return On; }
// Counts the Starts: what the tool made for one (a directory list) is gone
// once the count moves on.
inline int32_t Generation = 0;

// Memory the tool will soon use, from BEGIN for LENGTH bytes (its heap's
// free region, say): while read-ahead is on, idle workers make its pages
// present (as writing them would, without changing what they hold), up to
// PER_REQUEST bytes for each file requested so far, so that the tool's
// thread finds them ready instead of taking the faults itself.
void Prefault_Ahead(void* begin, size_t length, size_t per_request);

// The directories a lookup searches, in its order, each text ending in a
// separator (or empty, for the current directory): made by the tool and
// kept until Stop, unchanged, for the requests that name it.
struct Directory_List;
const Directory_List* New_Directory_List(std::vector<std::string> directories);

// A file to be read soon, named by KEY (a small non-negative integer of the
// caller's, one a file): its lookup will look for FILE in each of
// DIRECTORIES in turn (FILE alone when it is absolute).  The workers query
// those paths up to the first regular file and read that one whole, into a
// block of HEADER bytes and the text (see Take_Text).  A key asked for
// before, a name holding a NUL and requests past the queue's capacity are
// not queued.
void Request(int32_t key, std::string_view file, const Directory_List* directories, size_t header);

// The answer read ahead for the status query of PATH, the path in directory
// INDEX of the list of file KEY, taken (a second query goes to the system):
// the status found, kept until Stop, or null when there is no answer; EXISTS
// tells whether the query succeeded (ERROR then its errno, the status
// undefined).
const struct statx* Take_Status(int32_t key, int32_t index, const std::string& path, bool& exists,
                                int& error);

// The block read ahead for file KEY at PATH, taken: HEADER bytes for the
// caller, then the file's text read whole up to the length its status gave,
// GOT characters, and room for one more; release it with std::free.  Null
// unless the caller took the status of PATH from the same query (Take_Status)
// and still holds it (LENGTH and MODIFICATION_TIME are those of the query),
// and the open and the read succeeded: the caller then reads it itself,
// which gives the same outcome.
char* Take_Text(int32_t key, const std::string& path, int64_t length, int64_t modification_time,
                int64_t& got);

}  // namespace Read_Ahead
