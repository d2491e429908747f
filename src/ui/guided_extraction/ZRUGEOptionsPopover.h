#pragma once

#include <QFrame>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QToolButton;

// The controls of the browser's options popover: the user agent (default, mobile or a custom
// text with its presets) and the option switches. It only lays them out; the window controller
// restores their states and acts on them.
class ZRUGEOptionsPopover : public QFrame {
    Q_OBJECT
public:
    enum Segment { DefaultAgent = 0, MobileAgent = 1, CustomAgent = 2 };

    explicit ZRUGEOptionsPopover(QWidget* parent = nullptr);

    QButtonGroup* userAgentSegmentedControl() const { return m_segments; }
    int selectedSegment() const;
    void setSelectedSegment(int segment);
    // Holds the custom text and the presets; shown for the custom segment only.
    QWidget* customUserAgentContainer() const { return m_customContainer; }
    QLineEdit* customUserAgentTextField() const { return m_customField; }
    // Shown from its start: the browser's name comes first.
    void setCustomUserAgentText(const QString& text);
    // Its menu holds the presets, each action with its row in ZRUserAgent::presets() as data.
    QToolButton* customUserAgentsPopUpButton() const { return m_presets; }
    QCheckBox* collapseHLSItemsCheckBox() const { return m_collapseHLS; }
    QCheckBox* enablePopupWindowsCheckBox() const { return m_popups; }
    QCheckBox* includeCompatibilityLayerButton() const { return m_compatibility; }

    // Below `anchor`, inside the screen.
    void showRelativeTo(QWidget* anchor);

private:
    QButtonGroup* m_segments;
    QWidget* m_customContainer;
    QLineEdit* m_customField;
    QToolButton* m_presets;
    QCheckBox* m_collapseHLS;
    QCheckBox* m_popups;
    QCheckBox* m_compatibility;
};
