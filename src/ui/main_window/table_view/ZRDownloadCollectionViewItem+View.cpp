// The row's widgets and their look, in place of an interface file.
#include "ZRDownloadCollectionViewItem.h"
#include "ZRDownloadCollectionViewItemSubviews.h"
#include "ZRDownloadProgressView.h"
#include "ZRDownloadTitleTextField.h"
#include "ZRElidingLabel.h"
#include "ZRGlassEffectView.h"
#include "ZRRowSymbolIcon.h"
#include "ZRThumbnailImageView.h"

#include "Platform/SystemVersion.h"
#include "PlomtideUI/PTNotificationNames.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRNotificationCenter.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStackedLayout>

namespace {
// Picks between the two looks for the corner radius, the margins and the status bar's container.
// The margins and the container are chosen in different methods, so both must ask the same
// question.
bool hasNewerLook() { return Platform::SystemVersion::isAtLeast(26); }

// Returns the button it was given, so creation and setup fit in one expression. The buttons show
// only an icon, which is why the description is set both as tooltip and as the name for assistive
// technology.
PTTooltipButton* makeIconButton(PTTooltipButton* button, const QString& symbol, const QString& description)
{
    button->setIcon(ZRRowSymbolIcon::icon(symbol));
    button->setAccessibleName(description);
    button->setToolTip(description);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// The row is dark whatever the desktop's theme: light text on the thumbnail and the bar.
QPalette darkPalette(QPalette palette)
{
    // Setting a colour without naming a group applies it to active, inactive and disabled widgets
    // alike, so disabled text turns white too. Roles not set here keep the caller's colours.
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText })
        palette.setColor(role, Qt::white);
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::Button, QColor(60, 60, 60));
    palette.setColor(QPalette::Base, QColor(40, 40, 40));
    return palette;
}
} // namespace

// Builds the row once, from the constructor, and the order matters. The details label must exist
// before applyDarkAppearance() gives it its own colour, and buildStatusBar() must have created the
// bar, and the glass panel if there is one, before the event filters are installed on them.
void ZRDownloadCollectionViewItem::viewDidLoad()
{
    m_rootView = new ZRDownloadCollectionViewItemBackgroundView(this);
    m_rootView->parentController = this;
    m_rootView->setCornerRadius(hasNewerLook() ? 14 : 5);
    m_backgroundImageView = new ZRThumbnailImageView(m_rootView);
    // The thumbnail is handed over as the backdrop and not added to the layout, so the title,
    // details and status bar can lie on top of it.
    m_rootView->setBackdrop(m_backgroundImageView);

    auto* rootLayout = new QVBoxLayout(m_rootView);
    rootLayout->setContentsMargins(hasNewerLook() ? 12 : 10, 8, hasNewerLook() ? 4 : 8, hasNewerLook() ? 4 : 0);
    rootLayout->setSpacing(2);

    m_titleLabel = new ZRDownloadTitleTextField(m_rootView);
    QFont titleFont = m_titleLabel->font();
    titleFont.setPointSizeF(13);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setDoubleAction([this](ZRDownloadTitleTextField*) {
        Q_EMIT renameDownloadRequested();
        renameDownload();
    });
    rootLayout->addWidget(m_titleLabel);

    m_detailsLabel = new ZRElidingLabel(m_rootView);
    QFont detailsFont = m_detailsLabel->font();
    detailsFont.setPointSizeF(11);
    m_detailsLabel->setFont(detailsFont);
    rootLayout->addWidget(m_detailsLabel);
    // The stretch takes up all spare height, which pushes the status bar to the bottom and leaves
    // the gap that updateThumbnailNameArea() measures.
    rootLayout->addStretch(1);

    buildStatusBar(rootLayout);
    applyDarkAppearance(m_rootView);
    // The placeholder's name goes between the details line and the status bar, not under them.
    m_detailsLabel->installEventFilter(this);
    m_statusBarView->installEventFilter(this);
    if (m_glassView)
        m_glassView->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_rootView);
    setAccessibleName(Localized("Download"));
    observeNotifications();
}

// Builds the progress bar with the controls on top of it, then adds the result to the row either
// directly or inside a glass panel. Widgets created here without a parent are adopted by the
// layout or panel they are put in.
void ZRDownloadCollectionViewItem::buildStatusBar(QBoxLayout* rootLayout)
{
    m_statusBarView = new ZRView;
    m_statusBarView->setFixedHeight(28);
    auto* stack = new QStackedLayout(m_statusBarView);
    // The default mode shows one page at a time; stacking all of them keeps the progress view
    // visible behind the controls.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_progressView = new ZRDownloadProgressView;
    stack->addWidget(m_progressView);
    auto* bar = new QWidget;
    stack->addWidget(bar);
    stack->setCurrentWidget(bar);   // the bar stays below the status line and the buttons

    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(4);
    // The indicator and the start button take turns at the left end: updateStartButtonImage()
    // shows the indicator when there is no start action to offer.
    m_activityIndicator = new ZRDownloadCollectionViewItemProgressIndicator(bar);
    m_activityIndicator->hide();
    m_startButton = makeIconButton(new PTTooltipButton(bar), QStringLiteral("play"), Localized("Start"));
    connect(m_startButton, &QToolButton::clicked, this, &ZRDownloadCollectionViewItem::startButtonAction);
    m_statusLabel = new ZRElidingLabel(bar);
    QFont statusFont = m_statusLabel->font();
    statusFont.setPointSizeF(11);
    statusFont.setWeight(QFont::Normal);
    // The desktop's sans fonts have digits of one width, so the percentage does not jitter.
    m_statusLabel->setFont(statusFont);
    m_statusLabel->setMinimumWidth(40);

    m_mouseOverOptionsView = new QWidget(bar);
    auto* options = new QHBoxLayout(m_mouseOverOptionsView);
    options->setContentsMargins(0, 0, 0, 0);
    m_qualitiesPopUpButton = new ZRDownloadCollectionViewItemPullDownButton(m_mouseOverOptionsView);
    // The quality's summary is the longer title: it takes the room the postprocessing choice leaves.
    m_qualitiesPopUpButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_postprocessingPopUpButton = new ZRDownloadCollectionViewItemPullDownButton(m_mouseOverOptionsView);
    m_postprocessingPopUpButton->setMaximumWidth(116);
    options->addWidget(m_qualitiesPopUpButton);
    options->addWidget(m_postprocessingPopUpButton);
    m_mouseOverOptionsView->hide();

    m_subtitlesButton = makeIconButton(new PTTooltipButton(bar), QStringLiteral("captions.bubble"), Localized("Subtitles"));
    // Slots run in the order they were connected, so outside listeners hear the click before the
    // menu opens. The options button below relies on the same order.
    connect(m_subtitlesButton, &QToolButton::clicked, this, &ZRDownloadCollectionViewItem::subtitlesButtonClicked);
    connect(m_subtitlesButton, &QToolButton::clicked, this, &ZRDownloadCollectionViewItem::showSubtitlesMenu);
    m_optionsButton = makeIconButton(new PTTooltipButton(bar), QStringLiteral("ellipsis.circle"), Localized("Options"));
    connect(m_optionsButton, &QToolButton::clicked, this, &ZRDownloadCollectionViewItem::optionsButtonClicked);
    connect(m_optionsButton, &QToolButton::clicked, this, &ZRDownloadCollectionViewItem::showMenu);
    connect(this, &ZRDownloadCollectionViewItem::qualitiesPopUpButtonNeedsReload, this, &ZRDownloadCollectionViewItem::_reloadQualitiesPopUpButton);
    // The stop button has a type of its own, so the plain button pointer that makeIconButton()
    // returns could not be assigned to the member.
    m_stopButton = new ZRDownloadCollectionViewItemButton(bar);
    makeIconButton(m_stopButton, QStringLiteral("xmark.circle"), Localized("Stop"));
    connect(m_stopButton, &QToolButton::clicked, this, &ZRDownloadCollectionViewItem::stopButtonAction);

    line->addWidget(m_activityIndicator);
    line->addWidget(m_startButton);
    // The status text and the hover options have equal stretch and share one place. mouseEntered()
    // and showStatusLine() hide one when they show the other; with both visible they would split
    // the width.
    line->addWidget(m_statusLabel, 1);
    line->addWidget(m_mouseOverOptionsView, 1);
    line->addWidget(m_subtitlesButton);
    line->addWidget(m_optionsButton);
    line->addWidget(m_stopButton);

    // On this path no glass panel is made, which is why code that uses m_glassView tests it first.
    if (!hasNewerLook()) {
        m_statusBarView->setFillColor(QColor(0, 0, 0, 150));
        rootLayout->addWidget(m_statusBarView);
        return;
    }
    // The newer look floats the bar in a glass panel that finished and failed bars tint.
    m_glassView = new ZRGlassEffectView;
    m_glassView->setCornerRadius(12);
    m_statusBarView->setFillColor(QColor());
    m_glassView->setContentView(m_statusBarView);
    rootLayout->addWidget(m_glassView);
}

// The palette set on the view passes down to child widgets that have not set these colours
// themselves. The details label's palette is read only after that, so it starts from the dark
// colours and changes just its text, to a light grey.
void ZRDownloadCollectionViewItem::applyDarkAppearance(QWidget* view)
{
    view->setPalette(darkPalette(view->palette()));
    QPalette details = m_detailsLabel ? m_detailsLabel->palette() : QPalette();
    if (m_detailsLabel) {
        details.setColor(QPalette::WindowText, QColor(220, 220, 220));
        m_detailsLabel->setPalette(details);
    }
}

// The callbacks capture the bare row pointer, so the registrations must not outlive the row. All
// are made under the row itself, which lets the destructor drop them with one call.
void ZRDownloadCollectionViewItem::observeNotifications()
{
    ZRNotificationCenter& center = ZRNotificationCenter::defaultCenter();
    center.addObserver(this, ZREnginePreferences::postprocessingOptionsDidChangeNotification, [this](const ZRNotification&) { reloadTitle(); });
    center.addObserver(this, fileNameFormatDidChangeNotification, [this](const ZRNotification&) { reloadTitle(); });
    center.addObserver(this, ZRApplicationPreferences::thumbnailsDisabledDidChangeNotification,
        [this](const ZRNotification&) { toggleThumbnail(); });
    center.addObserver(this, PTNotificationNames::AppearanceSettingsDidChange, [this](const ZRNotification&) { updateAppearance(); });
}

// Does nothing while the window is hidden; showEvent() calls it again, so a change missed in the
// meantime is made up for when the row appears.
void ZRDownloadCollectionViewItem::updateAppearance()
{
    if (!window()->isVisible())
        return;
    // The parent is the bar that holds the controls. Its children include the layout, which is no
    // widget, hence the cast. The two pop-up buttons sit one level deeper and are not visited
    // here.
    for (QObject* child : m_startButton->parentWidget()->children())
        if (auto* view = qobject_cast<QWidget*>(child))
            view->setPalette(darkPalette(view->palette()));
}

void ZRDownloadCollectionViewItem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateAppearance();
}

bool ZRDownloadCollectionViewItem::eventFilter(QObject* watched, QEvent* event)
{
    // The glass panel is watched as well because moving it carries the status bar along without
    // changing the bar's position in its own parent, so the bar itself would get no move event.
    // Events are only observed here and still go on to their widget.
    if ((watched == m_detailsLabel || watched == m_statusBarView || (m_glassView && watched == m_glassView))
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        updateThumbnailNameArea();
    return QWidget::eventFilter(watched, event);
}

void ZRDownloadCollectionViewItem::updateThumbnailNameArea()
{
    // Both edges are converted to the root view's coordinates, since the status bar may be nested
    // in the glass panel. With a details line ending at y 46 and a bar starting at y 90, the name
    // gets a strip 44 high from y 46. If the edges meet or cross, the area is cleared.
    const int top = m_detailsLabel->mapTo(m_rootView, QPoint(0, m_detailsLabel->height())).y();
    const int bottom = m_statusBarView->mapTo(m_rootView, QPoint(0, 0)).y();
    if (bottom <= top) {
        m_backgroundImageView->setNameArea(std::nullopt);
        return;
    }
    m_backgroundImageView->setNameArea(QRect(0, top, m_rootView->width(), bottom - top));
}
