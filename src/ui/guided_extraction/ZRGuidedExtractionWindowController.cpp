#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include "Platform/Workspace.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
std::unique_ptr<ZRGuidedExtractionWindowController>& instance()
{
    static std::unique_ptr<ZRGuidedExtractionWindowController> controller;
    // Its window must go while the application can still tear widgets down.
    static const bool cleanupRegistered = [] {
        qAddPostRoutine([] { controller.reset(); });
        return true;
    }();
    Q_UNUSED(cleanupRegistered);
    return controller;
}

bool isWebLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}
} // namespace

ZRGuidedExtractionWindowController::ZRGuidedExtractionWindowController()
    : m_window(std::make_unique<QWidget>())
    , m_statusLabel(new QLabel(m_window.get()))
{
    m_window->setWindowTitle(Localized("User-Guided Extraction"));
    m_window->resize(900, 640);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->addWidget(m_statusLabel);
    m_window->installEventFilter(this);
}

ZRGuidedExtractionWindowController::~ZRGuidedExtractionWindowController() = default;

ZRGuidedExtractionWindowController* ZRGuidedExtractionWindowController::shared() { return instance().get(); }

void ZRGuidedExtractionWindowController::setShared(std::unique_ptr<ZRGuidedExtractionWindowController> controller)
{
    instance() = std::move(controller);
}

ZRGuidedExtractionWindowController& ZRGuidedExtractionWindowController::ensureShared()
{
    if (!instance())
        instance() = std::make_unique<ZRGuidedExtractionWindowController>();
    return *instance();
}

void ZRGuidedExtractionWindowController::show() { ensureShared().showWindow(); }

void ZRGuidedExtractionWindowController::openURLInUserGuidedExtraction(const QUrl& url)
{
    ZRGuidedExtractionWindowController& controller = ensureShared();
    controller.loadURL(url);
    controller.showWindow();
}

void ZRGuidedExtractionWindowController::loadURL(const QUrl& url)
{
    const QString loggable = url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (!isWebLink(url)) {
        ZRLog(QStringLiteral("User-guided extraction refuses a link that is not a web link: %1").arg(loggable));
        return;
    }
    m_currentURL = url;
    // The built-in browser is not there yet; the desktop's browser shows the page meanwhile.
    ZRLog(QStringLiteral("Opening %1 in the web browser").arg(loggable));
    Platform::Workspace::shared().open(url);
    m_statusLabel->setText(Localized("%1 was opened in your web browser.").arg(url.host()));
}

bool ZRGuidedExtractionWindowController::windowShouldClose(QWidget*)
{
    if (m_listedResultCount < resultCountWorthAWarning || !ZREnginePreferences::warnWhenClosingUGEWithResults.get())
        return true;
    ZRAlert alert;
    alert.messageText = Localized("There are multiple results that you haven't added to the queue yet. Do you want to close this window?");
    alert.informativeText = Localized("Closing this window will discard those results.");
    alert.showsSuppressionButton = true;
    alert.buttons = { Localized("Cancel"), Localized("Close") };
    const ZRAlertResult result = ZRAlertPresenter::shared().runModal(alert);
    if (result.suppressionButtonChecked)
        ZRPreferences::shared().perform([] { ZREnginePreferences::warnWhenClosingUGEWithResults.set(false); });
    return result.response == ZRAlertSecondButtonReturn;
}

void ZRGuidedExtractionWindowController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool ZRGuidedExtractionWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window.get() || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    if (!windowShouldClose(m_window.get())) {
        event->ignore();
        return true;
    }
    // Forgotten once the close has run its course; the next request makes a fresh window.
    QTimer::singleShot(0, [closing = QPointer<ZRGuidedExtractionWindowController>(this)] {
        if (closing && instance().get() == closing)
            instance().reset();
    });
    return QObject::eventFilter(watched, event);
}
