// Connections to the X server: errors looked at after a round trip, and a
// server that goes away noted instead of ending the process.
#pragma once

#include <X11/Xlib.h>

namespace dayarc::platform::linux_desktop {

// Opens a connection (name null: DISPLAY) whose loss is only noted; the
// process-wide error handlers are put in place first. Null when the display
// cannot be opened.
Display* OpenX11Display(const char* name);

// The protocol error code since the last ResetX11Error (Success: none).
void ResetX11Error();
int LastX11Error();

// Whether display's connection to the server was lost. From then on Xlib
// calls on it return at once with nothing.
bool X11ConnectionLost(Display* display);

// Closes a connection opened with OpenX11Display, lost or not (a lost one
// stays noted as lost: its Display is never handed out again).
void CloseX11Display(Display* display);

// Whether the server closed display's connection: a look at the socket
// that sees the end before Xlib reads it. Marks the connection lost.
bool X11ServerHungUp(Display* display);

}  // namespace dayarc::platform::linux_desktop
