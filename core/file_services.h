// File services: opening, examining, reading, writing, replacing and
// removing files.  The OS interface's readers, the guarded output file, the
// library-file writer and the mapping files go through this unit, and every
// operation goes through the current File_System, which tests replace
// (core/fake_file_system.h) to stage what root cannot: an unreadable file,
// a full disk, a file that shrinks while it is read.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace File_Services {

// What a status query reports.
struct File_Status {
  bool Regular = false;
  bool Directory = false;
  bool Symbolic_Link = false;  // only from Link_Status_Of
  int64_t Length = 0;
  int64_t Modification_Time = 0;  // seconds since the epoch
  int Permissions = 0;            // the permission bits (07777)
  // From Status_Of only: the status alone shows that the process may write
  // the file, as Accessible (W_OK) would answer; false when it cannot tell.
  bool Surely_Writable = false;
};

// The seam behind the operations below.  Descriptors are the system's.
class File_System {
 public:
  virtual ~File_System() = default;
  // Opens an existing file for reading, closed on exec, without waiting on
  // a FIFO: the descriptor, or -1 with errno set.
  virtual int Open_For_Reading(const std::string& path) = 0;
  // The status of a file (links followed), of a link itself, of an open
  // descriptor; false when there is none.
  virtual bool Status_Of(const std::string& path, File_Status& status) = 0;
  virtual bool Link_Status_Of(const std::string& path, File_Status& status) = 0;
  virtual bool Status_Of_Open(int fd, File_Status& status) = 0;
  // Whether the process may use the file so: MODE as for access(2) (R_OK,
  // W_OK, X_OK, F_OK).
  virtual bool Accessible(const std::string& path, int mode) = 0;
  // Reads up to LENGTH characters, retrying interrupted reads and stopping
  // at the end of the file; GOT receives the count.  False on an error.
  virtual bool Read(int fd, char* into, int64_t length, int64_t& got) = 0;
  // Writes all LENGTH characters, retrying interrupted and partial writes.
  // False with errno set (ENOSPC for a write that makes no progress).
  virtual bool Write(int fd, const char* data, size_t length) = 0;
  // A new file in the directory of PATH (OS_Services::Create_File_Beside):
  // the descriptor, or -1 with errno set; TEMPORARY receives its name.
  virtual int Create_Beside(const std::string& path, int mode, std::string& temporary) = 0;
  // False with errno set when the close reports an error.
  virtual bool Close(int fd) = 0;
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& path) = 0;
};

// The file system in force (the platform's unless a test set another), and
// the replacement (null puts the platform's back).
File_System& Current();
void Set_File_System(File_System* file_system);
File_System& Platform_File_System();

// The platform's status query of PATH (links followed), as its Status_Of
// makes it: false when there is no status (errno set).  Safe on any thread.
bool Query_Status(const std::string& path, struct statx& st);
// The status that such a query reports as ST, as the platform's Status_Of
// gives it.
void Status_From_Query(const struct statx& st, const std::string& path, File_Status& status);

// The operations of the current file system.
int Open_For_Reading(const std::string& path);
bool Status_Of(const std::string& path, File_Status& status);
bool Link_Status_Of(const std::string& path, File_Status& status);
bool Status_Of_Open(int fd, File_Status& status);
bool Accessible(const std::string& path, int mode);
bool Read(int fd, char* into, int64_t length, int64_t& got);
bool Write(int fd, const char* data, size_t length);
int Create_Beside(const std::string& path, int mode, std::string& temporary);
bool Close(int fd);
// Closes a descriptor that was only read from, now or a little later:
// descriptors so released are gathered and closed a run at a time, one
// system call for each run of neighbouring numbers, since nothing waits on
// their closing (they are opened close-on-exec, so no child inherits one).
// Under a test's file system each is closed at once.
void Close_After_Reading(int fd);
// Closes every descriptor that waits so.
void Close_Waiting_Descriptors();
bool Rename(const std::string& from, const std::string& to);
bool Remove(const std::string& path);

// Reads the whole of a file into TEXT.  False when it cannot be opened or
// read, or when it holds fewer characters than its status gave when it was
// opened (a file cut short while read is no whole file).
bool Read_Whole_File(const std::string& path, std::string& text);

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

}  // namespace File_Services
