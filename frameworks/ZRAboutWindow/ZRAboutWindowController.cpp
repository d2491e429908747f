/*
 * Shows one reusable about window and passes its Support button on to a delegate. showWindow
 * builds the widgets when there are none, then refreshes the texts from the application's metadata
 * and the stored acknowledgements before raising the window. The child widget pointers are only
 * meaningful while m_window is set, so code that touches them checks it or runs after loadWindow.
 */
#include "ZRAboutWindow/ZRAboutWindowController.h"

#include "ZRAboutWindow/ZRAboutWindowControllerDelegate.h"
#include "ZRCore/ZRLocalization.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

ZRAboutWindowController& ZRAboutWindowController::shared()
{
    // The post routine runs while QApplication is shutting down and deletes the controller, which
    // is also a child of qApp; its destructor detaches it from that parent, so it is deleted once.
    // Call this only after the application object exists.
    static ZRAboutWindowController* instance = [] {
        auto* created = new ZRAboutWindowController(qApp);
        // Its window must go while the application can still tear widgets down.
        qAddPostRoutine([] { delete instance; });
        return created;
    }();
    return *instance;
}

ZRAboutWindowController::ZRAboutWindowController(QObject* parent)
    : QObject(parent)
{
}

ZRAboutWindowController::~ZRAboutWindowController() { delete m_window; }

void ZRAboutWindowController::setAcknowledgmentText(const QString& text)
{
    // The text is kept even when no window exists yet; showWindow fills it in later.
    m_acknowledgmentText = text;
    if (m_window)
        updateContents();
}

ZRAboutWindowControllerDelegate* ZRAboutWindowController::delegate() const
{
    // Gives null when no delegate is set, when it has been destroyed, or when it does not declare
    // the interface to Qt's meta-object system.
    return qobject_cast<ZRAboutWindowControllerDelegate*>(m_delegate.data());
}

void ZRAboutWindowController::showWindow()
{
    if (!m_window)
        loadWindow();
    updateContents();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ZRAboutWindowController::requestSupport()
{
    if (ZRAboutWindowControllerDelegate* target = delegate())
        target->showSupport();
}

void ZRAboutWindowController::loadWindow()
{
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("ZRAboutWindow"));
    // Closing the about window does not count towards quitting when the last window closes.
    m_window->setAttribute(Qt::WA_QuitOnClose, false);

    auto* icon = new QLabel(m_window);
    icon->setPixmap(QApplication::windowIcon().pixmap(96, 96));
    icon->setAlignment(Qt::AlignCenter);

    m_nameLabel = new QLabel(m_window);
    QFont nameFont = m_nameLabel->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    nameFont.setBold(true);
    m_nameLabel->setFont(nameFont);
    m_nameLabel->setAlignment(Qt::AlignCenter);

    m_versionLabel = new QLabel(m_window);
    m_versionLabel->setAlignment(Qt::AlignCenter);
    m_versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_acknowledgments = new QTextBrowser(m_window);
    m_acknowledgments->setOpenExternalLinks(true);

    m_supportButton = new QPushButton(Localized("Support"), m_window);
    connect(m_supportButton, &QPushButton::clicked, this, &ZRAboutWindowController::requestSupport);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_supportButton);

    auto* layout = new QVBoxLayout(m_window);
    layout->addWidget(icon);
    layout->addWidget(m_nameLabel);
    layout->addWidget(m_versionLabel);
    layout->addWidget(m_acknowledgments, 1);
    layout->addLayout(buttons);
    m_window->resize(420, 460);
}

void ZRAboutWindowController::updateContents()
{
    const QString name = QGuiApplication::applicationDisplayName();
    m_window->setWindowTitle(Localized("About %1").arg(name));
    m_nameLabel->setText(name);
    m_versionLabel->setText(Localized("Version %1").arg(QCoreApplication::applicationVersion()));
    m_acknowledgments->setPlainText(m_acknowledgmentText);
    // Without acknowledgements the browser is hidden rather than left as an empty box.
    m_acknowledgments->setVisible(!m_acknowledgmentText.isEmpty());
}
