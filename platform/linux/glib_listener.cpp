#include "platform/linux/glib_listener.h"

#include <signal.h>

namespace dayarc::platform::linux_desktop {

TGlibListener::TGlibListener() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {}

TGlibListener::~TGlibListener() {
  Stop();
  Drain();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void TGlibListener::Start() {
  if (thread_.joinable()) return;
  // Stop signals go to the program's own thread, not to the listener.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void TGlibListener::Stop() {
  if (!thread_.joinable()) return;
  // Quit from inside the loop: a quit before the thread got to run the loop
  // would be forgotten.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_, nullptr);
  g_source_attach(quit, context_);
  g_source_unref(quit);
  thread_.join();
}

void TGlibListener::Drain() {
  Enter();
  while (g_main_context_iteration(context_, FALSE)) {
  }
  Leave();
}

}  // namespace dayarc::platform::linux_desktop
