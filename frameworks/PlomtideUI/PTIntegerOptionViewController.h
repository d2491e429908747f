#pragma once

#include <QWidget>
#include <functional>

class QSpinBox;

// A per-site option shown as an integer field; a finished edit writes the value back at once.
class PTIntegerOptionViewController : public QWidget {
    Q_OBJECT
public:
    PTIntegerOptionViewController(const QString& displayName, std::function<qint64()> value, std::function<void(qint64)> setValue,
        QWidget* parent = nullptr);

    QSpinBox* field() const { return m_field; }

private:
    QSpinBox* m_field = nullptr;
};
