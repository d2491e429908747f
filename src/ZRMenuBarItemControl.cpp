#include "ZRMenuBarItemControl.h"

namespace {
class NoMenuBarItem : public ZRMenuBarItemControl {
public:
    void updateVisibility() override {}
    bool isPopoverShown() const override { return false; }
    void togglePopover() override {}
};

std::unique_ptr<ZRMenuBarItemControl>& instance()
{
    static std::unique_ptr<ZRMenuBarItemControl> control = std::make_unique<NoMenuBarItem>();
    return control;
}
} // namespace

ZRMenuBarItemControl& ZRMenuBarItemControl::shared() { return *instance(); }

bool ZRMenuBarItemControl::isInstalled() { return dynamic_cast<NoMenuBarItem*>(instance().get()) == nullptr; }

void ZRMenuBarItemControl::setShared(std::unique_ptr<ZRMenuBarItemControl> control)
{
    instance() = control ? std::move(control) : std::make_unique<NoMenuBarItem>();
}
