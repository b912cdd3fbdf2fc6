#include "core/atomic_file.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/file_services.h"
#include "core/process_services.h"

namespace Atomic_File {

namespace {

// The names to remove on the way out, in storage of their own that a
// signal handler may read: a list of chunks of slots, which only grows.  A
// slot is filled and emptied, and a chunk linked in, with interrupts
// blocked; the handler reads published pointers alone, so that however
// many names the program holds (a mapping file for each of a hundred
// parallel compilations) each is removed on an interrupt too.
constexpr int Chunk_Slots = 64;
struct Chunk {
  std::atomic<char*> Names[Chunk_Slots];
  std::atomic<Chunk*> Next;
};
static_assert(std::atomic<char*>::is_always_lock_free && std::atomic<Chunk*>::is_always_lock_free,
              "the interrupt handler reads the table without locks");
constinit Chunk First_Chunk = {};
constinit bool Handler_Checked = false;

constexpr size_t Block_Size = 64 * 1024;

void On_Interrupt(int sig) {
  Remove_Temporaries();
  Process_Services::End_By_Signal(sig);
}

// An interrupt signal that would end the program removes the temporaries
// first; a program that handles such signals itself calls
// Remove_Temporaries.
void Watch_Interrupts() {
  if (Handler_Checked) return;
  Handler_Checked = true;
  Process_Services::Install_Interrupt_Handler(On_Interrupt, true);
}

// The slot numbered SLOT (counted across the chunks), or null when the
// table has none so numbered.
std::atomic<char*>* Slot_At(int slot) {
  Chunk* chunk = &First_Chunk;
  for (; chunk != nullptr && slot >= Chunk_Slots; slot -= Chunk_Slots)
    chunk = chunk->Next.load(std::memory_order_acquire);
  return chunk == nullptr || slot < 0 ? nullptr : &chunk->Names[slot];
}

// Enters NAME in a free slot, a new chunk when every one is taken; the
// slot's number, or -1 when no memory was left for it.
int Hold(const std::string& name) {
  Watch_Interrupts();
  char* copy = ::strdup(name.c_str());
  if (copy == nullptr) return -1;
  Process_Services::Interrupts_Blocked blocked;
  int slot = 0;
  for (Chunk* chunk = &First_Chunk;; chunk = chunk->Next.load(std::memory_order_acquire)) {
    for (std::atomic<char*>& entry : chunk->Names) {
      if (entry.load(std::memory_order_relaxed) == nullptr) {
        entry.store(copy, std::memory_order_release);
        return slot;
      }
      ++slot;
    }
    if (chunk->Next.load(std::memory_order_acquire) == nullptr) {
      // Every slot empty, and the first filled, before the chunk is linked
      // in; never freed, as the table lives as long as the program.
      Chunk* added = new (std::nothrow) Chunk{};
      if (added == nullptr) {
        std::free(copy);
        return -1;
      }
      added->Names[0].store(copy, std::memory_order_relaxed);
      chunk->Next.store(added, std::memory_order_release);
      return slot;
    }
  }
}

void Release(int slot) {
  std::atomic<char*>* entry = Slot_At(slot);
  if (entry == nullptr) return;
  char* name;
  {
    Process_Services::Interrupts_Blocked blocked;
    name = entry->exchange(nullptr, std::memory_order_acq_rel);
  }
  std::free(name);
}

}  // namespace

bool File::Open(const std::string& target, int mode) {
  Abandon();
  Last_Failure = None;
  Permissions = -1;
  Time_Seconds = -1;
  Target_Name = target;
  Real_Target = target;
  Watch_Interrupts();
  // No interrupt comes between the making of the temporary and its entry
  // in the table, so that none can leave it behind.
  Process_Services::Interrupts_Blocked blocked;
  // On a failure the name tried stays in Temporary for the message.
  int fd = File_Services::Create_Beside(target, mode, Temporary_Name);
  if (fd < 0) return false;
  Descriptor = fd;
  In_Place = false;
  Owns_Temporary = true;
  Slot = Hold(Temporary_Name);
  return true;
}

bool File::Open_Through_Links(const std::string& target, int mode) {
  File_Services::File_Status status;
  bool exists = File_Services::Status_Of(target, status);
  if (exists && status.Directory) {
    // No file can be written where a directory is.
    Abandon();
    Target_Name = target;
    Temporary_Name.clear();
    errno = EISDIR;
    return false;
  }
  if (exists && !status.Regular) return Open_In_Place(target);
  if (!exists) status = {};
  // A file replaced keeps its permissions, as one emptied would.
  int permissions = status.Regular ? status.Permissions : -1;
  std::string real;
  bool opened;
  if (File_Services::Link_Status_Of(target, status) && status.Symbolic_Link &&
      File_Services::Real_Path(target, real)) {
    opened = Open(real, mode);
    Target_Name = target;
    Real_Target = real;
  } else {
    opened = Open(target, mode);
  }
  Permissions = permissions;
  return opened;
}

bool File::Open_In_Place(const std::string& target) {
  Abandon();
  Last_Failure = None;
  Permissions = -1;
  Time_Seconds = -1;
  Target_Name = target;
  Temporary_Name.clear();
  int fd = File_Services::Open_For_Writing(target, File_Services::Write_Kind::Truncate);
  if (fd < 0) return false;
  Descriptor = fd;
  In_Place = true;
  return true;
}

bool File::Flush() {
  if (Buffer.empty()) return true;
  errno = 0;
  bool ok = File_Services::Write(Descriptor, Buffer.data(), Buffer.size());
  Buffer.clear();
  return ok || Failed(Write_Failed);
}

bool File::Write(std::string_view text) {
  if (Descriptor < 0 || Finished) {
    errno = EBADF;
    return false;
  }
  Buffer.append(text);
  return Buffer.size() < Block_Size || Flush();
}

bool File::Finish() {
  if (Finished) return true;
  if (Descriptor < 0) {
    errno = EBADF;
    return false;
  }
  if (!Flush()) return false;
  if (Permissions >= 0 && !In_Place) File_Services::Set_Permissions(Descriptor, Permissions);
  int fd = Descriptor;
  Descriptor = -1;
  errno = 0;
  if (!File_Services::Close(fd)) return Failed(Close_Failed);
  if (Time_Seconds >= 0 && !In_Place)
    File_Services::Set_Modification_Time(Temporary_Name, Time_Seconds, Time_Nanoseconds);
  Finished = true;
  return true;
}

bool File::Commit() {
  if (!Finish()) return false;
  Finished = false;
  if (In_Place) return true;
  errno = 0;
  if (!File_Services::Rename(Temporary_Name, Real_Target)) return Failed(Rename_Failed);
  Owns_Temporary = false;
  Release(Slot);
  Slot = -1;
  return true;
}

bool File::Failed(Failure_Kind kind) {
  int error = errno != 0 ? errno : ENOSPC;
  Abandon();
  Last_Failure = kind;
  errno = error;
  return false;
}

void File::Abandon() {
  Finished = false;
  Buffer.clear();
  if (Descriptor >= 0) File_Services::Close(Descriptor);
  Descriptor = -1;
  if (Owns_Temporary) File_Services::Remove(Temporary_Name);
  Owns_Temporary = false;
  Release(Slot);
  Slot = -1;
}

void Remove_Temporaries() {
  for (Chunk* chunk = &First_Chunk; chunk != nullptr;
       chunk = chunk->Next.load(std::memory_order_acquire)) {
    for (std::atomic<char*>& entry : chunk->Names) {
      char* name = entry.load(std::memory_order_acquire);
      if (name != nullptr) ::unlink(name);
    }
  }
}

void Remove_On_Exit(const std::string& name) { Hold(name); }

void Forget_On_Exit(const std::string& name) {
  int slot = 0;
  for (Chunk* chunk = &First_Chunk; chunk != nullptr;
       chunk = chunk->Next.load(std::memory_order_acquire)) {
    for (std::atomic<char*>& entry : chunk->Names) {
      char* held = entry.load(std::memory_order_acquire);
      if (held != nullptr && name == held) {
        Release(slot);
        return;
      }
      ++slot;
    }
  }
}

Write_Outcome Write_Whole_File(const std::string& path, std::string_view text, int mode) {
  Write_Outcome outcome;
  File file;
  bool opened = file.Open(path, mode);
  outcome.Temporary = file.Temporary();
  if (!opened) {
    outcome.Stage = Write_Outcome::Create_Failed;
    outcome.Error = errno;
    return outcome;
  }
  if (file.Write(text) && file.Commit()) return outcome;
  outcome.Error = errno;
  switch (file.Failure()) {
    case File::Close_Failed:
      outcome.Stage = Write_Outcome::Close_Failed;
      break;
    case File::Rename_Failed:
      outcome.Stage = Write_Outcome::Rename_Failed;
      break;
    default:
      outcome.Stage = Write_Outcome::Write_Failed;
      break;
  }
  errno = outcome.Error;
  return outcome;
}

}  // namespace Atomic_File
