#pragma once
// Chooses the page that the home route shows from ViewState or, while the demo
// mode is on, from the demo view state. The QML side loads `page` by name; a page
// keeps its state only while consecutive rebuilds name the same page.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "common/view_state.h"
#include "ui/pages/demo/sharing_state_model.h"

namespace quorvel {

struct PageChoice {
    QString page;            // component name; empty = nothing shown
    QVariantMap properties;  // set on the page at every rebuild
    bool showsIdleControls = false; // settings button and hidden debug entry
};

PageChoice choosePage(ViewState state, bool demoMode, V3DemoViewState demoState);

class PageSwitcher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvel::ViewStateNotifier *viewStateNotifier READ viewStateNotifier WRITE
                   setViewStateNotifier NOTIFY sourcesChanged)
    Q_PROPERTY(quorvel::SharingStateModel *sharingStateModel READ sharingStateModel WRITE
                   setSharingStateModel NOTIFY sourcesChanged)
    Q_PROPERTY(QString page READ page NOTIFY rebuilt)
    Q_PROPERTY(QVariantMap pageProperties READ pageProperties NOTIFY rebuilt)
    Q_PROPERTY(bool showsIdleControls READ showsIdleControls NOTIFY rebuilt)

public:
    explicit PageSwitcher(QObject *parent = nullptr);

    ViewStateNotifier *viewStateNotifier() const { return m_viewState; }
    void setViewStateNotifier(ViewStateNotifier *notifier);
    SharingStateModel *sharingStateModel() const { return m_sharing; }
    void setSharingStateModel(SharingStateModel *model);

    QString page() const { return m_choice.page; }
    QVariantMap pageProperties() const { return m_choice.properties; }
    bool showsIdleControls() const { return m_choice.showsIdleControls; }

Q_SIGNALS:
    void sourcesChanged();
    // Every rebuild, also when the page stays the same.
    void rebuilt();

private:
    void rebuild();

    QPointer<ViewStateNotifier> m_viewState;
    QPointer<SharingStateModel> m_sharing;
    PageChoice m_choice;
};

} // namespace quorvel
