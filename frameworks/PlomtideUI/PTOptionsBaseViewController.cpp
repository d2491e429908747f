/*
 * Takes over the given editors as child widgets, which are deleted with it, and stacks them with
 * spare space at the bottom.
 */
#include "PTOptionsBaseViewController.h"

#include <QVBoxLayout>

PTOptionsBaseViewController::PTOptionsBaseViewController(const QList<QWidget*>& editors, QWidget* parent)
    : QWidget(parent)
    , m_editors(editors)
{
    auto* layout = new QVBoxLayout(this);
    for (QWidget* editor : editors) {
        editor->setParent(this);
        layout->addWidget(editor);
    }
    layout->addStretch(1);
}
