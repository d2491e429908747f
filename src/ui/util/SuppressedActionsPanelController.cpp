#include "SuppressedActionsPanelController.h"

#include "Platform/SystemVersion.h"
#include "TrovikCore/history/SuppressedActionsLogManager.h"
#include "ZRCore/ZRDispatch.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRWindowFrameAutosave.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

SuppressedActionsPanelController::Hooks SuppressedActionsPanelController::Hooks::standard()
{
    return { [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
        [](double seconds, const QObject* context, std::function<void()> work) { ZRDispatch::onMain(seconds, context, std::move(work)); } };
}

SuppressedActionsPanelController::SuppressedActionsPanelController(
    SuppressedActionsLogManager& log, Hooks hooks, SuppressedActionsView::RowActions rowActions)
    : m_log(log)
    , m_hooks(std::move(hooks))
    , m_rowActions(std::move(rowActions))
{
}

SuppressedActionsPanelController::~SuppressedActionsPanelController()
{
    m_log.setChangeHandler({});
    delete m_panel;
}

SuppressedActionsPanelController& SuppressedActionsPanelController::shared()
{
    // Kept until the process ends, like the panel it holds.
    static auto* controller = new SuppressedActionsPanelController(SuppressedActionsLogManager::shared());
    return *controller;
}

void SuppressedActionsPanelController::setUp()
{
    if (!Platform::SystemVersion::isAtLeast(14))
        return;
    if (!m_log.actions().isEmpty())
        m_hooks.after(launchDelay, this, [this] { show(); });
    m_log.setChangeHandler([this] {
        if (m_didShowOnChange)
            return;
        m_didShowOnChange = true;
        show();
    });
}

void SuppressedActionsPanelController::show()
{
    if (m_panel && m_panel->isVisible())
        return;
    if (!m_panel)
        makePanel();
    const bool inFront = m_hooks.isApplicationActive();
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating, !inFront);
    m_panel->show();
    if (inFront) {
        m_panel->raise();
        m_panel->activateWindow();
    }
}

void SuppressedActionsPanelController::makePanel()
{
    // A floating utility window that belongs to no other window.
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    panel->setObjectName(QStringLiteral("whileAwayPanel"));
    panel->setWindowTitle(Localized("While Away"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new SuppressedActionsView(m_log, m_rowActions, panel);
    layout->addWidget(view);
    panel->setMinimumSize(view->minimumSizeHint().expandedTo(QSize(260, 0)));

    QRect frame(0, 0, 260, 480);
    // Without a screen the window system places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    panel->setGeometry(frame);
    ZRWindowFrameAutosave::attach(panel, frameAutosaveName);
    m_panel = panel;
}
