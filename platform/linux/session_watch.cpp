/*
 * Turns GSettings changes and session bus events into atomic flags plus a byte in a non-blocking
 * pipe. The constructor registers its callbacks with the listener's context entered and starts the
 * listener last; the destructor stops it first and then undoes the registrations. A callback sets
 * its flag before it writes the byte, so that a reader woken by the pipe finds the flag set. A
 * vanished bus name counts as lost only after a grace period, a closed connection at once.
 */
#include "platform/linux/session_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>

#include "platform/linux/gnome_display_config.h"

namespace dayarc::platform::linux_desktop {

TSessionWatch::TSessionWatch(const std::vector<std::string>& schemas, const std::string& owner_name,
                             const std::vector<TWatchedSignal>& signals) {
  // Without the pipe there is no way to wake the loop, so nothing is registered and the listener
  // is not started; Descriptor() then gives -1.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_[0] = wake_[1] = -1;
    return;
  }
  // Signals of objects made here are delivered in the listener's context.
  listener_.Enter();
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  for (const std::string& schema_id : schemas) {
    // g_settings_new aborts the process for a schema that is not installed.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, schema_id.c_str(), TRUE) : nullptr;
    if (!schema) continue;
    g_settings_schema_unref(schema);
    GSettings* settings = g_settings_new(schema_id.c_str());
    g_signal_connect(settings, "changed", G_CALLBACK(OnChanged), this);
    settings_.push_back(settings);
  }
  std::string problem;
  if (!owner_name.empty() || !signals.empty()) {
    if (const std::optional<std::string> address = SessionBusAddress(&problem)) {
      // A connection of its own rather than the shared one of g_bus_get, so that the destructor
      // may close it.
      connection_ = g_dbus_connection_new_for_address_sync(
          address->c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
    }
    if (connection_) {
      g_dbus_connection_set_exit_on_close(connection_, FALSE);
      g_signal_connect(connection_, "closed", G_CALLBACK(OnClosed), this);
      if (!owner_name.empty()) {
        name_watch_ = g_bus_watch_name_on_connection(connection_, owner_name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                     OnAppeared, OnVanished, this, nullptr);
      }
      for (const TWatchedSignal& signal : signals) {
        subscriptions_.push_back(g_dbus_connection_signal_subscribe(
            connection_, nullptr, signal.Interface, signal.Member, nullptr, signal.FirstArgument,
            G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, this, nullptr));
      }
    }
  }
  listener_.Leave();
  listener_.Start();
}

TSessionWatch::~TSessionWatch() {
  listener_.Stop();
  listener_.Enter();
  if (grace_) {
    g_source_destroy(grace_);
    g_source_unref(grace_);
  }
  if (name_watch_) g_bus_unwatch_name(name_watch_);
  for (const unsigned subscription : subscriptions_) g_dbus_connection_signal_unsubscribe(connection_, subscription);
  for (GSettings* settings : settings_) {
    g_signal_handlers_disconnect_by_data(settings, this);
    g_object_unref(settings);
  }
  if (connection_) {
    // Disconnected before the close, whose own "closed" signal would otherwise lead to OnClosed
    // during destruction.
    g_signal_handlers_disconnect_by_data(connection_, this);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  listener_.Leave();
  // What the unsubscriptions left queued goes before this object does.
  listener_.Drain();
  for (const int fd : wake_) {
    if (fd >= 0) close(fd);
  }
}

// The pipe is drained before the flag is taken. A change between the two steps costs at most one
// needless wake; in the other order its byte could be swallowed while the flag stays set, with no
// wake to tell of it. A byte written for a loss is drained here too, so Lost() has to be asked as
// well.
bool TSessionWatch::TakeWallpaperChanged() {
  char buffer[64];
  if (wake_[0] >= 0) {
    while (read(wake_[0], buffer, sizeof(buffer)) > 0) {
    }
  }
  return changed_.exchange(false);
}

void TSessionWatch::Wake() {
  // When the pipe is full the write fails instead of blocking, and the bytes already there still
  // wake the reader.
  if (wake_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wake_[1], &byte, 1);
  }
}

void TSessionWatch::OnChanged(GSettings*, const char*, gpointer self) {
  auto* watch = static_cast<TSessionWatch*>(self);
  watch->changed_ = true;
  watch->Wake();
}

namespace {

// Long enough for `gnome-shell --replace` to take the name again; short
// enough that the exit path is done well within 5 s of the end.
constexpr unsigned kGraceMs = 1500;

}  // namespace

void TSessionWatch::OnSignal(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                             gpointer self) {
  OnChanged(nullptr, nullptr, self);
}

void TSessionWatch::OnAppeared(GDBusConnection*, const char*, const char*, gpointer self) {
  auto* watch = static_cast<TSessionWatch*>(self);
  watch->owner_seen_ = true;
  // A name gone at 0 ms and back at 900 ms cancels the timer here, before OnGone would report the
  // loss at 1500 ms.
  if (watch->grace_) {
    g_source_destroy(watch->grace_);
    g_source_unref(watch->grace_);
    watch->grace_ = nullptr;
  }
}

void TSessionWatch::OnVanished(GDBusConnection*, const char*, gpointer self) {
  auto* watch = static_cast<TSessionWatch*>(self);
  // Not there from the start (a session without it) is no end.
  if (!watch->owner_seen_ || watch->grace_) return;
  // Attached by hand because g_timeout_add would use the default context. The reference stays in
  // grace_ so that the timer can be cancelled.
  watch->grace_ = g_timeout_source_new(kGraceMs);
  g_source_set_callback(watch->grace_, OnGone, watch, nullptr);
  g_source_attach(watch->grace_, watch->listener_.Context());
}

gboolean TSessionWatch::OnGone(gpointer self) {
  auto* watch = static_cast<TSessionWatch*>(self);
  // G_SOURCE_REMOVE makes GLib drop its own reference only; the one in grace_ is given back here,
  // and the null keeps the destructor from releasing it twice.
  g_source_unref(watch->grace_);
  watch->grace_ = nullptr;
  watch->lost_ = true;
  watch->Wake();
  return G_SOURCE_REMOVE;
}

void TSessionWatch::OnClosed(GDBusConnection*, gboolean, GError*, gpointer self) {
  auto* watch = static_cast<TSessionWatch*>(self);
  watch->lost_ = true;
  watch->Wake();
}

}  // namespace dayarc::platform::linux_desktop
