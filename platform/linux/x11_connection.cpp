#include "platform/linux/x11_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace dayarc::platform::linux_desktop {
namespace {

// Xlib reports protocol errors through one handler for the whole process;
// the bindings look at the last one after a round trip.
int last_x_error = Success;
// The open connections whose server went away.
std::vector<Display*> lost_connections;

void NoteLost(Display* display) {
  if (std::find(lost_connections.begin(), lost_connections.end(), display) == lost_connections.end()) {
    lost_connections.push_back(display);
  }
}

int RecordXError(Display*, XErrorEvent* event) {
  last_x_error = event->error_code;
  return 0;
}

int NoteXConnectionLost(Display* display) {
  NoteLost(display);
#ifndef DAYARC_HAVE_X_IO_ERROR_EXIT_HANDLER
  // An Xlib without an exit handler ends the process when this returns, so
  // the program's exit path cannot run; the wait looks at the socket first
  // (X11ServerHungUp), which leaves only a server that dies mid-request.
  std::fputs("Lost the connection to the X server\n", stderr);
  std::exit(-1);
#endif
  return 0;
}

#ifdef DAYARC_HAVE_X_IO_ERROR_EXIT_HANDLER
// Returning lets the request that found the end return with nothing; every
// later call on that connection does the same.
void KeepRunningAfterConnectionLost(Display* display, void*) { NoteLost(display); }
#endif

}  // namespace

Display* OpenX11Display(const char* name) {
  XSetErrorHandler(RecordXError);
  XSetIOErrorHandler(NoteXConnectionLost);
  Display* display = XOpenDisplay(name);
#ifdef DAYARC_HAVE_X_IO_ERROR_EXIT_HANDLER
  if (display) XSetIOErrorExitHandler(display, KeepRunningAfterConnectionLost, nullptr);
#endif
  return display;
}

void ResetX11Error() { last_x_error = Success; }
int LastX11Error() { return last_x_error; }

bool X11ConnectionLost(Display* display) {
  return std::find(lost_connections.begin(), lost_connections.end(), display) != lost_connections.end();
}

void CloseX11Display(Display* display) {
  if (!display) return;
  if (X11ConnectionLost(display)) {
    // Xlib has given up on a connection whose server died; XCloseDisplay on
    // it would unlock the display's lock that the failed request already
    // let go. Only the socket is closed; the few bytes of the Display stay
    // with the process, kept where a leak checker sees them held.
    static std::vector<Display*> abandoned;
    abandoned.push_back(display);
    close(ConnectionNumber(display));
    return;
  }
  XCloseDisplay(display);
}

bool X11ServerHungUp(Display* display) {
  if (X11ConnectionLost(display)) return true;
  char byte = 0;
  ssize_t got;
  do {
    got = recv(ConnectionNumber(display), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) NoteLost(display);
  return X11ConnectionLost(display);
}

}  // namespace dayarc::platform::linux_desktop
