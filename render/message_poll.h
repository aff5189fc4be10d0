// The long pixel loops serve the system's message queue once per row. The
// scene knows nothing of the system: the program installs the poll here.
#pragma once

namespace dayarc {

using TMessagePoll = void (*)();

// nullptr installs a poll that does nothing.
void SetMessagePoll(TMessagePoll poll);

void PollMessages();

}  // namespace dayarc
