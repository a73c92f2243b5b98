#pragma once
// The receiver's SRTP multicast stream, for the remote screen's multicast
// mode: a moving test picture, H.264, RTP with a fixed SSRC, SRTP
// (AES-128-ICM, HMAC-SHA1-80) to a multicast group's video port, and beside
// it (unless left out) a test tone, Opus over RTP at 48 kHz (payload type 97,
// the next SSRC) with the same key and salt, to the audio port. Meant for a private
// network namespace only (the group is routed on its veth or lo there).

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>

typedef struct _GstElement GstElement;

namespace quorvel::receiver {

class MulticastSender : public QObject
{
    Q_OBJECT
public:
    struct Options {
        QString group = QStringLiteral("239.255.77.1");
        int videoPort = 5004;
        int audioPort = 5006;
        quint32 ssrc = 0x11223344;
        QSize videoSize{1280, 720};
        // The test tone's frequency; 0: no sound.
        int toneHz = 880;
        // The outgoing interface; the route's when empty.
        QString interfaceName;
    };

    explicit MulticastSender(Options options, QObject *parent = nullptr);
    ~MulticastSender() override;

    // A fresh key (16 bytes) and salt (14 bytes), then the stream.
    bool start();
    void stop();
    bool running() const { return m_pipeline != nullptr; }

    const Options &options() const { return m_options; }
    QByteArray key() const { return m_key; }
    QByteArray salt() const { return m_salt; }

private:
    Options m_options;
    QByteArray m_key;
    QByteArray m_salt;
    GstElement *m_pipeline = nullptr;
};

} // namespace quorvel::receiver
