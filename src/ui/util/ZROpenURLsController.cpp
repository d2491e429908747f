/*
 * Builds one sheet, reused for every opening, and turns its text into downloads. Text made up of
 * two or more lines that are all http links leads to the question of playlist or single links;
 * other text is searched for links. Single links go through the drag processor, while a playlist
 * is built here and reaches the intake engine as finished downloaders. While adding, the sheet
 * closes only after the links are handed over, so an alert or a cancelled question leaves the text
 * there to edit.
 */
#include "ui/util/ZROpenURLsController.h"

#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/queue/ZRStringURLs.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRAlertTextField.h"
#include "ui/import/ImportFromFileViewController.h"
#include "ui/util/ZRDragOperationProcessor.h"
#include "ui/util/ZRIntakeEngine.h"
#include "ui/util/ZRURLString.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// Every line break Unicode knows, so text pasted from anywhere splits into its lines.
QStringList lines(const QString& text)
{
    // A Windows line end counts as two breaks with an empty part between them, which
    // SkipEmptyParts drops together with blank lines.
    static const QRegularExpression breaks(QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

// Makes the downloader for one playlist entry: of the class that claims the URL, or else a plain
// HTTP download, so an unrecognised link still keeps its place in the playlist.
ZRDownloader* playlistEntry(const QUrl& url)
{
    if (const ZRDownloaderClass* kind = ZRDownloader::downloaderClass(url))
        return kind->make(url, ZRDownloadQualities::empty());
    return new HTTPDirectDownloader(url, ZRDownloadQualities::empty());
}
} // namespace

ZROpenURLsController::ZROpenURLsController(QWidget* mainWindow, QObject* parent)
    : QObject(parent)
    , _mainWindow(mainWindow)
{
    if (!_mainWindow)
        ZRFatalError(QStringLiteral("The Open URLs sheet needs a main window."));
    buildSheet();
}

// The main window is the sheet's parent and may have deleted it already; the QPointer is then null
// and the delete does nothing.
ZROpenURLsController::~ZROpenURLsController() { delete _openWindow; }

void ZROpenURLsController::buildSheet()
{
    _openWindow = new QDialog(_mainWindow, Qt::Sheet);
    _openWindow->setWindowTitle(Localized("Open URLs"));
    _openWindow->setWindowModality(Qt::WindowModal);
    _textView = new QPlainTextEdit(_openWindow);
    _textView->setPlaceholderText(Localized("One link per line"));

    auto* buttons = new QDialogButtonBox(_openWindow);
    QPushButton* importButton = buttons->addButton(Localized("Import From File..."), QDialogButtonBox::ActionRole);
    QPushButton* cancelButton = buttons->addButton(Localized("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* openButton = buttons->addButton(Localized("Add"), QDialogButtonBox::AcceptRole);
    openButton->setDefault(true);
    // The buttons are wired one by one and the box's accepted() is left unconnected, so pressing
    // "Add" does not close the sheet; open() decides that.
    connect(importButton, &QPushButton::clicked, this, &ZROpenURLsController::importFromFile);
    connect(cancelButton, &QPushButton::clicked, this, &ZROpenURLsController::cancel);
    connect(openButton, &QPushButton::clicked, this, &ZROpenURLsController::open);

    auto* layout = new QVBoxLayout(_openWindow);
    layout->addWidget(new QLabel(Localized("Enter the URLs you want to download, one per line:"), _openWindow));
    layout->addWidget(_textView, 1);
    layout->addWidget(buttons);
    _openWindow->resize(520, 320);
}

void ZROpenURLsController::runOpenPanel()
{
    // The sheet outlives each use, so the text of the previous opening has to be removed.
    _textView->clear();
    _openWindow->open();
}

void ZROpenURLsController::open()
{
    const QString text = _textView->toPlainText();
    const QStringList kept = lines(text);
    QList<QUrl> parsed;
    // A single line never counts as a list. Two lines that are both http links keep this true; a
    // third line such as "see this" makes it false, and the whole text is searched instead.
    bool allLinks = kept.size() >= 2;
    for (const QString& line : kept) {
        const std::optional<QUrl> url = urlFromString(line);
        // Strict parsing also accepts a bare word as a relative URL, hence the extra look at the
        // prefix, which covers https too.
        allLinks = allLinks && url && line.startsWith(QLatin1String("http"));
        if (url)
            parsed.append(*url);
    }
    if (allLinks) {
        _addURLs(parsed);
        return;
    }
    const QList<QUrl> found = allURLs(text);
    if (found.isEmpty()) {
        ZRAlert alert;
        alert.messageText = Localized("No URLs found!");
        alert.addOKButton();
        ZRAlertPresenter::shared().runModal(alert);
        return;
    }
    ZRDragOperationProcessor().processURLs(found);
    closeSheet();
}

void ZROpenURLsController::_addURLs(const QList<QUrl>& urls)
{
    ZRAlert question;
    question.messageText = Localized("Would you like to add these links as a playlist or individually?");
    question.informativeText = Localized("Playlist download will have the links indexed.");
    question.buttons = { Localized("Playlist"), Localized("Individually") };
    question.addCancelButton();
    const int answer = ZRAlertPresenter::shared().runModal(question).response;
    if (answer == ZRAlertSecondButtonReturn) {
        ZRDragOperationProcessor().processURLs(urls);
        closeSheet();
        return;
    }
    // The first button, "Playlist", is the only answer that goes on; cancelling returns with the
    // sheet still open.
    if (answer != ZRAlertFirstButtonReturn)
        return;

    ZRAlert naming;
    naming.messageText = Localized("Please enter playlist name:");
    naming.buttons = { Localized("Continue") };
    naming.addCancelButton();
    const std::optional<QString> name = ZRAlertTextField::runModal(naming, QString());
    // No value means the naming was cancelled. An empty name is a value and goes on to make a
    // playlist without a name.
    if (!name)
        return;
    addPlaylist(urls, *name);
    closeSheet();
}

void ZROpenURLsController::addPlaylist(const QList<QUrl>& urls, const QString& name)
{
    QList<ZRDownloader*> downloads;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        ZRDownloader* downloader = playlistEntry(urls.at(i));
        ZRDownloader::Metadata metadata = downloader->metadata();
        // Positions count from 1: the third of five links gets 3 and 5. The metadata is a copy, so
        // it must be set back on the downloader afterwards.
        metadata.playlistInformation = ZRDownloader::Metadata::PlaylistInformation {
            int(i + 1), int(urls.size()), name.isEmpty() ? std::nullopt : std::optional<QString>(name), false
        };
        downloader->setMetadata(metadata);
        downloads.append(downloader);
    }
    // Handed over in one call once all are numbered; from here the queue owns the downloaders.
    ZRIntakeEngine::shared().addDownloaders(downloads);
}

void ZROpenURLsController::cancel() { closeSheet(); }

void ZROpenURLsController::importFromFile()
{
    // Closed first, so that the import window does not open on top of a sheet that blocks the main
    // window.
    closeSheet();
    if (m_importFromFileHandler) {
        m_importFromFileHandler();
        return;
    }
    ImportFromFileViewController window;
    window.exec();
}

void ZROpenURLsController::closeSheet()
{
    // done() on a hidden dialog would emit finished() once more. Cancelling ends here as well, so
    // the dialog's result code does not tell adding from cancelling.
    if (_openWindow->isVisible())
        _openWindow->done(QDialog::Accepted);
}
