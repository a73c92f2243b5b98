#pragma once
// A secondary window's hold on itself: shows, hides and closes its own
// window. The annotation window reaches its window through it (the main
// window's commands over the window link end up here too).

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quorvel {

class SubWindowController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the start-up of a secondary window")
    Q_PROPERTY(qint64 windowId READ windowId CONSTANT)

public:
    struct Operations {
        std::function<void()> show;
        std::function<void()> hide;
        // Closes the window and ends the engine.
        std::function<void()> close;
    };
    SubWindowController(qint64 windowId, Operations operations, QObject *parent = nullptr)
        : QObject(parent), m_windowId(windowId), m_ops(std::move(operations))
    {
    }

    qint64 windowId() const { return m_windowId; }
    Q_INVOKABLE void show()
    {
        if (m_ops.show)
            m_ops.show();
    }
    Q_INVOKABLE void hide()
    {
        if (m_ops.hide)
            m_ops.hide();
    }
    Q_INVOKABLE void close()
    {
        if (m_ops.close)
            m_ops.close();
    }

private:
    qint64 m_windowId;
    Operations m_ops;
};

} // namespace quorvel
