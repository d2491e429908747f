#include "ZRCoreUI/ZRPreferencePaneViewController.h"

ZRPreferencePaneViewController::ZRPreferencePaneViewController(QWidget* parent)
    : QWidget(parent)
{
}

QString ZRPreferencePaneViewController::paneName() const { return QString(); }

QIcon ZRPreferencePaneViewController::paneIcon() const { return QIcon(); }

QString ZRPreferencePaneViewController::paneIdentifier() const { return QString::fromLatin1(metaObject()->className()); }
