#include "ui/components/announcer.h"

#include "base/logging.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
#include <QPointer>

namespace quorvel {
namespace {

// Where the screen reader hears announcements from: a status line with no
// place on screen whose text is the latest announcement. A status line is
// what assistive technologies read politely, without interrupting.
class AnnouncementRegion : public QObject
{
public:
    using QObject::QObject;
    QString message;
};

class AnnouncementAccessible : public QAccessibleObject, public QAccessibleTextInterface
{
public:
    explicit AnnouncementAccessible(AnnouncementRegion *region) : QAccessibleObject(region), m_region(region) {}

    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::StatusBar; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_region->message : QString(); }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface *>(this) : nullptr;
    }

    // The text: read only, without selection or caret.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return m_region->message.mid(start, end - start); }
    int characterCount() const override { return int(m_region->message.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Announcements read left to right, whatever the UI language.
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return QStringLiteral("writing-mode:lr;"); // the bridge says "direction:ltr"
    }

private:
    AnnouncementRegion *m_region;
};

} // namespace

// Through Qt's accessibility bridge (AT-SPI on Linux): the text replaces the
// status line's text, as a text change and a name change a screen reader
// hears. Without an active assistive technology Qt sends nothing; the log
// line is written in every case.
void platformAnnounce(const QString &message)
{
    appLogger().info(QStringLiteral("Announcement: ") + message);
    if (!qApp)
        return;
    static QPointer<AnnouncementRegion> region;
    static QAccessible::Id id = 0;
    if (!region) {
        region = new AnnouncementRegion(qApp);
        id = QAccessible::registerAccessibleInterface(new AnnouncementAccessible(region));
    }
    QAccessibleInterface *iface = QAccessible::accessibleInterface(id);
    const QString previous = region->message;
    region->message = message;
    if (!iface || !QAccessible::isActive())
        return;
    if (!previous.isEmpty()) {
        QAccessibleTextRemoveEvent removed(iface, 0, previous);
        QAccessible::updateAccessibility(&removed);
    }
    QAccessibleTextInsertEvent inserted(iface, 0, message);
    QAccessible::updateAccessibility(&inserted);
    QAccessibleEvent renamed(iface, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

} // namespace quorvel
