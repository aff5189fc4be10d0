// The read end of the pipe a stop signal writes to, for the wait.
#pragma once

namespace dayarc::platform::linux_desktop {

// -1 until InstallStopRequests ran.
int StopPipeReadEnd();
void DrainStopPipe();
// Whether SIGUSR1 (a second start) asked for Config.ini to be read again
// since the last call.
bool TakeReloadRequest();

}  // namespace dayarc::platform::linux_desktop
