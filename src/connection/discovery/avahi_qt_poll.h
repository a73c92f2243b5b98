#pragma once
// Avahi's poll interface on the Qt event loop: file watches become socket
// notifiers and time-outs single-shot timers, so every Avahi callback runs on
// the thread that owns the adapter (the UI thread), inside its event loop.

struct AvahiPoll;

namespace quorvel {

class AvahiQtPoll
{
public:
    AvahiQtPoll();
    ~AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll &) = delete;
    AvahiQtPoll &operator=(const AvahiQtPoll &) = delete;

    const AvahiPoll *api() const;

private:
    struct Api;
    Api *m_api;
};

} // namespace quorvel
