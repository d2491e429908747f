#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <utility>

class QComboBox;

// A per-site option with a fixed set of values, shown as a pop-up of their readable texts in the
// given order; a choice writes the value's key back at once.
class PTMultipleValueOptionViewController : public QWidget {
    Q_OBJECT
public:
    // Each value: its key and its readable text.
    using Value = std::pair<QString, QString>;
    PTMultipleValueOptionViewController(const QString& displayName, const QList<Value>& values, std::function<QString()> value,
        std::function<void(const QString&)> setValue, QWidget* parent = nullptr);

    QComboBox* popUp() const { return m_popUp; }

private:
    QComboBox* m_popUp = nullptr;
};
