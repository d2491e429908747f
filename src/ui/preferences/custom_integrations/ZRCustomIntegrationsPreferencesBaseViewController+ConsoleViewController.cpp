/*
 * Shows a single console window fed by the log handler of the integrations. The handler passes
 * each message to a Feed, which stamps it and adds it to a pending string under a mutex. The first
 * line of a batch queues a flush on the GUI thread, and that flush moves the whole batch into the
 * text view. The window owns the Feed, while the handler and queued calls hold it weakly, so late
 * messages are dropped once the window is gone.
 */
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController+ConsoleViewController.h"

#include "TrovikCore/integration/CustomIntegration.h"
#include "ZRCoreUI/ZRSystemImage.h"
#include "ZRCoreUI/ZRWindowFrameAutosave.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QToolBar>

using ConsoleViewController = ZRCustomIntegrationsPreferencesBaseViewController::ConsoleViewController;

namespace {
QPointer<ConsoleViewController> sharedConsole;
}

// Lines logged on any thread wait here until the GUI thread adds them to the text.
struct ConsoleViewController::Feed {
    // Guards pending and flushScheduled, which logging threads share with the GUI thread.
    QMutex mutex;
    QElapsedTimer clock;
    QString pending;
    bool flushScheduled = false;
    QPointer<ConsoleViewController> console; // GUI thread only

    void receive(const std::weak_ptr<Feed>& self, const QString& message)
    {
        QMutexLocker locker(&mutex);
        // Timed under the lock, so times rise in the order the lines appear.
        pending += linePrefix(double(clock.nsecsElapsed()) / 1e9) + message + QLatin1Char('\n');
        // A flush already queued will take this line too, so a burst of messages costs one event.
        if (flushScheduled)
            return;
        flushScheduled = true;
        QMetaObject::invokeMethod(qApp, [self] {
            if (const std::shared_ptr<Feed> feed = self.lock())
                feed->flush();
        }, Qt::QueuedConnection);
    }

    void flush()
    {
        QString lines;
        {
            // Held only for the swap, so logging threads do not wait for the text view. The flag
            // is cleared under the same lock; a line arriving afterwards queues its own flush.
            QMutexLocker locker(&mutex);
            lines.swap(pending);
            flushScheduled = false;
        }
        if (!console || lines.isEmpty())
            return;
        QScrollBar* scrollBar = console->m_textView->verticalScrollBar();
        // Read before the insertion, which can raise the maximum. A reader who has scrolled up is
        // left in place.
        const bool followsEnd = scrollBar->value() == scrollBar->maximum();
        // A cursor of its own keeps the user's selection and caret out of the insertion.
        QTextCursor end(console->m_textView->document());
        end.movePosition(QTextCursor::End);
        end.insertText(lines);
        if (followsEnd)
            scrollBar->setValue(scrollBar->maximum());
    }
};

// The width of 3 never pads, since two decimals already take four characters: 0.5 gives "0.50 - ".
QString ConsoleViewController::linePrefix(double seconds) { return QString::asprintf("%03.2f - ", seconds); }

ConsoleViewController* ConsoleViewController::existing() { return sharedConsole; }

ConsoleViewController* ConsoleViewController::show()
{
    if (!sharedConsole) {
        sharedConsole = new ConsoleViewController;
        // The pointer does not own the window, so quitting deletes it here, while the application
        // object that widgets need still exists.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, sharedConsole, [] { delete sharedConsole; });
    }
    // Qualified because the static show() of this class hides the inherited one.
    sharedConsole->QMainWindow::show();
    sharedConsole->raise();
    sharedConsole->activateWindow();
    return sharedConsole;
}

ConsoleViewController::ConsoleViewController()
    : m_feed(std::make_shared<Feed>())
{
    setObjectName(identifier);
    setWindowTitle(QStringLiteral("Console"));
    m_textView = new QPlainTextEdit(this);
    m_textView->setReadOnly(true);
    m_textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Menlo"));
    font.setStyleHint(QFont::Monospace);
    // Menlo is tried first, then the system's fixed-width font.
    font.setFamilies({ QStringLiteral("Menlo"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family() });
    font.setPointSize(11);
    m_textView->setFont(font);
    setCentralWidget(m_textView);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(identifier);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // With this action hidden, the toolbar cannot be switched off from a menu that lists it.
    toolbar->toggleViewAction()->setVisible(false);
    // An expanding spacer pushes the button to the far end.
    auto* space = new QWidget(toolbar);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(space);
    QIcon trash = ZRSystemImage::icon(QStringLiteral("trash"));
    if (trash.isNull())
        trash = style()->standardIcon(QStyle::SP_TrashIcon);
    QAction* clearAction = toolbar->addAction(trash, QStringLiteral("Clear"), this, &ConsoleViewController::clear);
    clearAction->setObjectName(QStringLiteral("deleteButton"));
    clearAction->setToolTip(QStringLiteral("Clear"));
    addToolBar(toolbar);
    setContextMenuPolicy(Qt::NoContextMenu);

    // Comes before the autosave is attached, so it cannot overwrite a frame restored there.
    resize(560, 360);
    ZRWindowFrameAutosave::attach(this, identifier);

    // The console and the clock must be ready before the handler is installed, as another thread
    // may log at once.
    m_feed->console = this;
    m_feed->clock.start();
    CustomIntegration::Log::shared().setHandler([feed = std::weak_ptr<Feed>(m_feed)](const QString& message) {
        if (const std::shared_ptr<Feed> alive = feed.lock())
            alive->receive(feed, message);
    });
}

ConsoleViewController::~ConsoleViewController()
{
    // Done here rather than later, so a console made next keeps the handler it installs.
    CustomIntegration::Log::shared().setHandler(nullptr);
}

QString ConsoleViewController::text() const { return m_textView->toPlainText(); }

void ConsoleViewController::clear() { m_textView->clear(); }
