#pragma once
// Confines a media test process to loopback. As root the process moves into a
// network namespace of its own (only "lo", brought up here) before any thread
// starts, so no candidate can name or reach a real interface; without root the
// ICE agents are still told to gather on 127.0.0.1 only.

#include <QString>

namespace quorvel::test {

// True when the process runs in its own network namespace.
bool isolatedNetwork();
QString isolationNote();

} // namespace quorvel::test
