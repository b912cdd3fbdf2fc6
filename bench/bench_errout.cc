// Posting tool messages in random location order: the time per message for
// growing numbers of messages, which may grow at most logarithmically.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "source/erroutc.h"
#include "source/errutil.h"
#include "source/message_test_setup.h"
#include "source/sinput.h"

namespace {

// The text is 200,000 lines of 8 bytes, so 1,600,000 bytes. Post_Random draws offsets from this
// product, so both constants must match the line that main writes.
constexpr int Lines = 200'000;
constexpr int Line_Length = 8;  // "x := 1;\n"

// Posts Count messages at random locations; nanoseconds per message.
double Post_Random(int count, Types::Source_Ptr first, uint32_t seed) {
  // Each run starts from a reset, so that messages of a smaller count do not lengthen the chain
  // that the next one is timed on.
  Errutil::Reset_Tool_Messages();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> offset(0, Lines * Line_Length - 1);
  std::vector<Types::Source_Ptr> flags(count);
  // Locations are drawn before the clock starts, which keeps the generator's cost out of the
  // result. Offsets run from 0 to 1,599,999 and may repeat.
  for (Types::Source_Ptr& f : flags) f = first + offset(random);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i)
    Errutil::Post_Message_At((i & 3) == 0 ? "unexpected token" : "!unexpected token?", flags[i]);
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / count;
}

}  // namespace

int main() {
  Message_Testing::Initialize_Message_Units();

  const std::string dir = Bench_Support::Make_Dir("bench-errout");
  std::string path = dir + "/big.adb";
  std::string text;
  for (int i = 0; i < Lines; ++i) text += "x := 1;\n";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 1;
  close(fd);
  Types::Source_Index s = Sinput::C::Load_File(path);
  Bench_Support::Remove_Tree(dir);
  if (s == Sinput::No_Source) return 1;
  // Set before the loop below, which reads through Scanned_Text; Skip_Line_End is handed only the
  // position and a flag.
  Sinput::Scanned_Source = s;
  Sinput::Scanned_Text = Sinput::Text_Of(s);
  // The header has no increment: Skip_Line_End must move p past the line end, and other characters
  // advance it by one.
  for (Types::Source_Ptr p = Sinput::Scanned_Text.First; p < Sinput::Scanned_Text.Last;) {
    if (Sinput::Char_At(Sinput::Scanned_Text, p) == '\n') {
      bool ended = false;
      Sinput::Skip_Line_End(p, ended);
    } else {
      ++p;
    }
  }

  double first_ns = 0;
  // Runs 12,500, 25,000, 50,000 and 100,000 messages. Purely logarithmic growth would end near
  // x1.22, as log2 goes from about 13.6 to 16.6.
  for (int count = 12'500; count <= 100'000; count *= 2) {
    double ns = Post_Random(count, Sinput::Text_First_Of(s), 12345u + count);
    if (first_ns == 0) first_ns = ns;
    std::printf("tool messages: %6d posted in random order: %.1f ns per message (x%.2f)\n", count,
                ns, ns / first_ns);
  }
  std::printf("tool messages: %d kept in the chain of the last run\n",
              Erroutc::Error_Count + Erroutc::Warning_Count);
  return 0;
}
