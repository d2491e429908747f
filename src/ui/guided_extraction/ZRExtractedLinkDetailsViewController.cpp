/*
 * Fills a pop-up frame with the details of one extraction result. The constructor reads the item
 * once and writes the values into labels; nothing here refreshes them later, and the text getters
 * read the labels back. A direct download with a known length shows its size and a format taken
 * from its link, while other items show fallback texts.
 */
#include "ui/guided_extraction/ZRExtractedLinkDetailsViewController.h"

#include "TrovikCore/media/ZRVideoQuality.h"
#include "ZRCore/ZRLocalization.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>

// Qt::Popup makes the frame a window of its own despite the parent, and a click outside closes it.
ZRExtractedLinkDetailsViewController::ZRExtractedLinkDetailsViewController(const std::shared_ptr<UGEDownloaderItem>& extractedLink, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_extractedLink(extractedLink)
    , m_nameLabel(new QLabel(this))
    , m_linkLabel(new QLabel(this))
    , m_sizeLabel(new QLabel(this))
    , m_formatLabel(new QLabel(this))
    , m_refererLinkLabel(new QLabel(this))
{
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QFormLayout(this);
    layout->addRow(Localized("Name:"), m_nameLabel);
    layout->addRow(Localized("Link:"), m_linkLabel);
    layout->addRow(Localized("Size:"), m_sizeLabel);
    layout->addRow(Localized("Format:"), m_formatLabel);
    layout->addRow(Localized("Page:"), m_refererLinkLabel);
    for (QLabel* label : { m_nameLabel, m_linkLabel, m_sizeLabel, m_formatLabel, m_refererLinkLabel }) {
        // By default QLabel guesses the format and could render a name or link that holds markup
        // as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setMaximumWidth(420);
        label->setWordWrap(true);
    }

    m_nameLabel->setText(extractedLink->displayName());
    m_linkLabel->setText(extractedLink->url().toString());
    const auto* direct = dynamic_cast<const UGEDirectDownloadItem*>(extractedLink.get());
    // The cast gives null for an item of another type; that and a length of 0 or less both lead to
    // the fallback.
    if (direct && direct->expectedContentLength > 0) {
        // SI units with one decimal: 1,500,000 bytes read as 1.5 MB in an English locale.
        m_sizeLabel->setText(QLocale().formattedDataSize(direct->expectedContentLength, 1, QLocale::DataSizeSIFormat));
        // Only the ending of the link's path counts, without the query: /clip.mp4?x=1 gives mp4.
        const ZRVideoQuality::Format format = ZRVideoQuality::formatFromString(QFileInfo(extractedLink->url().path()).suffix());
        const bool known = format != ZRVideoQuality::Format::Unknown && format != ZRVideoQuality::Format::Other;
        m_formatLabel->setText(known ? ZRVideoQuality::stringValue(format) : Localized("Unknown Format"));
    } else {
        m_sizeLabel->setText(QStringLiteral("n/a"));
        // The downloader may be null; the kind is then empty.
        const QString kind = extractedLink->downloader()
            ? UGEDownloaderItem::displayNameOfDownloaderClass(extractedLink->downloader()->downloaderClassName())
            : QString();
        m_formatLabel->setText(Localized("%1 Download").arg(kind));
    }
    m_refererLinkLabel->setText(extractedLink->browserContext().pageURL.toString());
}

QString ZRExtractedLinkDetailsViewController::nameText() const { return m_nameLabel->text(); }
QString ZRExtractedLinkDetailsViewController::linkText() const { return m_linkLabel->text(); }
QString ZRExtractedLinkDetailsViewController::sizeText() const { return m_sizeLabel->text(); }
QString ZRExtractedLinkDetailsViewController::formatText() const { return m_formatLabel->text(); }
QString ZRExtractedLinkDetailsViewController::refererLinkText() const { return m_refererLinkLabel->text(); }
