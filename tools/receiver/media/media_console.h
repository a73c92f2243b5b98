#pragma once
// The media commands of quorvel-receiver's console (run with --media):
//   media-stats                               one line: decoded frames, their
//                                             size, offers, open data channels
//   media-quality <sessionId> <w> <h> <fps>   "change-present-quality" on pc-dc-control
//   media-stop <sessionId> [code]             "stop-present" on pc-dc-control
//   touch <start|move|end|cancel> <id>:<x>,<y> [<id>:<x>,<y> ...]
//                                             one touch event on pc-dc, x and y
//                                             fractions of the shared screen
//   key <usbKeycode> <down|up>                one key event on pc-dc
//   drag <x0> <y0> <x1> <y1> [moves]          a scripted one-finger drag (id 1)
// Text the sender sends on "pc-dc-control" is printed as "media control <text>".

#include <QStringList>

#include <functional>

namespace quorvel::receiver {

class MediaAnswerer;

// Prints every message arriving on the answerer's control data channel.
void printMediaControlMessages(MediaAnswerer &answerer, std::function<void(const QString &)> print);

// Runs one console command; false when it is not a media command or fails.
bool runMediaCommand(MediaAnswerer &answerer, const QStringList &words, const std::function<void(const QString &)> &print);

} // namespace quorvel::receiver
