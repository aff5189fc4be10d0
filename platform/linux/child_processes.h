// The helper programs a binding starts, behind a seam: the system's, or a
// test's recording double; and what the bindings that drive them share.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

class TChildProcesses {
 public:
  virtual ~TChildProcesses() = default;

  // Runs a program to its end, as RunCommand does (an argument vector, no
  // shell, a time limit): its exit status, or -1.
  virtual int Run(const std::vector<std::string>& argv, std::string* output, int timeout_ms) = 0;

  // Starts a program that keeps running (a background drawer, an event
  // stream) and returns its process id, or -1. Its standard output is
  // discarded, or, when output_fd is given, readable without blocking from
  // the descriptor put there (the caller closes it). It is sent SIGTERM
  // when dayarc ends, however it ends, so that nothing of ours outlives us.
  virtual int Start(const std::vector<std::string>& argv, int* output_fd) = 0;
  // Whether the program still runs; one that ended is reaped.
  virtual bool Running(int pid) = 0;
  // Asks it to end (SIGTERM, then SIGKILL after a second) and reaps it.
  virtual void End(int pid) = 0;
};

TChildProcesses& SystemChildProcesses();

// The layout of a compositor that takes a picture per output: monitors
// (primary first) and the box around them as the canvas.
TDesktopLayout PerMonitorLayout(std::vector<TMonitor> monitors);

}  // namespace dayarc::platform::linux_desktop
