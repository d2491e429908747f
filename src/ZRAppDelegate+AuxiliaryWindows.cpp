/*
 * Opens the secondary windows: history, search, quick start and the downloader debugger. The
 * search popover is built once and then toggled, while the debugger is built anew each time.
 */
#include "ZRAppDelegate.h"

#include "ui/debug/ZRDownloaderDebuggerWindowController.h"
#include "ui/history/ZRHistoryWindowController.h"
#include "ui/intro/ZRIntroWindowController.h"
#include "ui/main_window/ZRMainWindow.h"
#include "ui/search/ZRSearchAndTopDownloadsViewController.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

void ZRAppDelegate::showHistory() { ZRHistoryWindowController::shared().showWindow(); }

void ZRAppDelegate::search()
{
    if (!m_searchPopover) {
        // A popup closes by itself when the user clicks elsewhere, as a transient popover does.
        m_searchPopover = new QFrame(m_mainWindow.get(), Qt::Popup);
        auto* layout = new QVBoxLayout(m_searchPopover);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ZRSearchAndTopDownloadsViewController(m_searchPopover));
    }
    // A second call while the popover is open closes it, so one command both shows and hides it.
    if (m_searchPopover->isVisible()) {
        m_searchPopover->close();
        return;
    }
    // The size must be settled before the move, which centres the popover by its width.
    m_searchPopover->adjustSize();
    // Below the top edge of the main window, centred; on the primary screen without one.
    const QRect anchor = visibleMainWindow() ? m_mainWindow->frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
    // With a window 1000 wide at x 100, the centre is 599; a popover 400 wide then starts at 399.
    m_searchPopover->move(anchor.center().x() - m_searchPopover->width() / 2, anchor.top() + 48);
    m_searchPopover->show();
}

void ZRAppDelegate::showQuickStart()
{
    ZRIntroWindowController& intro = ZRIntroWindowController::shared();
    intro.showsAgreement = false;
    intro.runModal();
}

void ZRAppDelegate::debugDownloader()
{
    // Replaces an earlier debugger instead of reusing it; deleting null on the first call is
    // harmless.
    delete m_debugController.data();
    m_debugController = new ZRDownloaderDebuggerWindowController(this);
    m_debugController->showWindow();
}

ZRDownloaderDebuggerWindowController* ZRAppDelegate::debugController() const { return m_debugController.data(); }
