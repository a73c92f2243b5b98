// The virtual-display plug-in on Linux: a stand-in. An X server cannot be
// asked for an extra monitor that a capture would then find as a screen of
// its own (RandR monitors over a wider framebuffer need a real output and a
// window manager that honours them), so Screen extension is not offered.

#include "media/plugins/virtual_display.h"

#include "base/logging.h"

namespace quorvel {
namespace {

class StandInVirtualDisplayPlugin final : public IVirtualDisplayPlugin
{
public:
    void invoke(const QString &method, const QVariantMap &, Reply reply) override
    {
        if (method == u"initialize") {
            appLogger().info(QStringLiteral("Virtual display: stand-in, this platform has no virtual-display "
                                            "driver; Screen extension is not offered"));
            reply(VirtualDisplayReply::of(true));
        } else if (method == u"isSupported" || method == u"startVirtualDisplay") {
            appLogger().info(QStringLiteral("Virtual display: stand-in, \"%1\" answers false").arg(method));
            reply(VirtualDisplayReply::of(false));
        } else if (method == u"stopVirtualDisplay") {
            reply(VirtualDisplayReply::of(QVariant()));
        } else {
            reply(VirtualDisplayReply::failure(QStringLiteral("unknown method \"%1\"").arg(method)));
        }
    }
};

} // namespace

std::unique_ptr<IVirtualDisplayPlugin> createVirtualDisplayPlugin()
{
    return std::make_unique<StandInVirtualDisplayPlugin>();
}

} // namespace quorvel
