// A scripted process runner for unit tests of callers of the process
// services: it records every start, lets each child end with a status the
// test chooses, in an order the test chooses, and can stage failures that a
// real run cannot (a start that fails, a wait that finds no child).
//
//   Process_Services::Fake_Process_Runner fake;
//   fake.Exit_Status = [](const auto& start) { return start.Arguments[0] == "bad.adb" ? 1 : 0; };
//   Process_Services::Set_Runner(&fake);
//   ... code under test ...
//   Process_Services::Set_Runner(nullptr);
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/process_services.h"

namespace Process_Services {

class Fake_Process_Runner : public Runner {
 public:
  struct Start {
    std::string Program;
    std::vector<std::string> Arguments;
    Spawn_Options Options;
    Process_Id Pid;  // Invalid_Pid when the start was made to fail
  };

  // Every start, in order.
  std::vector<Start> Starts;
  // Every signal sent: (pid, hard).
  std::vector<std::pair<Process_Id, bool>> Kills;

  // The exit status of a started child (0 by default); a status above 128
  // reports the child as ended by signal (status - 128), as the platform's
  // runner reports it.
  std::function<int(const Start&)> Exit_Status = [](const Start&) { return 0; };
  // True makes the start fail (Spawn gives Invalid_Pid).
  std::function<bool(const Start&)> Start_Fails = [](const Start&) { return false; };
  // Which running child a wait for any child reports: an index into the
  // running children in start order (0, the oldest, by default).
  std::function<size_t(const std::vector<Process_Id>& running)> Next_To_End =
      [](const std::vector<Process_Id>&) { return size_t{0}; };
  // Called when a start is made, before it is recorded as running (for
  // example to write the files a compiler would write).
  std::function<void(const Start&)> On_Start = [](const Start&) {};
  // Outcomes forced on the next waits, before any child is reported.
  std::vector<Wait_Result::Outcome_Kind> Forced_Wait_Outcomes;

  // The children started and not yet reported by a wait.
  const std::vector<Process_Id>& Running() const { return Running_Pids; }

  Process_Id Spawn(const std::string& program, const std::vector<std::string>& arguments,
                   const Spawn_Options& options) override {
    Start s{program, arguments, options, Invalid_Pid};
    if (Start_Fails(s)) {
      Starts.push_back(s);
      return Invalid_Pid;
    }
    s.Pid = Next_Pid++;
    On_Start(s);
    Starts.push_back(s);
    Running_Pids.push_back(s.Pid);
    return s.Pid;
  }

  Wait_Result Wait(Process_Id pid) override {
    Wait_Result r;
    if (!Forced_Wait_Outcomes.empty()) {
      r.Outcome = Forced_Wait_Outcomes.front();
      Forced_Wait_Outcomes.erase(Forced_Wait_Outcomes.begin());
      return r;
    }
    if (Running_Pids.empty()) {
      r.Outcome = Wait_Result::No_Child;
      return r;
    }
    size_t index = 0;
    if (pid == -1) {
      index = Next_To_End(Running_Pids);
      if (index >= Running_Pids.size()) index = 0;
    } else {
      index = Running_Pids.size();
      for (size_t i = 0; i < Running_Pids.size(); ++i)
        if (Running_Pids[i] == pid) index = i;
      if (index == Running_Pids.size()) {
        r.Outcome = Wait_Result::No_Child;
        return r;
      }
    }
    Process_Id done = Running_Pids[index];
    Running_Pids.erase(Running_Pids.begin() + static_cast<long>(index));
    int status = 0;
    for (const Start& s : Starts)
      if (s.Pid == done) status = Exit_Status(s);
    r.Outcome = Wait_Result::Child_Ended;
    r.Pid = done;
    r.Status = status;
    r.Signal = status > 128 ? status - 128 : 0;
    r.Success = status == 0;
    return r;
  }

  bool Kill(Process_Id pid, bool hard) override {
    Kills.emplace_back(pid, hard);
    return true;
  }

 private:
  std::vector<Process_Id> Running_Pids;
  Process_Id Next_Pid = 1000;
};

}  // namespace Process_Services
