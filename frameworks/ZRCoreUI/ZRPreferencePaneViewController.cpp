#include "ZRCoreUI/ZRPreferencePaneViewController.h"

#include <QLabel>
#include <QVBoxLayout>

ZRPreferencePaneViewController::ZRPreferencePaneViewController(QWidget* parent)
    : QWidget(parent)
{
}

QString ZRPreferencePaneViewController::paneName() const { return QString(); }

QIcon ZRPreferencePaneViewController::paneIcon() const { return QIcon(); }

// metaObject() is virtual, so a subclass with Q_OBJECT reports its own name; one without it
// reports that of its base.
QString ZRPreferencePaneViewController::paneIdentifier() const { return QString::fromLatin1(metaObject()->className()); }

QString ZRPreferencePaneViewController::shownStandInText() const { return m_standInLabel ? m_standInLabel->text() : QString(); }

void ZRPreferencePaneViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const QString summary = standInSummary();
    // Decided on showing, because the constructor could neither reach a subclass's
    // standInSummary() nor see its layout.
    if (m_standInLabel || layout() || summary.isEmpty())
        return;
    m_standInLabel = new QLabel(summary, this);
    m_standInLabel->setObjectName(QStringLiteral("standInSummary"));
    m_standInLabel->setWordWrap(true);
    m_standInLabel->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(m_standInLabel);
}
