/*
 * Builds a popup frame with an exclusive row of user agent segments, a container for the custom
 * text and its presets, and three switches. No signal is connected here: whoever owns the popover
 * reaches the controls through the accessors, connects them and sets their states. The usual order
 * is to set the states first and then call showRelativeTo(), which sizes and places the popover.
 */
#include "ui/guided_extraction/ZRUGEOptionsPopover.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRUserAgent.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

ZRUGEOptionsPopover::ZRUGEOptionsPopover(QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_segments(new QButtonGroup(this))
{
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(Localized("Options"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);

    auto* agentTitle = new QLabel(Localized("User Agent"), this);
    QFont bold = agentTitle->font();
    bold.setBold(true);
    agentTitle->setFont(bold);
    layout->addWidget(agentTitle);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    const QString titles[] = { Localized("Default"), Localized("Mobile"), Localized("Custom") };
    // The segment value serves both as index into `titles` and as button id in the group, so the
    // order of the titles has to follow the Segment enum, which runs from 0 without gaps.
    for (int segment = DefaultAgent; segment <= CustomAgent; ++segment) {
        auto* button = new QToolButton(this);
        button->setText(titles[segment]);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_segments->addButton(button, segment);
        segments->addWidget(button);
    }
    m_segments->setExclusive(true);
    m_segments->button(DefaultAgent)->setChecked(true);
    layout->addLayout(segments);

    m_customContainer = new QWidget(this);
    auto* custom = new QHBoxLayout(m_customContainer);
    custom->setContentsMargins(0, 0, 0, 0);
    m_customField = new QLineEdit(m_customContainer);
    m_customField->setPlaceholderText(Localized("Custom User Agent"));
    m_customField->setMinimumWidth(300);
    m_presets = new QToolButton(m_customContainer);
    m_presets->setText(Localized("Presets"));
    m_presets->setPopupMode(QToolButton::InstantPopup);
    // The menu starts empty and is filled from outside. With InstantPopup a press opens it at
    // once; the button has no action of its own.
    m_presets->setMenu(new QMenu(m_presets));
    custom->addWidget(m_customField, 1);
    custom->addWidget(m_presets);
    // Hidden to match the Default segment checked above. Choosing a segment does not change this
    // by itself; the owner shows or hides the container.
    m_customContainer->hide();
    layout->addWidget(m_customContainer);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    m_collapseHLS = new QCheckBox(Localized("Collapse HLS Variants into Their Playlist"), this);
    m_popups = new QCheckBox(Localized("Allow Pop-up Windows"), this);
    m_compatibility = new QCheckBox(Localized("Include Compatibility Layer (players fall back to plain files)"), this);
    for (QCheckBox* box : { m_collapseHLS, m_popups, m_compatibility })
        layout->addWidget(box);
}

int ZRUGEOptionsPopover::selectedSegment() const { return m_segments->checkedId(); }

void ZRUGEOptionsPopover::setSelectedSegment(int segment)
{
    // An unknown id has no button and is ignored. The group is exclusive, so checking one button
    // unchecks the previous one.
    if (QAbstractButton* button = m_segments->button(segment))
        button->setChecked(true);
}

void ZRUGEOptionsPopover::setCustomUserAgentText(const QString& text)
{
    m_customField->setText(text);
    m_customField->setCursorPosition(0);
}

void ZRUGEOptionsPopover::showRelativeTo(QWidget* anchor)
{
    // The size depends on whether the custom container is showing, and the position below uses
    // width() and height(), so this has to come first.
    adjustSize();
    // Right edges line up: under an anchor 30 wide and 24 high, a popover 340 wide starts at
    // (-310, 24) in the anchor's coordinates.
    QPoint place = anchor->mapToGlobal(QPoint(anchor->width() - width(), anchor->height()));
    if (const QScreen* screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // qMax keeps the upper bound from falling below the lower one, which qBound requires. With
        // the available area running from 0 to 1919 and a width of 340, x stays within 0 and 1579;
        // on a screen narrower than the popover it becomes the left edge.
        place.setX(qBound(available.left(), place.x(), qMax(available.left(), available.right() - width())));
        place.setY(qBound(available.top(), place.y(), qMax(available.top(), available.bottom() - height())));
    }
    move(place);
    show();
}
