#pragma once

#include "SuppressedActionsView.h"

#include <QObject>
#include <QPointer>
#include <functional>

class SuppressedActionsLogManager;

// The floating "While Away" panel over the suppressed-actions log: it opens by itself half a
// second after launch when the log holds entries, and once more the first time the log changes
// during the run. Closing it only hides it; its frame is kept under its autosave name.
class SuppressedActionsPanelController : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> isApplicationActive;
        std::function<void(double seconds, const QObject* context, std::function<void()> work)> after;
        static Hooks standard();
    };

    static inline const QString frameAutosaveName = QStringLiteral("com.maroveld.trovik.suppressed.actions");
    static constexpr double launchDelay = 0.5;

    explicit SuppressedActionsPanelController(SuppressedActionsLogManager& log, Hooks hooks = Hooks::standard(),
        SuppressedActionsView::RowActions rowActions = SuppressedActionsView::RowActions::standard());
    ~SuppressedActionsPanelController() override;

    // The process's one controller, over the shared log.
    static SuppressedActionsPanelController& shared();

    // The launch path and the change handler; nothing on systems the panel does not support.
    void setUp();
    // Opens the panel, or shows it again when hidden; a visible panel is left as it is. With
    // another application in front the panel appears without taking the focus from it.
    void show();

    QWidget* panel() const { return m_panel; }
    bool didShowOnChange() const { return m_didShowOnChange; }

private:
    void makePanel();

    SuppressedActionsLogManager& m_log;
    Hooks m_hooks;
    SuppressedActionsView::RowActions m_rowActions;
    QPointer<QWidget> m_panel;
    bool m_didShowOnChange = false;
};
