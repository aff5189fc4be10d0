/*
 * Holds one process-wide callback, null until SetMessagePoll runs, so earlier polls do nothing.
 */
#include "render/message_poll.h"

namespace dayarc {
namespace {

TMessagePoll current_poll = nullptr;

}  // namespace

void SetMessagePoll(TMessagePoll poll) { current_poll = poll; }

void PollMessages() {
  if (current_poll) current_poll();
}

}  // namespace dayarc
