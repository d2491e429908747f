#pragma once

#include "ZRIntroPageControllerDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QDialog;
class QStackedWidget;
class ZRIntroPageViewController;

// The first-launch assistant: a modal window that leads through its pages (welcome, basic
// settings, browser extensions, what is new, quick start and the conversion program's offer).
// The quick start runs the same window without the first pages.
class ZRIntroWindowController : public QObject, public ZRIntroPageControllerDelegate {
    Q_OBJECT
public:
    // Runs the assistant modally when it was never shown or "--debug-intro" asks for it, then
    // marks it as shown.
    static void presentIfNecessary();
    static bool isDue();

    static ZRIntroWindowController& shared();
    ~ZRIntroWindowController() override;

    // True: the welcome, basic-settings, browser-extensions and (on the first launch) what's-new
    // pages come first. Read once, when the window is built.
    bool showsAgreement = false;

    // Builds the window on first use and runs it modally through the modal runner; false when
    // it could not be put before anyone.
    bool runModal();
    QDialog* window() const { return m_window.get(); }
    // The pages shown, in order, once the window is built.
    const QList<ZRIntroPageViewController*>& controllers() const { return m_controllers; }
    ZRIntroPageViewController* shownPage() const;

    // How the window is run modally; answers whether it was put before someone. The default
    // runs it with exec(), except where nobody can answer it (the offscreen platform, automated
    // mode, or a run that quits right after launch): there it returns false at once, and the
    // assistant stays due for a launch that has a user. Tests install their own; an empty
    // runner restores the default.
    using ModalRunner = std::function<bool(QDialog&)>;
    static void setModalRunner(ModalRunner runner);

    // Whether the conversion program counts as installed, for the offer; the integration by default.
    static void setConversionProgramInstalledCheck(std::function<bool()> check);

    void pageViewControllerDidRequestNextPage(ZRIntroPageViewController* page) override;
    void pageViewControllerDidRequestPreviousPage(ZRIntroPageViewController* page) override;
    void pageViewControllerDidRequestSkip(ZRIntroPageViewController* page) override;

    // A window of its own, with showsAgreement off; the shared one has it on.
    ZRIntroWindowController() = default;

private:
    void loadWindow();
    void show(int index);
    void endModalLoop();

    std::unique_ptr<QDialog> m_window;
    QStackedWidget* switchableView = nullptr;
    QList<ZRIntroPageViewController*> m_controllers;
};
