/*
 * Reads the option once to fill a spin box and hands each finished edit to the setter.
 */
#include "PTIntegerOptionViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <limits>

PTIntegerOptionViewController::PTIntegerOptionViewController(const QString& displayName, std::function<qint64()> value,
    std::function<void(qint64)> setValue, QWidget* parent)
    : QWidget(parent)
    , m_field(new QSpinBox(this))
{
    m_field->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // The option is 64-bit but the field holds an int, so the value is clamped before the cast:
    // 5000000000 shows as 2147483647 instead of wrapping.
    m_field->setValue(int(qBound(qint64(m_field->minimum()), value(), qint64(m_field->maximum()))));
    m_field->setMinimumWidth(m_field->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 24);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(displayName + QLatin1Char(':'), this));
    layout->addWidget(m_field);
    layout->addStretch(1);
    // Return or loss of focus ends an edit, so typing 120 does not write 1 and 12 on the way.
    connect(m_field, &QSpinBox::editingFinished, this, [this, setValue = std::move(setValue)] { setValue(m_field->value()); });
}
