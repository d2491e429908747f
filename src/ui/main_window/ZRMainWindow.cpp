/*
 * Sets up the application's top-level window and fills it with the queue interface on request.
 * Until loadQueueView() has run, canvas and queueManager() are null, so callers have to check
 * them. Closing is refused here and passed on as closeRequested().
 */
#include "ui/main_window/ZRMainWindow.h"

#include "ui/main_window/ZRMainWindowContentView.h"
#include "ui/main_window/ZRMainWindowQueueManager.h"
#include "ui/util/ZRDragOperationProcessor.h"

#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRWindowFrameAutosave.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>

ZRMainWindow::ZRMainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Trovik"));
    resize(720, 480);
    ZRWindowFrameAutosave::attach(this, QStringLiteral("ZRMainWindow"));
    ZRAlertPresenter::setMainWindow(this);
    // Fields inside the window take their own paste first.
    auto* paste = new QAction(this);
    paste->setShortcut(QKeySequence::Paste);
    connect(paste, &QAction::triggered, this, &ZRMainWindow::paste);
    addAction(paste);
}

void ZRMainWindow::loadQueueView()
{
    // The content view and its controller are built once; a second call while the controller lives
    // changes nothing.
    if (m_queueManager)
        return;
    auto* content = new ZRMainWindowContentView(this);
    setCentralWidget(content);
    canvas = content->canvas();
    m_queueManager = content->queueManager();
}

ZRMainWindowQueueManager* ZRMainWindow::queueManager() const { return m_queueManager; }

void ZRMainWindow::paste() { ZRDragOperationProcessor().handlePasteboardContent(QApplication::clipboard()->mimeData()); }

void ZRMainWindow::bringToFront()
{
    // show() comes first because activateWindow() has no effect on a hidden window.
    show();
    raise();
    activateWindow();
}

void ZRMainWindow::closeEvent(QCloseEvent* event)
{
    // The delegate decides; the window closes when the application quits.
    event->ignore();
    Q_EMIT closeRequested();
}
