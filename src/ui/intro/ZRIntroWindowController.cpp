#include "ui/intro/ZRIntroWindowController.h"

#include "ZRApplicationPreferences.h"
#include "ZRMakerWebPages.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRApplicationOwned.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
bool nobodyCanAnswer()
{
    return QGuiApplication::platformName() == QStringLiteral("offscreen")
        || QCoreApplication::arguments().contains(QStringLiteral("--quit-after-launch"))
        || ZREnginePreferences::runInAutomatedMode.get();
}

bool runWhereSomeoneCanAnswer(QDialog& window)
{
    if (nobodyCanAnswer()) {
        ZRLog(QStringLiteral("First-launch assistant not shown: nobody can answer it in this run"));
        return false;
    }
    window.exec();
    return true;
}

ZRIntroWindowController::ModalRunner& installedRunner()
{
    static ZRIntroWindowController::ModalRunner runner;
    return runner;
}
} // namespace

bool ZRIntroWindowController::isDue()
{
    return !ZRApplicationPreferences::trovik4FirstLaunch.get()
        || QCoreApplication::arguments().contains(QStringLiteral("--debug-intro"));
}

void ZRIntroWindowController::presentIfNecessary()
{
    if (!isDue())
        return;
    if (!shared().runModal())
        return;
    ZRPreferences::shared().perform([] { ZRApplicationPreferences::trovik4FirstLaunch.set(true); });
}

ZRIntroWindowController& ZRIntroWindowController::shared()
{
    return ZRApplicationOwned<ZRIntroWindowController>([] { return new ZRIntroWindowController; });
}

ZRIntroWindowController::~ZRIntroWindowController() = default;

void ZRIntroWindowController::setModalRunner(ModalRunner runner) { installedRunner() = std::move(runner); }

bool ZRIntroWindowController::runModal()
{
    loadWindow();
    return installedRunner() ? installedRunner()(*m_window) : runWhereSomeoneCanAnswer(*m_window);
}

void ZRIntroWindowController::loadWindow()
{
    m_window = std::make_unique<QDialog>();
    m_window->setWindowTitle(Localized("Welcome to Trovik"));
    m_window->setModal(true);
    auto* welcome = new QLabel(Localized("Trovik downloads video and audio from web pages. Drop or paste a link "
                                         "into the main window to start."),
        m_window.get());
    welcome->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(m_window.get());
    if (showsAgreement) {
        QPushButton* agreement = buttons->addButton(Localized("License Agreement"), QDialogButtonBox::HelpRole);
        connect(agreement, &QPushButton::clicked, this, [] { ZRMakerWebPages::open(ZRMakerWebPages::eula); });
    }
    QPushButton* proceed = buttons->addButton(Localized("Continue"), QDialogButtonBox::AcceptRole);
    proceed->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, m_window.get(), &QDialog::accept);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->addWidget(welcome);
    layout->addWidget(buttons);
}
