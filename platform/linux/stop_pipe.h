// The read end of the pipe a stop signal writes to, for the wait.
#pragma once

namespace dayarc::platform::linux_desktop {

// -1 until InstallStopRequests ran.
int StopPipeReadEnd();
void DrainStopPipe();
// Whether SIGUSR1 asked for a frame since the last call.
bool TakeFrameRequest();

}  // namespace dayarc::platform::linux_desktop
