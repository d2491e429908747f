/*
 * Hosts one pop-up's web view in a window of its own and runs the close action once when that
 * window closes. The constructor places the view before it runs the load action. A close by the
 * user or through close() ends in windowWillClose, which runs the close action and then lets go of
 * the view; a controller destroyed without that step detaches the view itself.
 */
#include "ui/guided_extraction/ZRAuxiliaryWebViewWindowController.h"

#include <QEvent>
#include <QVBoxLayout>

ZRAuxiliaryWebViewWindowController::ZRAuxiliaryWebViewWindowController(QWidget* webView,
    const std::function<void(QObject*)>& loadAction, const std::function<void(QObject*)>& closeAction)
    : m_window(std::make_unique<QWidget>())
    , m_webView(webView)
    , m_closeAction(closeAction)
{
    m_window->resize(800, 600);
    m_window->installEventFilter(this);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView);
    QObject::connect(webView, &QWidget::windowTitleChanged, m_window.get(), &QWidget::setWindowTitle);
    loadAction(webView);
}

ZRAuxiliaryWebViewWindowController::~ZRAuxiliaryWebViewWindowController()
{
    // The provider ends the pop-up's page; the view is not the window's to delete.
    if (m_webView)
        m_webView->setParent(nullptr);
}

void ZRAuxiliaryWebViewWindowController::show() { m_window->show(); }

void ZRAuxiliaryWebViewWindowController::close()
{
    // A visible window gets here again through its close event in eventFilter; a hidden one runs
    // the step directly.
    if (m_window->isVisible())
        m_window->close();
    else if (m_closeAction)
        windowWillClose();
}

bool ZRAuxiliaryWebViewWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.get() && event->type() == QEvent::Close && m_closeAction)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void ZRAuxiliaryWebViewWindowController::windowWillClose()
{
    // Emptied before the call, so a close arriving while the action runs cannot start it a second
    // time.
    const std::function<void(QObject*)> closeAction = std::move(m_closeAction);
    m_closeAction = nullptr;
    // The action may delete the view; the QPointer is then null and the detaching is skipped.
    QPointer<QWidget> view = m_webView;
    closeAction(view);
    if (view)
        view->setParent(nullptr);
    m_webView = nullptr;
}

DIRUvuz::AuxilliaryWebViewControllerFactory ZRAuxiliaryWebViewWindowController::factory()
{
    return [](QObject* webView, const std::function<void(QObject*)>& loadAction, const std::function<void(QObject*)>& closeAction)
               -> DIRUvuz::AuxilliaryWebViewController* {
        auto* view = qobject_cast<QWidget*>(webView);
        return view ? new ZRAuxiliaryWebViewWindowController(view, loadAction, closeAction) : nullptr;
    };
}
