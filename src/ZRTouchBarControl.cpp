/*
 * Models a control whose press updates the selection first and then calls the action, which reads
 * the choice from the sender. The same checks guard segments whether or not a platform draws them.
 */
#include "ZRTouchBarControl.h"

ZRTouchBarControl::ZRTouchBarControl(Kind kind, Action action)
    : m_kind(kind)
    , m_action(std::move(action))
{
}

std::unique_ptr<ZRTouchBarControl> ZRTouchBarControl::segmentedControl(const QList<Segment>& segments, TrackingMode mode, Action action)
{
    // The constructor is private, so make_unique cannot be used.
    std::unique_ptr<ZRTouchBarControl> control(new ZRTouchBarControl(Kind::SegmentedControl, std::move(action)));
    control->m_segments = segments;
    control->m_trackingMode = mode;
    return control;
}

std::unique_ptr<ZRTouchBarControl> ZRTouchBarControl::button(const QString& imageName, Action action)
{
    std::unique_ptr<ZRTouchBarControl> control(new ZRTouchBarControl(Kind::Button, std::move(action)));
    control->m_imageName = imageName;
    return control;
}

void ZRTouchBarControl::setSelectedSegment(int index)
{
    m_selectedSegment = index >= 0 && index < segmentCount() ? index : -1;
}

void ZRTouchBarControl::press(int segment)
{
    if (!m_isEnabled)
        return;
    if (m_kind == Kind::SegmentedControl) {
        if (segment < 0 || segment >= segmentCount() || !m_segments[segment].isEnabled)
            return;
        setSelectedSegment(segment);
    }
    if (m_action)
        m_action(*this);
    // Cleared only now so that the action could still read the segment. The action must therefore
    // not destroy its control.
    if (m_kind == Kind::SegmentedControl && m_trackingMode == TrackingMode::Momentary)
        m_selectedSegment = -1;
}
