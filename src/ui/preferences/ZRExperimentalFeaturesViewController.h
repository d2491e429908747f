#pragma once

#include "ZRCore/ZRPreference.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

// The Experimental settings pane: the delays between downloads and between link preparations, and
// the two switches of the SABR streaming protocol. It keeps nothing of its own: every control writes
// its setting at once and the pane shows the store again whenever any setting changes.
class ZRExperimentalFeaturesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    class DelayRow;

    explicit ZRExperimentalFeaturesViewController(QWidget* parent = nullptr);

    QString paneName() const override { return QStringLiteral("Experimental"); }
    QIcon paneIcon() const override;
    QString paneIdentifier() const override { return QStringLiteral("ZRExperimentalFeaturesViewController"); }
    bool supportsDynamicSize() const override { return true; }
    bool hostsDeclarativeContent() const override { return true; }

private:
    void refresh();

    DelayRow* m_downloadsDelay = nullptr;
    DelayRow* m_preparationsDelay = nullptr;
    QCheckBox* m_enableSABR = nullptr;
    QCheckBox* m_sabrUsesInitialWebResponse = nullptr;
};

// One delay: a check box that is ticked while the setting holds a number of seconds (ticking stores
// 5, unticking removes it), and while it is ticked a field with that number. Text that does not read
// as a number in the user's locale leaves the setting as it was.
class ZRExperimentalFeaturesViewController::DelayRow : public QWidget {
    Q_OBJECT
public:
    DelayRow(const QString& title, const ZRPreference<std::optional<qint64>>& setting, QWidget* parent = nullptr);

    static constexpr qint64 tickedValue = 5;

    QCheckBox* box() const { return m_box; }
    QLineEdit* field() const { return m_field; }
    void refresh();

private:
    void toggle();
    void commitField();

    const ZRPreference<std::optional<qint64>>& m_setting;
    QCheckBox* m_box = nullptr;
    QLineEdit* m_field = nullptr;
    QLabel* m_unit = nullptr;
};
