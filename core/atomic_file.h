// Atomic files: every file that users keep (the binder's generated files,
// response files, pragma files, mapping files, split units, preprocessed
// output) is written whole or not at all.  Its text goes into a temporary
// beside its name, which a commit renames over it; on every failure the
// temporary is removed and the file keeps what it held before.  The ways
// out of a program that skip destructors (Osint::Terminate_With_Code, a full
// standard output, an interrupt signal: SIGINT, SIGTERM or SIGHUP, which
// then ends the program as it would have without the clean-up) remove the
// temporaries of the files still open as well, so that no failed or
// interrupted run leaves a temporary or half a file.
//
//   Atomic_File::File out;
//   if (!out.Open(name)) ...cannot create...
//   if (!out.Write(text) || !out.Commit()) ...disk full...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Atomic_File {

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Abandon(); }

  // Starts a new version of TARGET: a temporary beside it with MODE less
  // the umask, which replaces TARGET itself (a symbolic link too).  False
  // with errno set when no temporary can be made.
  bool Open(const std::string& target, int mode = 0666);
  // The same where TARGET is named as a file opened for writing would be:
  // a symbolic link leads to the file that is replaced, and an existing
  // file that is no regular file (a device, a pipe) is written in place;
  // a directory is refused (EISDIR).
  bool Open_Through_Links(const std::string& target, int mode = 0666);
  // Writes into TARGET itself, an existing file that is no regular file (a
  // device, a pipe), which nothing can replace; emptied first.  False with
  // errno set.
  bool Open_In_Place(const std::string& target);
  bool Is_Open() const { return Descriptor >= 0 || Finished; }
  bool Is_In_Place() const { return In_Place; }
  // The descriptor, for a writer that writes to it itself (around the
  // buffer); Commit still closes it and renames the temporary.
  int Descriptor_Of() const { return Descriptor; }

  // Appends TEXT (kept in a buffer, written a large block at a time).
  // False with errno set (ENOSPC for a full disk) when a write fails; the
  // file is then abandoned.
  bool Write(std::string_view text);
  bool Write(char c) { return Write(std::string_view(&c, 1)); }

  // Writes what is buffered now (false with errno set, the file abandoned,
  // when that fails).
  bool Flush();

  // What the new version takes from an old one: its permission bits (the
  // mask does not apply) and its modification time, set before the commit.
  void Keep_Permissions(int permissions) { Permissions = permissions; }
  void Keep_Modification_Time(int64_t seconds, int64_t nanoseconds) {
    Time_Seconds = seconds;
    Time_Nanoseconds = nanoseconds;
  }

  // Writes what is buffered and closes the temporary, which then waits for
  // Commit (several files may so be made ready before any is renamed).
  // False with errno set when that fails: the temporary is removed and the
  // target is as it was.
  enum Failure_Kind { None, Write_Failed, Close_Failed, Rename_Failed };
  bool Finish();
  // Finishes the file when that is still to be done and renames the
  // temporary over the target; false with errno set when any of that
  // fails, the temporary removed and the target as it was.
  bool Commit();
  // The step at which the last Write or Commit failed.
  Failure_Kind Failure() const { return Last_Failure; }
  // Removes the temporary (nothing when none is open); the target is as it
  // was.  A file written in place is closed.
  void Abandon();

  const std::string& Target() const { return Target_Name; }
  // The temporary's name (after a failed Open, the name tried).
  const std::string& Temporary() const { return Temporary_Name; }

 private:
  bool Failed(Failure_Kind kind);
  bool Finished = false;  // closed, waiting for the rename
  int Descriptor = -1;
  bool In_Place = false;
  bool Owns_Temporary = false;  // the temporary exists and is this file's
  int Slot = -1;                // in the table of temporaries to remove on the way out
  int Permissions = -1;
  int64_t Time_Seconds = -1;
  int64_t Time_Nanoseconds = 0;
  Failure_Kind Last_Failure = None;
  std::string Target_Name;
  std::string Real_Target;  // what the temporary is renamed to
  std::string Temporary_Name;
  std::string Buffer;
};

// Replaces (or creates) PATH with TEXT: written whole into a new file
// beside it (MODE less the umask), closed, then renamed over it, so that
// PATH holds either its old content or the new one, never a part.  On any
// failure the new file is removed.
struct Write_Outcome {
  enum Stage_Kind {
    Written,
    Create_Failed,
    Write_Failed,
    Close_Failed,
    Rename_Failed,
  };
  Stage_Kind Stage = Written;
  int Error = 0;          // errno of the failure
  std::string Temporary;  // the name of the new file (or its pattern)
  bool Ok() const { return Stage == Written; }
};
Write_Outcome Write_Whole_File(const std::string& path, std::string_view text, int mode = 0666);

// Removes the temporaries of every file still open, and every name that
// Remove_On_Exit holds, through the platform's own calls; safe in a signal
// handler.  Called on the ways out that skip destructors; a program's own
// interrupt handler calls it too.
void Remove_Temporaries();

// Holds NAME (a file the program removes itself, such as a response file)
// for Remove_Temporaries until Forget_On_Exit (NAME).
void Remove_On_Exit(const std::string& name);
void Forget_On_Exit(const std::string& name);

}  // namespace Atomic_File
