// A GLib main context of its own, run on a thread of its own: what is made
// while the context is the thread's default (between Enter and Leave)
// delivers its signals on that thread, never on the program's.
#pragma once

#include <glib.h>

#include <thread>

namespace dayarc::platform::linux_desktop {

class TGlibListener {
 public:
  TGlibListener();
  ~TGlibListener();
  TGlibListener(const TGlibListener&) = delete;
  TGlibListener& operator=(const TGlibListener&) = delete;

  GMainContext* Context() const { return context_; }
  // The context as the calling thread's default, and back.
  void Enter() { g_main_context_push_thread_default(context_); }
  void Leave() { g_main_context_pop_thread_default(context_); }

  // The thread that runs the loop; it takes none of the program's signals.
  void Start();
  // Ends the loop and waits for the thread; nothing runs in the context
  // after it until Drain.
  void Stop();
  // Runs what is still queued in the context (what unsubscriptions left)
  // on the calling thread, so that it goes before its objects do.
  void Drain();

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

}  // namespace dayarc::platform::linux_desktop
