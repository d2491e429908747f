#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include "ZRCore/ZRLocalization.h"

namespace {
std::unique_ptr<ZRGuidedExtractionWindowController>& instance()
{
    static std::unique_ptr<ZRGuidedExtractionWindowController> controller;
    return controller;
}
} // namespace

ZRGuidedExtractionWindowController::ZRGuidedExtractionWindowController()
    : m_window(std::make_unique<QWidget>())
{
    m_window->setWindowTitle(Localized("User-Guided Extraction"));
    m_window->resize(900, 640);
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
    controller.m_currentURL = url;
    controller.showWindow();
}

bool ZRGuidedExtractionWindowController::windowShouldClose(QWidget*) { return true; }

void ZRGuidedExtractionWindowController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
