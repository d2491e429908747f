#include "SuppressedActionsView.h"

#include "ZRIntakeEngine.h"
#include "ui/main_window/ZRMainWindowQueueServices.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"
#include "ui/guided_extraction/ZRLoginHelper.h"

#include "TrovikCore/downloader/ZRDownloaderClass.h"
#include "TrovikCore/history/SuppressedActionsLogManager.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRSystemImage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int rowHeight = 48;
constexpr int narrowestWidth = 260;

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

void useSmallerFont(QWidget* widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    widget->setFont(font);
}

// Without a theme icon for the symbol, the style's nearest picture stands in, so a row's
// buttons stay small and never push its texts out.
void setSymbol(QAbstractButton* button, const QString& systemImageName, QStyle::StandardPixmap fallback, const QString& toolTip)
{
    QIcon icon = ZRSystemImage::icon(systemImageName);
    if (icon.isNull())
        icon = button->style()->standardIcon(fallback, nullptr, button);
    button->setIcon(icon);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
}

// One line that ends in "…" where the row is too narrow; the whole text is its tooltip.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
        : QLabel(text, parent)
        , m_mode(mode)
    {
        setToolTip(text);
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(contentsRect(), int(alignment()), fontMetrics().elidedText(text(), m_mode, contentsRect().width()));
    }

private:
    Qt::TextElideMode m_mode;
};

// How a row of each kind looks: its title, the symbol of its action button and what the button says.
struct RowLook {
    QString title;
    QString systemImageName;
    QStyle::StandardPixmap fallback;
    QString toolTip;
};

RowLook rowLook(SuppressedAction::ActionType type)
{
    switch (type) {
    case SuppressedAction::ActionType::DuplicateDownload:
        return { Localized("Duplicate download prompt"), QStringLiteral("link"), QStyle::SP_ArrowDown, Localized("Download") };
    case SuppressedAction::ActionType::Login:
        return { Localized("Login prompt ignored"), QStringLiteral("key"), QStyle::SP_DialogYesButton, Localized("Log In") };
    case SuppressedAction::ActionType::QueueReset:
        return { Localized("Queue reset offer ignored"), QStringLiteral("questionmark.circle"), QStyle::SP_DialogHelpButton,
            Localized("Reset Queue...") };
    case SuppressedAction::ActionType::RatingPrompt:
        return { Localized("Rating prompt ignored"), QStringLiteral("hand.thumbsup"), QStyle::SP_DialogYesButton, Localized("Rate Trovik...") };
    case SuppressedAction::ActionType::SupportHint:
        return { Localized("Support hint shown as a notice"), QStringLiteral("lifepreserver"), QStyle::SP_MessageBoxQuestion,
            Localized("Request Support...") };
    case SuppressedAction::ActionType::UnsupportedLink:
        break;
    }
    return { Localized("Unsupported link ignored"), QStringLiteral("network"), QStyle::SP_DriveNetIcon, Localized("User-Guided Extraction") };
}
} // namespace

SuppressedActionsView::RowActions SuppressedActionsView::RowActions::standard()
{
    RowActions actions;
    actions.download = [](const QUrl& url) {
        if (const ZRDownloaderClass* downloaderClass = ZRDownloader::downloaderClass(url))
            ZRIntakeEngine::shared().addDownloaders({ downloaderClass->make(url, ZRDownloadQualities::empty()) });
    };
    // The login browser shares its website data with the engine's downloads.
    actions.logIn = &ZRLoginHelper::showLoginBrowser;
    actions.openInUserGuidedExtraction = &ZRGuidedExtractionWindowController::openURLInUserGuidedExtraction;
    // The queue reset is offered only at launch; its help page says how to ask for it.
    actions.explainQueueReset = [] { ZRMainWindowQueueServices::shared().openHelpPage(QStringLiteral("reporting"), QStringLiteral("html")); };
    actions.askForRating = [] { ZRMainWindowQueueServices::shared().askForRatings(); };
    actions.requestSupport = [](const QUrl& url) { ZRMainWindowQueueServices::shared().showSupportDialog(url, QString()); };
    return actions;
}

SuppressedActionsView::SuppressedActionsView(SuppressedActionsLogManager& manager, RowActions actions, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_actions(std::move(actions))
{
    setMinimumWidth(narrowestWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setSpacing(8);
    QLabel* heading = wrappedLabel(Localized("You are running Trovik in automated mode."), header);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    QLabel* explanation = wrappedLabel(Localized("Automated mode is meant for operating Trovik without user interaction. "
                                                 "The following actions were ignored as a result."),
        header);
    useSmallerFont(explanation);
    headerLayout->addWidget(heading);
    headerLayout->addWidget(explanation);
    layout->addWidget(header);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("suppressedActions"));
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMinimumHeight(120);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_list, 1);

    auto* bar = new QFrame(this);
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setFixedHeight(32);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    barLayout->addStretch();
    auto* clear = new QPushButton(Localized("Clear"), bar);
    clear->setObjectName(QStringLiteral("clear"));
    setSymbol(clear, QStringLiteral("xmark.circle"), QStyle::SP_DialogResetButton, Localized("Clear"));
    useSmallerFont(clear);
    connect(clear, &QPushButton::clicked, this, [this] { m_manager.clear(); });
    barLayout->addWidget(clear);
    layout->addWidget(bar);

    connect(&m_manager, &SuppressedActionsLogManager::changed, this, &SuppressedActionsView::reload);
    reload();
}

void SuppressedActionsView::act(const SuppressedAction& action) const
{
    switch (action.type) {
    case SuppressedAction::ActionType::DuplicateDownload:
        m_actions.download(action.url);
        return;
    case SuppressedAction::ActionType::Login:
        m_actions.logIn(action.url);
        return;
    case SuppressedAction::ActionType::UnsupportedLink:
        m_actions.openInUserGuidedExtraction(action.url);
        return;
    case SuppressedAction::ActionType::QueueReset:
        m_actions.explainQueueReset();
        return;
    case SuppressedAction::ActionType::RatingPrompt:
        m_actions.askForRating();
        return;
    case SuppressedAction::ActionType::SupportHint:
        m_actions.requestSupport(action.url);
        return;
    }
}

void SuppressedActionsView::remove(const SuppressedAction& action)
{
    m_manager.remove(m_manager.actions().indexOf(action));
}

void SuppressedActionsView::reload()
{
    m_list->clear();
    for (const SuppressedAction& action : m_manager.actions()) {
        auto* item = new QListWidgetItem(m_list);
        item->setSizeHint(QSize(narrowestWidth, rowHeight));
        m_list->setItemWidget(item, makeRow(action));
    }
}

QWidget* SuppressedActionsView::makeRow(const SuppressedAction& action)
{
    auto* row = new QWidget;
    row->setFixedHeight(rowHeight);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 0, 4, 0);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    const RowLook look = rowLook(action.type);
    auto* title = new ElidedLabel(look.title, Qt::ElideRight, row);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* link = new ElidedLabel(action.url.toString(QUrl::FullyEncoded), Qt::ElideMiddle, row);
    link->setObjectName(QStringLiteral("url"));
    link->setVisible(!action.url.isEmpty());
    useSmallerFont(link);
    texts->addWidget(title);
    texts->addWidget(link);
    layout->addLayout(texts, 1);

    auto* actButton = new QPushButton(row);
    actButton->setObjectName(QStringLiteral("act"));
    setSymbol(actButton, look.systemImageName, look.fallback, look.toolTip);
    connect(actButton, &QPushButton::clicked, this, [this, action] { act(action); });
    layout->addWidget(actButton);

    auto* removeButton = new QToolButton(row);
    removeButton->setObjectName(QStringLiteral("remove"));
    removeButton->setAutoRaise(true);
    setSymbol(removeButton, QStringLiteral("xmark.circle.fill"), QStyle::SP_DialogCloseButton, Localized("Remove"));
    // Queued: the click must not delete its own button while it is still being handled.
    connect(removeButton, &QToolButton::clicked, this, [this, action] { remove(action); }, Qt::QueuedConnection);
    layout->addWidget(removeButton);
    return row;
}
