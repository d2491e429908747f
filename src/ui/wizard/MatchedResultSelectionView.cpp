/*
 * Collects one resource for each sample link: it starts a capture for the current link, lists the
 * requests the capture reports, and takes the row the user clicks as that link's match. pick()
 * writes the match to the model and moves on through load(), which discards the old capture and
 * its results. Reports arrive over queued connections, so each carries the number of its capture
 * and is ignored once that number is out of date. m_results keeps the accepted requests whatever
 * the filter says; the filter only decides which of them relist() shows.
 */
#include "ui/wizard/MatchedResultSelectionView.h"

#include "TrovikCore/web/ZRPathUtilities.h"
#include "ZRCore/ZRLocalization.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
// A load's file name in bold over its whole link on one line; a chevron while the pointer is on it.
class ResultView : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The style draws the row's background and state from a copy without text, and the two
        // lines of text are then painted over it.
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);
        const QUrl url = index.data(Qt::UserRole).toUrl();
        // The wide right margin keeps the text clear of the chevron. In a row 300 pixels wide the
        // text runs from 10 to 270, and the chevron ends at 290.
        const QRect area = option.rect.adjusted(10, 4, -30, -4);
        QFont bold = option.font;
        bold.setBold(true);
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.9);
        painter->save();
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(bold);
        // A link whose path ends in a slash has no file name, so its host stands in as the title.
        const QString name = url.fileName().isEmpty() ? url.host() : url.fileName();
        painter->drawText(area, Qt::AlignLeft | Qt::AlignTop, QFontMetrics(bold).elidedText(name, Qt::ElideMiddle, area.width()));
        painter->setFont(small);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignBottom,
            QFontMetrics(small).elidedText(url.toString(QUrl::FullyEncoded), Qt::ElideRight, area.width()));
        if (option.state & QStyle::State_MouseOver)
            painter->drawText(option.rect.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("›"));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Two lines of text plus 12 pixels: with a font height of 16 the row is 44 high, and the
        // 4-pixel margins in paint() leave 36 for the 32 of text.
        return QSize(200, QFontMetrics(option.font).height() * 2 + 12);
    }
};
} // namespace

MatchedResultSelectionView::MatchedResultSelectionView(CustomIntegrationWizardModel& model, WizardResourceCapture::Factory captures,
    QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_captures(std::move(captures))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 24);
    auto* header = new QLabel(Localized("You will now need to select resource loaded by the webpage to be automatically selected by "
                                        "Trovik. This works similar to User-Guided Extraction. Once you can see the desired result, "
                                        "click on it."),
        this);
    header->setWordWrap(true);
    layout->addWidget(header);

    auto* progressRow = new QHBoxLayout;
    m_progress = new QLabel(this);
    m_link = new QLabel(this);
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_spinner = new QProgressBar(this);
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(60);
    progressRow->addWidget(m_progress);
    progressRow->addStretch(1);
    progressRow->addWidget(m_link);
    progressRow->addWidget(m_spinner);
    layout->addLayout(progressRow);

    m_filter = new QCheckBox(Localized("Only show recommended loads"), this);
    // Checked before the signal is connected. Otherwise toggled would run setOnlyShowRecommended()
    // and relist() now, while m_list is still null.
    m_filter->setChecked(true);
    connect(m_filter, &QCheckBox::toggled, this, &MatchedResultSelectionView::setOnlyShowRecommended);
    layout->addWidget(m_filter);

    m_list = new QListWidget(this);
    m_list->setItemDelegate(new ResultView(m_list));
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // toUrl() hands pick() its own copy of the link. That matters because pick() can reach
    // relist(), which clears the list and deletes the clicked item during this very signal.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { pick(item->data(Qt::UserRole).toUrl()); });
    layout->addWidget(m_list, 1);

    // Comes last because it fills the list and the progress row, which must exist by then.
    load();
}

MatchedResultSelectionView::~MatchedResultSelectionView()
{
    // A capture outlives no page: nothing it still reports can reach the wizard.
    if (m_currentController)
        m_currentController->cancel();
}

bool MatchedResultSelectionView::isRecommended(const QUrl& url) { return ZRPathUtilities::isDirectFile(url); }

QString MatchedResultSelectionView::progressLabel() const
{
    // Counts from one: index 0 of three links reads (1/3).
    return Localized("Current link") + QStringLiteral(" (%1/%2):").arg(m_currentIndex + 1).arg(m_model.links().size());
}

// Starts over for the link at m_currentIndex. The old capture is cancelled and its results dropped
// before the number goes up and the new capture is created.
void MatchedResultSelectionView::load()
{
    if (m_currentController)
        m_currentController->cancel();
    m_currentController.reset();
    m_results.clear();
    relist();
    const quint64 capture = ++m_captureNumber;
    const QUrl url(m_model.links().at(m_currentIndex).urlString);
    m_currentController = m_captures(url);
    // Connected before start(), so no request is missed. A queued call that is already posted
    // still arrives after its capture has been destroyed, which is why the lambda carries the
    // capture number.
    connect(m_currentController.get(), &WizardResourceCapture::requested, this, [this, capture](const QUrl& request) { add(capture, request); },
        Qt::QueuedConnection);
    connect(m_currentController.get(), &WizardResourceCapture::ended, this, [this, capture] {
        if (capture != m_captureNumber)
            return;
        // The end of a capture only stops the spinner. The list stays, and the user can still pick
        // from it.
        m_isLoading = false;
        updateProgress();
    }, Qt::QueuedConnection);
    m_isLoading = true;
    updateProgress();
    m_currentController->start();
}

// Accepts http and https requests and drops other schemes such as data or blob. A link already
// listed is skipped, but only on an exact match, so two links that differ in their query both
// appear.
void MatchedResultSelectionView::add(quint64 capture, const QUrl& url)
{
    // Loads of a replaced or cancelled capture are dropped, so the list holds the current link's only.
    if (capture != m_captureNumber || !m_currentController || !url.scheme().startsWith(QLatin1String("http")))
        return;
    for (const Result& result : m_results)
        if (result.url == url)
            return;
    m_results.append({ url, QUuid::createUuid() });
    relist();
}

QList<QUrl> MatchedResultSelectionView::shownLoads() const
{
    QList<QUrl> shown;
    for (const Result& result : m_results)
        if (!m_onlyShowRecommended || isRecommended(result.url))
            shown.append(result.url);
    return shown;
}

// Serves both the check box and callers in code. When code changes the value, setChecked() emits
// toggled and re-enters this method once; the inner call finds the box already set, so it goes no
// deeper. The member is set first so that both calls list by the new value.
void MatchedResultSelectionView::setOnlyShowRecommended(bool only)
{
    m_onlyShowRecommended = only;
    m_filter->setChecked(only);
    relist();
}

void MatchedResultSelectionView::relist()
{
    // Rebuilds all rows from m_results, so pointers to list items do not survive a new request or
    // a filter change.
    m_list->clear();
    QColor tint = palette().color(QPalette::Highlight);
    tint.setAlphaF(0.2);
    for (const QUrl& url : shownLoads()) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, url);
        item->setToolTip(url.toString(QUrl::FullyEncoded));
        // The tint marks recommended loads among the others. With the filter on, every row is
        // recommended and the tint would tell nothing.
        if (!m_onlyShowRecommended && isRecommended(url))
            item->setBackground(tint);
    }
}

void MatchedResultSelectionView::updateProgress()
{
    m_progress->setText(progressLabel());
    m_link->setText(m_model.links().at(m_currentIndex).urlString);
    m_spinner->setVisible(m_isLoading);
}

// Ends the current capture, stores the pick and loads the next link, if there is one. With three
// links, picks at index 0 and 1 move on, and the pick at index 2 only writes its match.
void MatchedResultSelectionView::pick(const QUrl& url)
{
    if (m_currentController)
        m_currentController->cancel();
    m_currentController.reset();
    // Makes reports still in the queue out of date, even on the last link, where no load()
    // follows. The first load is capture 1, a pick raises the number to 2, and the next load is
    // capture 3.
    ++m_captureNumber;
    m_isLoading = false;
    // The index and the last-link test are taken before the model is told, so what follows does
    // not depend on what the model's signals set off.
    const int picked = m_currentIndex;
    const bool last = m_currentIndex >= m_model.links().size() - 1;
    if (!last)
        ++m_currentIndex;
    // The wizard may replace this page as soon as the last pick is written.
    m_model.setMatchedURL(picked, url);
    if (!last)
        load();
}
