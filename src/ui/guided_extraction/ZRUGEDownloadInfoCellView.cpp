/*
 * Shows one downloadable result as three lines of text and offers a context menu for it. Setting
 * an item runs fill(), which derives the name, the kind line, the host and the bold and emphasized
 * states in one go; painting then only reads the stored flag. The menu actions work on m_item as
 * it is when they are triggered, and a finished rename comes back through fill() to refresh the
 * labels.
 */
#include "ui/guided_extraction/ZRUGEDownloadInfoCellView.h"

#include "TrovikCore/media/ZRVideoQuality.h"
#include "ZRCore/ZRLocalization.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"
#include "ui/guided_extraction/ZRUGELinksController.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
const QString separator = QStringLiteral(" \u2022 ");

// Goes by the extension of the path alone, so a query does not disturb it: "/clips/a.mp4?x=1"
// gives "mp4".
ZRVideoQuality::Format formatOf(const QUrl& url) { return ZRVideoQuality::formatFromString(QFileInfo(url.path()).suffix()); }
bool isKnown(ZRVideoQuality::Format format) { return format != ZRVideoQuality::Format::Unknown && format != ZRVideoQuality::Format::Other; }
} // namespace

ZRUGEDownloadInfoCellView::ZRUGEDownloadInfoCellView(QWidget* parent)
    : QWidget(parent)
    , m_nameField(new QLabel(this))
    , m_additionalInfoField(new QLabel(this))
    , m_hostField(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(1);
    for (QLabel* label : { m_nameField, m_additionalInfoField, m_hostField }) {
        // Names come from web content; as plain text, any markup in them is shown literally
        // instead of being rendered.
        label->setTextFormat(Qt::PlainText);
        // Mouse events pass through the labels to the cell beneath them.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setMinimumWidth(0);
        // With the Ignored policy a long name cannot force the cell wider; the label takes
        // whatever width the layout has.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(label);
    }
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.85);
    m_additionalInfoField->setFont(small);
    m_hostField->setFont(small);
    m_hostField->setForegroundRole(QPalette::PlaceholderText);
}

void ZRUGEDownloadInfoCellView::setObjectValue(const std::shared_ptr<UGEDownloaderItem>& item)
{
    m_item = item;
    if (m_item)
        fill();
}

QString ZRUGEDownloadInfoCellView::additionalInformation(const UGEDownloaderItem& item)
{
    // Items that are not direct downloads have no size or format part; they show their
    // downloader's display name, or nothing without a downloader.
    const auto* direct = dynamic_cast<const UGEDirectDownloadItem*>(&item);
    if (!direct)
        return item.downloader() ? UGEDownloaderItem::displayNameOfDownloaderClass(item.downloader()->downloaderClassName()) : QString();
    QString text;
    // The HLS test has to come before the general label, since an HLS item reaching this point is
    // a direct item as well.
    if (const auto* hls = dynamic_cast<const UGEHLSDownloadItem*>(direct))
        text = hls->isRootPlaylist ? QStringLiteral("Root ") + Localized("HLS Stream") : Localized("HLS Stream");
    else
        text = Localized("Direct Downloader");
    // Lengths below 11 are left out. Larger ones use powers of 1000 and one decimal, so 1500000
    // reads "1.5 MB" in an English locale.
    if (direct->expectedContentLength >= 11)
        text += separator + QLocale().formattedDataSize(direct->expectedContentLength, 1, QLocale::DataSizeSIFormat);
    const ZRVideoQuality::Format format = formatOf(item.url());
    if (isKnown(format))
        text += separator + ZRVideoQuality::stringValue(format);
    return text;
}

std::optional<QString> ZRUGEDownloadInfoCellView::siteName(const QString& host)
{
    // Anchored at the end of the host: in "cdn.example.co.uk" a match from "cdn" cannot reach the
    // end, while "example" followed by ".co" and ".uk" can. "localhost" has no dot and gives no
    // site.
    static const QRegularExpression site(QStringLiteral("(?P<HOST>\\w+)(\\.co)?\\.(\\w{2,})$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = site.match(host);
    if (host.isEmpty() || !match.hasMatch())
        return std::nullopt;
    return match.captured(QStringLiteral("HOST"));
}

// Needs a non-null m_item; both callers check it first.
void ZRUGEDownloadInfoCellView::fill()
{
    const bool isDirect = dynamic_cast<const UGEDirectDownloadItem*>(m_item.get()) != nullptr;
    QString name = m_item->displayName();
    if (isDirect)
        name = m_item->customTitle().value_or(m_item->url().fileName());
    m_nameField->setText(name);
    m_additionalInfoField->setText(additionalInformation(*m_item));
    // An item URL without a host shows the page's host instead.
    const QString host = !m_item->url().host().isEmpty() ? m_item->url().host() : m_item->browserContext().pageURL.host();
    m_hostField->setText(host);
    QFont nameFont = m_nameField->font();
    nameFont.setBold(isDirect || siteName(m_item->url().host()) != siteName(m_item->browserContext().pageURL.host()));
    m_nameField->setFont(nameFont);
    m_isEmphasized = m_item->isEmphasized();
    update();
}

QString ZRUGEDownloadInfoCellView::nameText() const { return m_nameField->text(); }
QString ZRUGEDownloadInfoCellView::additionalInfoText() const { return m_additionalInfoField->text(); }
QString ZRUGEDownloadInfoCellView::hostText() const { return m_hostField->text(); }
bool ZRUGEDownloadInfoCellView::isNameBold() const { return m_nameField->font().bold(); }

void ZRUGEDownloadInfoCellView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_isEmphasized)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor accent = palette().color(QPalette::Highlight);
    accent.setAlphaF(0.2);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, accent);
}

void ZRUGEDownloadInfoCellView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(Localized("Add to Queue"), this, &ZRUGEDownloadInfoCellView::_addToQueue);
    menu.addAction(Localized("Rename..."), this, &ZRUGEDownloadInfoCellView::_rename);
    menu.addSeparator();
    menu.addAction(Localized("Remove"), this, &ZRUGEDownloadInfoCellView::_remove);
    menu.exec(event->globalPos());
}

void ZRUGEDownloadInfoCellView::_addToQueue() { ZRGuidedExtractionWindowController::addResultToQueue(m_item); }

void ZRUGEDownloadInfoCellView::_remove()
{
    if (!m_item) {
        QApplication::beep();
        return;
    }
    ZRGuidedExtractionWindowController::sharedController()._removeLinksFromTableView({ m_item });
}

void ZRUGEDownloadInfoCellView::_rename()
{
    if (!m_item || !window()) {
        QApplication::beep();
        return;
    }
    // The rename may end after the cell has been destroyed or given another item. The QPointer
    // covers the first case and the comparison the second, so the labels are refilled only for the
    // item that was renamed.
    ZRGuidedExtractionWindowController::renameResult(m_item, window(), [cell = QPointer<ZRUGEDownloadInfoCellView>(this), item = m_item] {
        if (cell && cell->m_item == item)
            cell->fill();
    });
}
