/*
 * Ties a check box to a getter and a setter. The getter runs once, at construction, so later
 * changes made elsewhere do not reach the box.
 */
#include "PTBooleanOptionViewController.h"

#include <QCheckBox>
#include <QHBoxLayout>

PTBooleanOptionViewController::PTBooleanOptionViewController(const QString& displayName, std::function<bool()> value,
    std::function<void(bool)> setValue, bool reverseLogic, QWidget* parent)
    : QWidget(parent)
    , m_box(new QCheckBox(displayName, this))
{
    // A false value with reverse logic gives false != true, so the box is ticked.
    m_box->setChecked(value() != reverseLogic);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_box);
    connect(m_box, &QCheckBox::clicked, this, [this, setValue = std::move(setValue), reverseLogic] {
        setValue((m_box->checkState() == Qt::Checked) != reverseLogic);
    });
}
