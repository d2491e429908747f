/*
 * Fills a combo box from key and text pairs, selects the current key and passes the key of each
 * user choice to the setter.
 */
#include "PTMultipleValueOptionViewController.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

PTMultipleValueOptionViewController::PTMultipleValueOptionViewController(const QString& displayName, const QList<Value>& values,
    std::function<QString()> value, std::function<void(const QString&)> setValue, QWidget* parent)
    : QWidget(parent)
    , m_popUp(new QComboBox(this))
{
    for (const auto& [key, text] : values)
        m_popUp->addItem(text, key);
    // findData() returns -1 for a key that is not in the list; the first entry is then shown,
    // without writing it back.
    m_popUp->setCurrentIndex(qMax(0, m_popUp->findData(value())));
    m_popUp->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The name above its pop-up, so long value texts keep their room.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(displayName + QLatin1Char(':'), this));
    layout->addWidget(m_popUp, 0, Qt::AlignLeft);
    // `activated` comes from the user's choices only, so selecting an entry from code writes
    // nothing.
    connect(m_popUp, &QComboBox::activated, this, [this, setValue = std::move(setValue)](int index) {
        setValue(m_popUp->itemData(index).toString());
    });
}
