#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The control of one touch-bar item, kept as a model: a segmented control or a button. The
// touch bar of the platform draws it where there is one; tests press it.
class ZRTouchBarControl {
public:
    enum class Kind { SegmentedControl, Button };
    enum class TrackingMode { Momentary, SelectOne };

    struct Segment {
        QString label = {};
        QString imageName = {};
        bool isEnabled = true;
        bool isAccessibilityElement = false;
        // Read out as label, title, value and value description alike.
        QString accessibilityLabel = {};
    };
    using Action = std::function<void(ZRTouchBarControl& sender)>;

    static std::unique_ptr<ZRTouchBarControl> segmentedControl(const QList<Segment>& segments, TrackingMode mode, Action action);
    static std::unique_ptr<ZRTouchBarControl> button(const QString& imageName, Action action);

    Kind kind() const { return m_kind; }
    TrackingMode trackingMode() const { return m_trackingMode; }

    int segmentCount() const { return int(m_segments.size()); }
    const QList<Segment>& segments() const { return m_segments; }
    Segment& segment(int index) { return m_segments[index]; }
    // -1 when none; an index outside the segments selects none.
    int selectedSegment() const { return m_selectedSegment; }
    void setSelectedSegment(int index);

    QString imageName() const { return m_imageName; }
    QString accessibilityTitle() const { return m_accessibilityTitle; }
    void setAccessibilityTitle(const QString& title) { m_accessibilityTitle = title; }
    bool isAccessibilityElement() const { return m_isAccessibilityElement; }
    void setAccessibilityElement(bool element) { m_isAccessibilityElement = element; }
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled) { m_isEnabled = enabled; }

    // A touch: selects the segment (a momentary control only while its action runs), then runs
    // the action. A disabled control or segment ignores it.
    void press(int segment = -1);

private:
    ZRTouchBarControl(Kind kind, Action action);

    Kind m_kind;
    TrackingMode m_trackingMode = TrackingMode::Momentary;
    QList<Segment> m_segments;
    int m_selectedSegment = -1;
    QString m_imageName;
    QString m_accessibilityTitle;
    bool m_isAccessibilityElement = false;
    bool m_isEnabled = true;
    Action m_action;
};
