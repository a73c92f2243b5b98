/*
 * Makes a dtlsdec element on a pool thread and releases it at once; no pipeline is needed to get
 * the certificate made.
 */
#include "media/rtc/dtls_warmup.h"

#include "base/logging.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include <gst/gst.h>

#include <atomic>

namespace quorvel {

void warmUpDtlsCertificate()
{
    static std::atomic<bool> started{false};
    // exchange returns the old value, so of several callers at once just one queues the work.
    if (started.exchange(true))
        return;
    QThreadPool::globalInstance()->start([] {
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        QElapsedTimer timer;
        timer.start();
        GstElement *element = gst_element_factory_make("dtlsdec", nullptr);
        if (!element) {
            appLogger().warning(QStringLiteral("DTLS warm-up: dtlsdec is missing"));
            return;
        }
        gst_object_unref(element);
        appLogger().fine(QStringLiteral("DTLS certificate ready in %1 ms").arg(timer.elapsed()));
    });
}

} // namespace quorvel
