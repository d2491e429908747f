#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;

// A per-site option shown as a check box; every click writes the value back at once.
// With reverse logic the box is ticked while the value is false.
class PTBooleanOptionViewController : public QWidget {
    Q_OBJECT
public:
    PTBooleanOptionViewController(const QString& displayName, std::function<bool()> value, std::function<void(bool)> setValue,
        bool reverseLogic = false, QWidget* parent = nullptr);

    QCheckBox* checkBox() const { return m_box; }

private:
    QCheckBox* m_box = nullptr;
};
