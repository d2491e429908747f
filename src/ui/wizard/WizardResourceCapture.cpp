/*
 * Puts the engine's capturing controller behind the WizardResourceCapture interface: the factory
 * makes one capture for a link, start() loads it, and the controller's two signals are passed on
 * as the interface's own.
 */
#include "ui/wizard/WizardResourceCapture.h"

#include "TrovikCore/web/ZRResourceCapturingController.h"

namespace {
// Every load is only looked at, never taken, so the page runs until it goes quiet.
class EngineCapture : public WizardResourceCapture {
public:
    explicit EngineCapture(const QUrl& url)
        : m_controller(url, [](const QUrl&) { return false; })
    {
        // Connected before start() can begin the load, so that no early request goes unreported.
        connect(&m_controller, &ZRResourceCapturingController::requested, this, &WizardResourceCapture::requested);
        connect(&m_controller, &ZRResourceCapturingController::finished, this, &WizardResourceCapture::ended);
    }
    void start() override { m_controller.loadAndEvaluateCode(); }
    void cancel() override { m_controller.cancel(); }

private:
    // Held by value, so it is destroyed together with the capture.
    ZRResourceCapturingController m_controller;
};
} // namespace

WizardResourceCapture::Factory WizardResourceCapture::defaultFactory()
{
    return [](const QUrl& url) -> std::unique_ptr<WizardResourceCapture> { return std::make_unique<EngineCapture>(url); };
}
