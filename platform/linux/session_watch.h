// What a GSettings desktop lives on and what it announces, heard on a small
// thread of its own: the `changed` signal of the schemas that hold the
// wallpaper (the same as `gsettings monitor SCHEMA`), and the bus name of
// the program that draws the desktop (the same as
// `gdbus monitor --session --dest NAME`), whose end is the end of the
// session. Both wake the update loop through one descriptor.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/linux/glib_listener.h"

namespace dayarc::platform::linux_desktop {

// A signal on the session bus that announces a change of the wallpaper.
struct TWatchedSignal {
  const char* Interface;
  const char* Member;
  // The first argument it must carry (a settings channel), null for any.
  const char* FirstArgument;
};

class TSessionWatch {
 public:
  // schemas: those whose changes are announced (one missing from the
  // system is left out); owner_name: the bus name whose end means the
  // session is over, "" for none; signals: more announcements. Without a
  // session bus only the schemas are watched.
  TSessionWatch(const std::vector<std::string>& schemas, const std::string& owner_name,
                const std::vector<TWatchedSignal>& signals = {});
  ~TSessionWatch();
  TSessionWatch(const TSessionWatch&) = delete;
  TSessionWatch& operator=(const TSessionWatch&) = delete;

  // Readable when something came; -1 when nothing can come.
  int Descriptor() const { return wake_[0]; }
  // Whether a watched schema changed since the last call (drains the
  // descriptor).
  bool TakeWallpaperChanged();
  // Whether the owner was on the bus and left it for more than a moment (a
  // shell replacing itself comes back), or the bus itself ended.
  bool Lost() const { return lost_; }

 private:
  static void OnChanged(GSettings*, const char*, gpointer self);
  static void OnAppeared(GDBusConnection*, const char*, const char*, gpointer self);
  static void OnVanished(GDBusConnection*, const char*, gpointer self);
  static void OnClosed(GDBusConnection*, gboolean, GError*, gpointer self);
  static gboolean OnGone(gpointer self);
  static void OnSignal(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                       gpointer self);
  void Wake();

  TGlibListener listener_;
  GDBusConnection* connection_ = nullptr;
  unsigned name_watch_ = 0;
  std::vector<unsigned> subscriptions_;
  GSource* grace_ = nullptr;
  std::vector<GSettings*> settings_;
  std::atomic<bool> changed_{false};
  std::atomic<bool> owner_seen_{false};
  std::atomic<bool> lost_{false};
  int wake_[2] = {-1, -1};
};

}  // namespace dayarc::platform::linux_desktop
