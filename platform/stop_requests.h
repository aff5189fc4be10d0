// Polite stops: signals on Linux, console events and window messages on
// Windows.
#pragma once



namespace dayarc::platform {

// From now on SIGTERM, SIGINT and SIGHUP (Linux), console control events and
// WM_CLOSE / WM_ENDSESSION (Windows) only mark a polite stop, which the
// desktop's WaitUntil and StopRequested report.
void InstallStopRequests();
bool PoliteStopRequested();

}  // namespace dayarc::platform
