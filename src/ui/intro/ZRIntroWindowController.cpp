/*
 * Runs the first-launch assistant as a modal dialog holding a stack of pages, and records that it
 * was shown. presentIfNecessary checks whether it is due, then runModal builds the window once and
 * passes it to the installed runner or to the default one. The pages report back through the
 * delegate methods, which find the current position from the stack, so no separate index has to be
 * kept in step. Moving past the last page or skipping accepts the dialog, which ends the modal
 * loop.
 */
#include "ui/intro/ZRIntroWindowController.h"

#include "VantileOfferViewController.h"
#include "ZRBasicPreferencesPageViewController.h"
#include "ZRBrowserExtensionsPageController.h"
#include "ZRIntroPageViewController.h"
#include "ZRWhatsNewPageViewController.h"

#include "TrovikCore/postprocessing/ZRVantileIntegration.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRApplicationOwned.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Any one of the three signs of an unattended run is enough; a modal dialog would otherwise hold
// such a run up with nobody to close it.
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
    // The dialog's result is ignored: true means that it was shown, so closing the window counts
    // the same as finishing.
    window.exec();
    return true;
}

// Empty until setModalRunner fills it, and runModal then uses the default runner. A replacement
// must likewise return whether the assistant counts as shown.
ZRIntroWindowController::ModalRunner& installedRunner()
{
    static ZRIntroWindowController::ModalRunner runner;
    return runner;
}

std::function<bool()>& conversionProgramInstalled()
{
    static std::function<bool()> check;
    return check;
}

// Created without a parent; loadWindow hands the page to the stacked widget, which then owns it.
ZRIntroPageViewController* welcomePage()
{
    auto* page = new ZRIntroPageViewController(Localized("Welcome to Trovik"),
        Localized("Trovik downloads video and audio from web pages. The next pages set up the basics; "
                  "by continuing you accept the License Agreement."));
    page->addButton(Localized("Quit"), &ZRIntroPageViewController::exit, false);
    page->addButton(Localized("License Agreement"), &ZRIntroPageViewController::openEULA, false);
    page->addButton(Localized("Skip"), &ZRIntroPageViewController::skip);
    page->addButton(Localized("Continue"), &ZRIntroPageViewController::next);
    return page;
}

ZRIntroPageViewController* quickStartPage()
{
    auto* page = new ZRIntroPageViewController(Localized("Quick Start"),
        Localized("Copy a link to a page with a video, then paste it into Trovik's window with Ctrl+V, or drop the link on "
                  "the window or the tray icon. Trovik finds the video, downloads it in the quality you chose and saves it "
                  "in your download folder. Pages Trovik cannot read by itself open in User-Guided Extraction, where you "
                  "pick the video yourself."));
    page->addButton(Localized("Back"), &ZRIntroPageViewController::previous, false);
    page->addButton(Localized("Continue"), &ZRIntroPageViewController::next);
    return page;
}
} // namespace

bool ZRIntroWindowController::isDue()
{
    // The argument brings the assistant up even after the setting has been stored as true.
    return !ZRApplicationPreferences::trovik4FirstLaunch.get()
        || QCoreApplication::arguments().contains(QStringLiteral("--debug-intro"));
}

void ZRIntroWindowController::presentIfNecessary()
{
    if (!isDue())
        return;
    // A run that showed nothing leaves the setting alone, so the assistant is still due at the
    // next start.
    if (!shared().runModal())
        return;
    ZRPreferences::shared().perform([] { ZRApplicationPreferences::trovik4FirstLaunch.set(true); });
}

ZRIntroWindowController& ZRIntroWindowController::shared()
{
    return ZRApplicationOwned<ZRIntroWindowController>([] {
        auto* controller = new ZRIntroWindowController;
        // Has to be set before runModal first loads the window, because loadWindow reads it once
        // to pick the pages.
        controller->showsAgreement = true;
        return controller;
    });
}

ZRIntroWindowController::~ZRIntroWindowController() = default;

void ZRIntroWindowController::setModalRunner(ModalRunner runner) { installedRunner() = std::move(runner); }

void ZRIntroWindowController::setConversionProgramInstalledCheck(std::function<bool()> check)
{
    conversionProgramInstalled() = std::move(check);
}

bool ZRIntroWindowController::runModal()
{
    // The window is kept for later calls, so its set of pages reflects the settings and the
    // installed programs at the first call.
    if (!m_window)
        loadWindow();
    return installedRunner() ? installedRunner()(*m_window) : runWhereSomeoneCanAnswer(*m_window);
}

void ZRIntroWindowController::loadWindow()
{
    m_window = std::make_unique<QDialog>();
    m_window->setWindowTitle(Localized("Welcome to Trovik"));
    m_window->setModal(true);
    switchableView = new QStackedWidget(m_window.get());
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(switchableView);

    // The order of insertion is the order of the pages. With the agreement shown, a first launch
    // and no conversion program there are six; without the agreement and with the program
    // installed, only the quick start remains.
    m_controllers.clear();
    if (showsAgreement) {
        m_controllers << welcomePage() << new ZRBasicPreferencesPageViewController << new ZRBrowserExtensionsPageController;
        // On a repeat run forced by the debug argument the setting is already true, so this page
        // is left out.
        if (!ZRApplicationPreferences::trovik4FirstLaunch.get())
            m_controllers << new ZRWhatsNewPageViewController;
    }
    m_controllers << quickStartPage();
    const bool installed = conversionProgramInstalled() ? conversionProgramInstalled()() : ZRVantileIntegration::shared().isAvailable();
    if (!installed)
        m_controllers << new VantileOfferViewController;
    for (ZRIntroPageViewController* page : std::as_const(m_controllers)) {
        page->pageControllerDelegate = this;
        // Adding a page makes the stack its parent, while m_controllers keeps plain pointers in
        // the same order. The index in that list must equal the index in the stack, since show
        // uses one number for both.
        switchableView->addWidget(page);
    }
    // The welcome page has no Back button, so this matters when the quick start page comes first.
    if (QPushButton* back = m_controllers.constFirst()->button(Localized("Back")))
        back->hide();
    // The last page ends the assistant.
    if (QPushButton* last = m_controllers.constLast()->button(Localized("Continue")))
        last->setText(Localized("Done"));
    m_window->resize(680, 480);
    show(0);
}

ZRIntroPageViewController* ZRIntroWindowController::shownPage() const
{
    return switchableView ? qobject_cast<ZRIntroPageViewController*>(switchableView->currentWidget()) : nullptr;
}

void ZRIntroWindowController::show(int index)
{
    switchableView->setCurrentIndex(index);
    // Moves the keyboard focus to the new page's default button, so the keyboard can carry the
    // user on through the pages.
    for (QPushButton* button : m_controllers.at(index)->findChildren<QPushButton*>()) {
        if (button->isDefault())
            button->setFocus();
    }
}

void ZRIntroWindowController::endModalLoop()
{
    if (m_window)
        m_window->accept();
}

void ZRIntroWindowController::pageViewControllerDidRequestNextPage(ZRIntroPageViewController*)
{
    // With six pages, index 5 ends the assistant and index 2 leads to 3. When no page is shown,
    // the lookup gives -1, which also ends it.
    const int index = int(m_controllers.indexOf(shownPage()));
    if (index < 0 || index == m_controllers.size() - 1)
        return endModalLoop();
    show(index + 1);
}

void ZRIntroWindowController::pageViewControllerDidRequestPreviousPage(ZRIntroPageViewController*)
{
    const int index = int(m_controllers.indexOf(shownPage()));
    // On the first page, or with none shown, the request does nothing.
    if (index > 0)
        show(index - 1);
}

void ZRIntroWindowController::pageViewControllerDidRequestSkip(ZRIntroPageViewController*) { endModalLoop(); }
