#include "tests/e2e/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace E2e {

namespace {

std::string Make_Temp_Dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp == '/') ? tmp : "/tmp";
  std::string templ = base + "/vorn-e2e-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << templ << ": " << std::strerror(errno);
    return {};
  }
  return templ;
}

void Make_Parents(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0777);
  }
}

std::string Name_Of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The base environment with the changes applied.
std::vector<std::string> Environment_For(const Run_Options& o, const std::string& work_dir) {
  std::vector<std::string> env;
  if (!o.Replace_Environment) env = Base_Environment(work_dir);
  for (const std::string& change : o.Env) {
    std::string name = Name_Of(change);
    std::erase_if(env, [&](const std::string& e) { return Name_Of(e) == name; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (std::string& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

// In the child: puts `path` on descriptor `fd`, or exits with 127.
void Redirect(const std::string& path, int flags, int fd) {
  int f = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (f < 0 || ::dup2(f, fd) < 0) ::_exit(127);
}

}  // namespace

std::string Stage_Dir() {
  const char* dir = std::getenv("VORN_STAGE_DIR");
  if (dir == nullptr || *dir == '\0') {
    ADD_FAILURE() << "VORN_STAGE_DIR is not set";
    return {};
  }
  return dir;
}

std::string Stage_Program(std::string_view tool) {
  return Stage_Dir() + "/bin/" + std::string(tool);
}

std::vector<std::string> Base_Environment(const std::string& work_dir) {
  return {
      "PATH=" + Stage_Dir() + "/bin:/usr/bin:/bin",
      "HOME=" + work_dir,
      "TMPDIR=" + work_dir,
      "LC_ALL=C",
  };
}

Run_Result Run(const std::string& program, const Run_Options& o) {
  Run_Result result;
  std::string own_dir;
  std::string work_dir = o.Work_Dir;
  if (work_dir.empty()) work_dir = own_dir = Make_Temp_Dir();
  // Captured streams and standard input live outside the work directory, so
  // that the program sees only what the test put there.
  Temp_Dir capture;
  if (work_dir.empty() || capture.Path().empty()) {
    result.Error = "no temporary directory";
    return result;
  }
  for (const auto& [name, contents] : o.Files) {
    std::string path = work_dir + "/" + name;
    Make_Parents(path);
    Write_File(path, contents);
  }
  std::string out_path = o.Stdout_File.empty() ? capture / "stdout" : o.Stdout_File;
  std::string err_path = capture / "stderr";
  std::string in_path = "/dev/null";
  if (o.Stdin) {
    in_path = capture / "stdin";
    Write_File(in_path, *o.Stdin);
  }

  std::vector<std::string> argv_texts{o.Argv0.empty() ? program : o.Argv0};
  argv_texts.insert(argv_texts.end(), o.Args.begin(), o.Args.end());
  std::vector<std::string> env_texts = Environment_For(o, work_dir);
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env_texts);

  pid_t pid = ::fork();
  if (pid < 0) {
    result.Error = std::string("fork: ") + std::strerror(errno);
  } else if (pid == 0) {
    Redirect(in_path, O_RDONLY, 0);
    Redirect(out_path, O_WRONLY | O_CREAT | O_TRUNC, 1);
    Redirect(err_path, O_WRONLY | O_CREAT | O_TRUNC, 2);
    if (::chdir(work_dir.c_str()) != 0) ::_exit(127);
    ::execve(program.c_str(), argv.data(), envp.data());
    const char msg[] = "e2e harness: exec failed\n";
    (void)!::write(2, msg, sizeof msg - 1);
    ::_exit(127);
  } else {
    const timespec pause{0, 2'000'000};
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    int status = 0;
    for (;;) {
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (done < 0 && errno != EINTR) {
        result.Error = std::string("waitpid: ") + std::strerror(errno);
        break;
      }
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      if (!result.Timed_Out && now.tv_sec - start.tv_sec >= o.Timeout_Seconds) {
        result.Timed_Out = true;
        ::kill(pid, SIGKILL);
      }
      ::nanosleep(&pause, nullptr);
    }
    if (WIFEXITED(status)) {
      result.Status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result.Signal = WTERMSIG(status);
      result.Status = 128 + result.Signal;
    }
  }
  if (o.Stdout_File.empty()) result.Stdout = Read_File(out_path);
  result.Stderr = Read_File(err_path);
  if (!own_dir.empty()) Remove_Tree(own_dir);
  return result;
}

Run_Result Run_Tool(std::string_view tool, const Run_Options& options) {
  return Run(Stage_Program(tool), options);
}

void Expect_Case(std::string_view tool, const Case& c) {
  Run_Options o;
  o.Args = c.Args;
  o.Env = c.Env;
  o.Stdin = c.Stdin;
  o.Stdout_File = c.Stdout_File;
  Run_Result r = Run_Tool(tool, o);
  SCOPED_TRACE(std::string(tool) + ": " + c.Name);
  EXPECT_EQ(r.Error, "");
  EXPECT_FALSE(r.Timed_Out);
  if (c.Stdout_File.empty()) {
    EXPECT_EQ(r.Stdout, c.Stdout);
  }
  EXPECT_EQ(r.Stderr, c.Stderr);
  EXPECT_EQ(r.Status, c.Status);
}

void Expect_Cases(std::string_view tool, const std::vector<Case>& cases) {
  for (const Case& c : cases) Expect_Case(tool, c);
}

Temp_Dir::Temp_Dir() : Path_(Make_Temp_Dir()) {}

Temp_Dir::~Temp_Dir() {
  if (!Path_.empty()) Remove_Tree(Path_);
}

std::string Temp_Dir::operator/(std::string_view name) const {
  return Path_ + "/" + std::string(name);
}

void Write_File(const std::string& path, std::string_view contents) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    ADD_FAILURE() << "cannot create " << path << ": " << std::strerror(errno);
    return;
  }
  const char* p = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ADD_FAILURE() << "cannot write " << path;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
}

std::string Read_File(const std::string& path) {
  std::string text;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

bool File_Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void Remove_Tree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    ::chmod(path.c_str(), st.st_mode | S_IRWXU);  // read-only trees too
    if (DIR* d = ::opendir(path.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") Remove_Tree(path + "/" + name);
      }
      ::closedir(d);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

}  // namespace E2e
