/*
 * Creates touch bar items lazily through the factory and caches them by identifier; availability
 * is one flag shared by all bars.
 */
#include "ZRTouchBar.h"

namespace {
bool touchBarAvailable = false;
}

ZRTouchBar::ZRTouchBar(ItemFactory factory)
    : m_factory(std::move(factory))
{
}

ZRTouchBar::Item* ZRTouchBar::item(const QString& identifier)
{
    if (identifier == flexibleSpaceIdentifier)
        return nullptr;
    if (const auto found = m_items.constFind(identifier); found != m_items.constEnd())
        return found->get();
    std::shared_ptr<Item> made = m_factory ? std::shared_ptr<Item>(m_factory(identifier)) : nullptr;
    // A null result is stored too, so the factory is asked only once about an unknown identifier.
    m_items.insert(identifier, made);
    return made.get();
}

ZRTouchBarControl* ZRTouchBar::control(const QString& identifier)
{
    Item* found = item(identifier);
    return found ? found->view.get() : nullptr;
}

bool ZRTouchBar::isAvailable() { return touchBarAvailable; }

void ZRTouchBar::setAvailable(bool available) { touchBarAvailable = available; }
