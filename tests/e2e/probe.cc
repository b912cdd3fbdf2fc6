// Acts out what its arguments say, so that the harness can be tested:
//   out:<text>  err:<text>  cat (copy stdin to stdout)  env:<NAME>  pwd
//   args (each argument on a line)  ls (names in the current directory)
//   exit:<n>  signal:<n>  sleep:<seconds>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string v = a.substr(a.find(':') + 1);
    if (a.rfind("out:", 0) == 0) {
      std::fputs(v.c_str(), stdout);
    } else if (a.rfind("err:", 0) == 0) {
      std::fputs(v.c_str(), stderr);
    } else if (a == "cat") {
      int c;
      while ((c = std::getchar()) != EOF) std::putchar(c);
    } else if (a.rfind("env:", 0) == 0) {
      const char* e = std::getenv(v.c_str());
      std::printf("%s=%s\n", v.c_str(), e ? e : "(unset)");
    } else if (a == "pwd") {
      char buf[4096];
      std::printf("%s\n", getcwd(buf, sizeof buf) ? buf : "?");
    } else if (a == "args") {
      for (int j = 0; j < argc; ++j) std::printf("[%s]\n", argv[j]);
    } else if (a == "ls") {
      if (DIR* d = opendir(".")) {
        while (dirent* e = readdir(d)) {
          if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            std::printf("%s\n", e->d_name);
          }
        }
        closedir(d);
      }
    } else if (a.rfind("exit:", 0) == 0) {
      if (std::fflush(stdout) != 0) return 99;
      return std::atoi(v.c_str());
    } else if (a.rfind("signal:", 0) == 0) {
      std::fflush(stdout);
      raise(std::atoi(v.c_str()));
    } else if (a.rfind("sleep:", 0) == 0) {
      sleep(static_cast<unsigned>(std::atoi(v.c_str())));
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 98;
}
