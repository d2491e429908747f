#pragma once

#include "TrovikCore/media/ZRVideoQuality.h"

#include <QList>
#include <QWidgetAction>

// A menu entry whose title mixes plain text with format badges ("1080p [MP4]"), as the quality
// and subtitle menus show them. Checkable like a plain action; clicking triggers it.
class ZRRichMenuAction : public QWidgetAction {
    Q_OBJECT
public:
    using TitlePart = ZRVideoQuality::TitlePart;

    explicit ZRRichMenuAction(const QList<TitlePart>& titleParts, QObject* parent = nullptr);

    const QList<TitlePart>& titleParts() const { return m_titleParts; }
    // The title as plain text, badges in brackets; also the action's text.
    static QString plainTitle(const QList<TitlePart>& titleParts);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    QList<TitlePart> m_titleParts;
};
