// File services: the one way the tools reach the disk.  Opening,
// examining, reading, writing, replacing and removing files, making and
// listing directories, renaming and setting times all go through the
// current File_System, which tests replace (core/fake_file_system.h) to
// stage what root cannot: an unreadable file, a directory where nothing may
// be made, a full disk, a file that shrinks while it is read.  Files that
// users keep are written through core/atomic_file.h on top of this unit.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace File_Services {

// Reads the process's file-creation mask, which Create_Beside applies;
// called once at start-up (by OS_Services::Initialize), before any other
// thread runs: reading the mask means setting it and putting it back.
void Initialize();

// What a status query reports.
struct File_Status {
  bool Regular = false;
  bool Directory = false;
  bool Symbolic_Link = false;  // only from Link_Status_Of
  bool Block_Device = false;
  int64_t Length = 0;
  int64_t Modification_Time = 0;  // seconds since the epoch
  int Permissions = 0;            // the permission bits (07777)
  // From Status_Of only: the status alone shows that the process may write
  // the file, as Accessible (W_OK) would answer; false when it cannot tell.
  bool Surely_Writable = false;
  int64_t Modification_Nanoseconds = 0;  // within the second
  uint64_t Device = 0;                   // the device and the inode: the file's identity
  uint64_t Inode = 0;
};

// Whether Open_For_Reading follows a symbolic link at the end of the path.
enum class Read_Kind { Follow_Links, No_Links };

// How Open_For_Writing opens a file.
enum class Write_Kind {
  Truncate,          // an existing file (a device, a pipe), emptied
  Append,            // appended to, made with the mode when it does not exist
  Create_Exclusive,  // made anew with the mode; fails when the name exists (links too)
};

// The seam behind the operations below.  Descriptors are the system's.
class File_System {
 public:
  virtual ~File_System() = default;
  // Opens an existing file for reading, closed on exec, without waiting on
  // a FIFO (refusing a symbolic link at the end with No_Links): the
  // descriptor, or -1 with errno set.
  virtual int Open_For_Reading(const std::string& path, Read_Kind kind) = 0;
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
  // One read of up to LENGTH characters from the start of the file, its
  // position left alone; GOT receives the count.  False with errno set:
  // ESPIPE for a FIFO, EISDIR for a directory, and ENOTSUP from a file
  // system that does not do it.
  virtual bool Read_From_Start(int fd, char* into, int64_t length, int64_t& got);
  // Writes all LENGTH characters, retrying interrupted and partial writes.
  // False with errno set (ENOSPC for a write that makes no progress).
  virtual bool Write(int fd, const char* data, size_t length) = 0;
  // A new file in the directory of PATH under a short name of its own
  // (".vorn-XXXXXX", so that a PATH near the system's length limit still
  // gets one), open for writing, closed on exec, with MODE less the umask
  // read by Initialize: the descriptor, or -1 with errno set; TEMPORARY
  // receives its name.
  virtual int Create_Beside(const std::string& path, int mode, std::string& temporary) = 0;
  // False with errno set when the close reports an error.
  virtual bool Close(int fd) = 0;
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // Opens PATH for writing as KIND says, closed on exec: the descriptor, or
  // -1 with errno set.
  virtual int Open_For_Writing(const std::string& path, Write_Kind kind, int mode) = 0;
  // A new file named from PATTERN, whose six characters "XXXXXX" in front
  // of its last SUFFIX_LENGTH ones are replaced by the name chosen, with
  // mode 0600, closed on exec: the descriptor, or -1 with errno set.
  virtual int Create_Unique(std::string& pattern, int suffix_length) = 0;
  // Moves an open file's position back to its start.
  virtual bool Rewind(int fd) = 0;
  // Sets the permission bits of an open file (the mask does not apply).
  virtual bool Set_Permissions(int fd, int mode) = 0;
  // Sets the modification time of PATH (links followed) to SECONDS and
  // NANOSECONDS, or to now when SECONDS is negative; the access time
  // becomes now.
  virtual bool Set_Modification_Time(const std::string& path, int64_t seconds,
                                     int64_t nanoseconds) = 0;
  virtual bool Make_Directory(const std::string& path, int mode) = 0;
  virtual bool Remove_Directory(const std::string& path) = 0;
  // The names in directory PATH, "." and ".." left out, in the system's
  // order; false with errno set when it cannot be read.
  virtual bool List_Directory(const std::string& path, std::vector<std::string>& names) = 0;
  // PATH with every symbolic link resolved, absolute; false when it does
  // not exist.
  virtual bool Real_Path(const std::string& path, std::string& resolved) = 0;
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
int Open_For_Reading(const std::string& path, Read_Kind kind = Read_Kind::Follow_Links);
bool Status_Of(const std::string& path, File_Status& status);
bool Link_Status_Of(const std::string& path, File_Status& status);
bool Status_Of_Open(int fd, File_Status& status);
bool Accessible(const std::string& path, int mode);
bool Read(int fd, char* into, int64_t length, int64_t& got);
bool Read_From_Start(int fd, char* into, int64_t length, int64_t& got);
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
int Open_For_Writing(const std::string& path, Write_Kind kind, int mode = 0666);
int Create_Unique(std::string& pattern, int suffix_length = 0);
bool Rewind(int fd);
bool Set_Permissions(int fd, int mode);
bool Set_Modification_Time(const std::string& path, int64_t seconds = -1, int64_t nanoseconds = 0);
bool Make_Directory(const std::string& path, int mode = 0777);
bool Remove_Directory(const std::string& path);
bool List_Directory(const std::string& path, std::vector<std::string>& names);
bool Real_Path(const std::string& path, std::string& resolved);

// What the tools ask most: whether PATH (links followed) is a regular file,
// a directory; whether anything, a dangling link too, has that name; and
// whether two paths name one file.
bool Is_Regular_File(const std::string& path);
bool Is_Directory(const std::string& path);
bool Exists(const std::string& path);
bool Same_File(const std::string& a, const std::string& b);

// Appends the rest of FD's file to TEXT.  False on a read error.
bool Read_Rest(int fd, std::string& text);

// Reads the whole of a file into TEXT.  False when it cannot be opened or
// read, or when it holds fewer characters than its status gave when it was
// opened (a file cut short while read is no whole file).
bool Read_Whole_File(const std::string& path, std::string& text);
// The same for a regular file only.
bool Read_Whole_Regular_File(const std::string& path, std::string& text);

}  // namespace File_Services
