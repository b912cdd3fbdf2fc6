#include "core/read_ahead.h"

#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "core/file_services.h"

namespace Read_Ahead {

namespace {

// Files longer than this are left to the tool to read.
constexpr int64_t Longest_Text = int64_t{1} << 20;
// How many texts, and how many bytes of them, may wait to be taken before
// the workers pause; they go on once half of either is taken.
constexpr int32_t Waiting_Texts_Limit = 512;
constexpr int64_t Waiting_Bytes_Limit = int64_t{64} << 20;
// The queue's capacity: chunks of requests that never move once made.
constexpr int32_t Chunk_Size = 1024;
constexpr int32_t Max_Chunks = 4096;

// What the query of one candidate path found.
struct Answer {
  bool Queried = false;
  bool Taken = false;
  bool Exists = false;
  int Error = 0;
  struct statx Status;
};

}  // namespace

struct Directory_List {
  std::vector<std::string> Directories;
};

namespace {

// One file's request.  The tool's thread fills it in before it publishes
// it; whoever moves State from Queued to Taken works it out, and the
// results are read only once State is Done.
enum : int { Queued = 0, Taken = 1, Done = 2 };
struct Request_Entry {
  std::atomic<int> State{Queued};
  int32_t Count = 0;  // the paths to try
  const Directory_List* Directories = nullptr;
  std::string File;
  size_t Header = 0;
  // The answers of the paths, made by whoever works the request out (so
  // that the tool's thread does not touch their memory first).
  std::unique_ptr<Answer[]> Answers;
  int32_t Found = -1;     // the path read, -1 when none was
  char* Block = nullptr;  // the header and the text, when read whole
  int64_t Got = 0;

  bool Absolute() const { return !File.empty() && File[0] == '/'; }
  Answer* Answer_Of(int32_t j) { return Answers != nullptr ? &Answers[j] : nullptr; }
  // Path J into TEXT.
  void Path(int32_t j, std::string& text) const {
    text.clear();
    if (!Absolute()) text = Directories->Directories[static_cast<size_t>(j)];
    text += File;
  }
};

struct State_Of_Read_Ahead {
  int Wanted_Workers = 0;
  std::vector<std::thread> Workers;
  Request_Entry* Chunks[Max_Chunks] = {};
  int32_t Count = 0;                    // requests made (the tool's thread only)
  std::vector<int32_t> Request_Of_Key;  // 1 + the request, 0 for none
  std::vector<Directory_List*> Lists;

  std::atomic<int32_t> Published{0};
  std::atomic<int32_t> Next_To_Take{0};
  std::atomic<int32_t> Waiting_Texts{0};
  std::atomic<int64_t> Waiting_Bytes{0};
  std::atomic<bool> Paused{false};  // a worker sleeps for the limits
  std::atomic<int32_t> Sleepers{0};
  // The memory to make present: up to Prefault_Limit, from Prefault_Next on.
  uintptr_t Prefault_End = 0;
  size_t Prefault_Per_Request = 0;
  uintptr_t Prefault_Begin = 0;
  std::atomic<uintptr_t> Prefault_Next{0};
  std::atomic<uintptr_t> Prefault_Limit{0};
  std::atomic<bool> Prefault_Refused{false};
  std::atomic<bool> Stopping{false};
  std::mutex Sleep_Mutex;
  std::condition_variable Sleep;
};

// Made at the first Start and never destroyed: a worker may still run while
// the process exits.
State_Of_Read_Ahead* The_State = nullptr;

Request_Entry& At(State_Of_Read_Ahead& s, int32_t i) {
  return s.Chunks[i / Chunk_Size][i % Chunk_Size];
}

// Queries the paths up to the first regular file and reads it, by the
// platform's own queries and opens.
void Work_Out(Request_Entry& r) {
  File_Services::File_System& platform = File_Services::Platform_File_System();
  std::string path;
  r.Answers.reset(new Answer[static_cast<size_t>(r.Count)]);
  for (int32_t j = 0; j < r.Count; ++j) {
    Answer& a = r.Answers[j];
    r.Path(j, path);
    a.Queried = true;
    a.Exists = File_Services::Query_Status(path, a.Status);
    a.Error = a.Exists ? 0 : errno;
    if (!a.Exists || !S_ISREG(a.Status.stx_mode)) continue;
    r.Found = j;
    const int64_t length = static_cast<int64_t>(a.Status.stx_size);
    if (length > Longest_Text) return;
    int fd = platform.Open_For_Reading(path, File_Services::Read_Kind::Follow_Links);
    if (fd < 0) return;
    char* block = static_cast<char*>(std::malloc(r.Header + static_cast<size_t>(length) + 1));
    int64_t got = 0;
    if (block != nullptr && platform.Read(fd, block + r.Header, length, got)) {
      r.Block = block;
      r.Got = got;
    } else {
      std::free(block);
    }
    platform.Close(fd);
    return;
  }
}

// Works out R unless someone else has taken it; true when done here.
bool Work_Out_If_Queued(State_Of_Read_Ahead& s, Request_Entry& r) {
  int expected = Queued;
  if (!r.State.compare_exchange_strong(expected, Taken)) return false;
  Work_Out(r);
  if (r.Block != nullptr) {
    s.Waiting_Texts.fetch_add(1);
    s.Waiting_Bytes.fetch_add(r.Got);
  }
  r.State.store(Done, std::memory_order_release);
  return true;
}

bool Below_Limits(State_Of_Read_Ahead& s) {
  return s.Waiting_Texts.load() < Waiting_Texts_Limit &&
         s.Waiting_Bytes.load() < Waiting_Bytes_Limit;
}

bool Requests_Available(State_Of_Read_Ahead& s) {
  return s.Next_To_Take.load() < s.Published.load() && Below_Limits(s);
}

bool Prefault_Pending(State_Of_Read_Ahead& s) {
  return s.Prefault_Next.load() < s.Prefault_Limit.load();
}

bool Work_Available(State_Of_Read_Ahead& s) { return Requests_Available(s) || Prefault_Pending(s); }

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
constexpr uintptr_t Prefault_Step = uintptr_t{2} << 20;

// Makes the next step of the memory present, unless another worker has
// taken it.
void Prefault_Step_Ahead(State_Of_Read_Ahead& s) {
  uintptr_t at = s.Prefault_Next.load();
  const uintptr_t limit = s.Prefault_Limit.load();
  if (at >= limit) return;
  const uintptr_t end = std::min(at + Prefault_Step, limit);
  if (!s.Prefault_Next.compare_exchange_strong(at, end)) return;
  // A system without the advice (or refusing it) is not asked again.
  if (::madvise(reinterpret_cast<void*>(at), end - at, MADV_POPULATE_WRITE) != 0 &&
      errno == EINVAL) {
    s.Prefault_Refused.store(true);
    s.Prefault_Limit.store(0);
  }
}

void Worker(State_Of_Read_Ahead* s) {
  for (;;) {
    if (s->Stopping.load()) return;
    if (!Work_Available(*s)) {
      std::unique_lock<std::mutex> lock(s->Sleep_Mutex);
      if (!Below_Limits(*s)) s->Paused.store(true);
      s->Sleepers.fetch_add(1);
      s->Sleep.wait(lock, [s] { return s->Stopping.load() || Work_Available(*s); });
      s->Sleepers.fetch_sub(1);
      continue;
    }
    // The files first: the tool waits for them.
    if (!Requests_Available(*s)) {
      Prefault_Step_Ahead(*s);
      continue;
    }
    int32_t i = s->Next_To_Take.load();
    if (i >= s->Published.load() || !s->Next_To_Take.compare_exchange_weak(i, i + 1)) continue;
    Work_Out_If_Queued(*s, At(*s, i));
  }
}

// Wakes one sleeping worker, or all of them.
void Wake_Workers(State_Of_Read_Ahead& s, bool all) {
  if (s.Sleepers.load() == 0) return;
  std::lock_guard<std::mutex> lock(s.Sleep_Mutex);
  if (all)
    s.Sleep.notify_all();
  else
    s.Sleep.notify_one();
}

// The request of file KEY once it is done (worked out here when no worker
// has taken it yet); null when there is none.
Request_Entry* Settled(int32_t key) {
  State_Of_Read_Ahead& s = *The_State;
  if (key < 0 || static_cast<size_t>(key) >= s.Request_Of_Key.size()) return nullptr;
  const int32_t i = s.Request_Of_Key[static_cast<size_t>(key)] - 1;
  if (i < 0) return nullptr;
  Request_Entry& r = At(s, i);
  if (r.State.load(std::memory_order_acquire) != Done && !Work_Out_If_Queued(s, r)) {
    // A worker has it: one file's queries and read take microseconds.
    for (int spins = 0; r.State.load(std::memory_order_acquire) != Done; ++spins) {
      if (spins > 64) std::this_thread::yield();
    }
  }
  return &r;
}

// Whether path J of R is PATH.
bool Is_Path(const Request_Entry& r, int32_t j, std::string_view path) {
  if (r.Absolute()) return path == r.File;
  const std::string& dir = r.Directories->Directories[static_cast<size_t>(j)];
  return path.size() == dir.size() + r.File.size() && path.starts_with(dir) &&
         path.ends_with(r.File);
}

}  // namespace

void Start(int workers) {
  if (On) return;
  if (&File_Services::Current() != &File_Services::Platform_File_System()) return;
  // The processors this process may run on (a restricted set counts, not
  // the machine's): one stays with the tool's own thread.
  unsigned processors = std::thread::hardware_concurrency();
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0)
    processors = static_cast<unsigned>(CPU_COUNT(&set));
  if (workers <= 0 || processors <= 1) return;
  if (static_cast<unsigned>(workers) >= processors) workers = static_cast<int>(processors) - 1;
  if (The_State == nullptr) The_State = new State_Of_Read_Ahead;
  State_Of_Read_Ahead& s = *The_State;
  // What the last run left.
  for (Request_Entry*& chunk : s.Chunks) {
    delete[] chunk;
    chunk = nullptr;
  }
  for (Directory_List* list : s.Lists) delete list;
  s.Lists.clear();
  s.Wanted_Workers = workers;
  On = true;
  ++Generation;
}

void Stop() {
  if (!On) return;
  On = false;
  State_Of_Read_Ahead& s = *The_State;
  s.Stopping.store(true);
  {
    std::lock_guard<std::mutex> lock(s.Sleep_Mutex);
    s.Sleep.notify_all();
  }
  for (std::thread& t : s.Workers) t.join();
  s.Workers.clear();
  // The texts not taken go now; the requests themselves at the next Start
  // (giving their memory back costs the tool's thread more than keeping it).
  for (int32_t i = 0; i < s.Count; ++i) {
    Request_Entry& r = At(s, i);
    std::free(r.Block);
    r.Block = nullptr;
  }
  s.Request_Of_Key.clear();
  s.Count = 0;
  s.Published.store(0);
  s.Next_To_Take.store(0);
  s.Waiting_Texts.store(0);
  s.Waiting_Bytes.store(0);
  s.Paused.store(false);
  s.Prefault_End = 0;
  s.Prefault_Next.store(0);
  s.Prefault_Limit.store(0);
  s.Prefault_Refused.store(false);
  s.Stopping.store(false);
}

void Prefault_Ahead(void* begin, size_t length, size_t per_request) {
  if (!On || begin == nullptr || length == 0) return;
  State_Of_Read_Ahead& s = *The_State;
  s.Prefault_Begin = reinterpret_cast<uintptr_t>(begin);
  s.Prefault_End = s.Prefault_Begin + length;
  s.Prefault_Per_Request = per_request;
  s.Prefault_Next.store(s.Prefault_Begin);
  s.Prefault_Limit.store(0);
}

const Directory_List* New_Directory_List(std::vector<std::string> directories) {
  if (!On) return nullptr;
  // A directory holding a NUL names none: its lookups go to the system.
  for (const std::string& d : directories)
    if (d.find('\0') != std::string::npos) return nullptr;
  return The_State->Lists.emplace_back(new Directory_List{std::move(directories)});
}

void Request(int32_t key, std::string_view file, const Directory_List* directories, size_t header) {
  if (!On || key < 0 || file.empty() || directories == nullptr) return;
  const bool absolute = file[0] == '/';
  if (!absolute && directories->Directories.empty()) return;
  if (file.find('\0') != std::string_view::npos) return;
  State_Of_Read_Ahead& s = *The_State;
  if (static_cast<size_t>(key) >= s.Request_Of_Key.size())
    s.Request_Of_Key.resize(
        std::max<size_t>(static_cast<size_t>(key) + 1, 2 * s.Request_Of_Key.size()));
  int32_t& slot = s.Request_Of_Key[static_cast<size_t>(key)];
  if (slot != 0) return;
  const int32_t i = s.Count;
  if (i / Chunk_Size >= Max_Chunks) return;
  Request_Entry*& chunk = s.Chunks[i / Chunk_Size];
  if (chunk == nullptr) chunk = new Request_Entry[Chunk_Size];
  Request_Entry& r = chunk[i % Chunk_Size];
  // An absolute name is the same path in every directory: it is queried once.
  r.Count = absolute ? 1 : static_cast<int32_t>(directories->Directories.size());
  r.Directories = directories;
  r.File.assign(file);
  r.Header = header;
  slot = i + 1;
  s.Count = i + 1;
  if (s.Prefault_End != 0) {
    const uintptr_t budget =
        s.Prefault_Begin + static_cast<uintptr_t>(s.Count) * s.Prefault_Per_Request;
    if (!s.Prefault_Refused.load()) s.Prefault_Limit.store(std::min(budget, s.Prefault_End));
  }
  s.Published.store(i + 1);
  if (s.Workers.size() < static_cast<size_t>(s.Wanted_Workers)) {
    while (s.Workers.size() < static_cast<size_t>(s.Wanted_Workers))
      s.Workers.emplace_back(Worker, &s);
  } else if (Below_Limits(s)) {
    // One more request: one worker for it.
    Wake_Workers(s, false);
  }
}

const struct statx* Take_Status(int32_t key, int32_t index, const std::string& path, bool& exists,
                                int& error) {
  if (!On) return nullptr;
  Request_Entry* r = Settled(key);
  if (r == nullptr || index < 0 || index >= r->Count) return nullptr;
  Answer* answer = r->Answer_Of(index);
  if (answer == nullptr || !answer->Queried || answer->Taken || !Is_Path(*r, index, path))
    return nullptr;
  Answer& a = *answer;
  a.Taken = true;
  exists = a.Exists;
  error = a.Error;
  return &a.Status;
}

char* Take_Text(int32_t key, const std::string& path, int64_t length, int64_t modification_time,
                int64_t& got) {
  got = 0;
  if (!On) return nullptr;
  Request_Entry* r = Settled(key);
  if (r == nullptr || r->Block == nullptr) return nullptr;
  // The text goes with the status its reader took from the same query.
  const Answer& a = *r->Answer_Of(r->Found);
  if (!a.Taken || !Is_Path(*r, r->Found, path) ||
      static_cast<int64_t>(a.Status.stx_size) != length ||
      a.Status.stx_mtime.tv_sec != modification_time)
    return nullptr;
  char* block = r->Block;
  got = r->Got;
  r->Block = nullptr;
  State_Of_Read_Ahead& s = *The_State;
  const int32_t texts = s.Waiting_Texts.fetch_sub(1) - 1;
  const int64_t bytes = s.Waiting_Bytes.fetch_sub(got) - got;
  if (s.Paused.load() && texts <= Waiting_Texts_Limit / 2 && bytes <= Waiting_Bytes_Limit / 2) {
    s.Paused.store(false);
    Wake_Workers(s, true);
  }
  return block;
}

}  // namespace Read_Ahead
