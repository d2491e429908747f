/*
 * Draws a search result's row as three cells: the picture, the two-line text, and the buttons that
 * download the link or open it. The text is read from the result once, in the constructor, while
 * the picture is fetched again on each paint. The download button hands the link to
 * ZRDragOperationProcessor and then takes the bold off the title in the neighbouring text cell.
 * The picture and button cells hold the result through a QPointer, so they check it for null
 * before use.
 */
#include "ui/search/ZRSearchResultCellViews.h"

#include "Platform/Workspace.h"
#include "TrovikCore/search/ZRSearchResult.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCore/ZRTime.h"
#include "ui/search/ZRSearchAndTopDownloadsViewController.h"
#include "ui/util/ZRDragOperationProcessor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
void setBold(QLabel* label, bool bold)
{
    // font() gives a copy, so the change shows only once it is set back on the label.
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

bool isWebLink(const QUrl& url) { return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"); }
} // namespace

ZRSearchResultThumbnailCellView::ZRSearchResultThumbnailCellView(ZRSearchResult* result, QWidget* parent)
    : QWidget(parent)
    , m_result(result)
{
    setFixedSize(sizeHint());
    // A repaint is enough when the preview arrives, because paintEvent asks the result for its
    // image again and the cell keeps none.
    ZRNotificationCenter::defaultCenter().addObserver(this, ZRSearchResult::didLoadPreviewImageNotification,
        [this](const ZRNotification&) { update(); }, result);
}

void ZRSearchResultThumbnailCellView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 6, 6);
    // Set before either branch draws, so the black fallback gets the same rounded corners as an
    // image.
    painter.setClipPath(clip);
    const QImage image = m_result ? m_result->previewImage() : QImage();
    if (image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        painter.setFont(font);
        painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextWordWrap, m_result ? m_result->searchEngineName() : QString());
        return;
    }
    // Filled, cut at the edges, as the history's cards show their previews.
    const QSize scaled = image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // The offsets are zero or negative and centre the overflow. A 400 by 300 image in this 96 by
    // 54 cell scales to 96 by 72 and starts at y = -9, so the clip cuts 9 pixels from the top and
    // the bottom.
    const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
    painter.drawImage(target, image);
}

ZRSearchResultNameCellView::ZRSearchResultNameCellView(ZRSearchResult* result, QWidget* parent)
    : QWidget(parent)
    , m_nameLabel(new QLabel(result ? result->title() : QString(), this))
    , m_typeLabel(new QLabel(result ? typeText(*result) : QString(), this))
{
    QPalette secondary = m_typeLabel->palette();
    // QLabel draws its text in WindowText, so the fainter placeholder colour is copied into that
    // role.
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    m_typeLabel->setPalette(secondary);
    // A result without a link stays bold: it cannot have been added.
    setBold(m_nameLabel, !result || !result->url() || !ZRSearchAndTopDownloadsViewController::isKnownLink(*result->url()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    layout->addWidget(m_nameLabel);
    layout->addWidget(m_typeLabel);
    layout->addStretch();
}

QString ZRSearchResultNameCellView::typeText(const ZRSearchResult& result)
{
    // Built outwards from the engine's name: detail "A", engine "B" and a known duration give "A -
    // B - " and the time. A missing detail or a duration of zero or less leaves out its part and
    // the dash.
    QString text = result.searchEngineName();
    if (result.detail())
        text = *result.detail() + QStringLiteral(" - ") + text;
    if (result.duration() > 0)
        text += QStringLiteral(" - ") + ZRTime::timeString(result.duration(), true, false, 100);
    return text;
}

ZRSearchResultActionsCellView::ZRSearchResultActionsCellView(ZRSearchResult* result, ZRSearchResultNameCellView* nameCell, QWidget* parent)
    : QWidget(parent)
    , m_result(result)
    , m_nameCell(nameCell)
{
    auto* add = new QToolButton(this);
    add->setText(QStringLiteral("+"));
    add->setToolTip(Localized("Download"));
    auto* open = new QToolButton(this);
    open->setText(QStringLiteral("↗"));
    open->setToolTip(Localized("Open in Browser"));
    // Decided once, when the row is built; the two slots test the link again because the result
    // may be gone by the time of a click.
    const bool hasLink = result && result->url();
    add->setEnabled(hasLink);
    open->setEnabled(hasLink);
    connect(add, &QToolButton::clicked, this, &ZRSearchResultActionsCellView::addDownload);
    connect(open, &QToolButton::clicked, this, &ZRSearchResultActionsCellView::openInBrowser);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(add);
    layout->addWidget(open);
}

void ZRSearchResultActionsCellView::addDownload()
{
    if (!m_result || !m_result->url())
        return;
    ZRDragOperationProcessor().processURLs({ *m_result->url() });
    // The name cell tested the link only in its constructor, so the title is updated here by hand.
    if (m_nameCell)
        setBold(m_nameCell->nameLabel(), false);
}

void ZRSearchResultActionsCellView::openInBrowser()
{
    // Links with other schemes than http and https do nothing here. QUrl gives the scheme in lower
    // case, so "HTTPS" in a link passes too.
    if (m_result && m_result->url() && isWebLink(*m_result->url()))
        Platform::Workspace::shared().open(*m_result->url());
}
