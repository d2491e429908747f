/*
 * Lets the user choose a link file, parses it and hands the resulting downloaders to the intake
 * engine. Choosing a file stores its URL and enables the Import button; importFile() then checks
 * the extension and parses, and _import() builds the downloaders and closes the dialog. A file
 * that cannot be read or holds no records brings up an alert and leaves the dialog open, so
 * another file can be chosen.
 */
#include "ui/import/ImportFromFileViewController.h"

#include "TrovikCore/downloader/ZRDownloader.h"
#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ui/import/ImportFromFileParser.h"
#include "ui/util/ZRIntakeEngine.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Needed ahead of the parser, which would treat any extension other than csv as XML.
bool isImportFile(const QUrl& url)
{
    const QString extension = QFileInfo(url.toLocalFile()).suffix().toLower();
    return extension == QLatin1String("csv") || extension == QLatin1String("xml");
}

// The parser's own error text becomes the alert's detail line.
ZRAlert readErrorAlert(const QUrl& url, const QString& error)
{
    ZRAlert alert;
    alert.style = ZRAlert::Style::Critical;
    alert.messageText = Localized("The file “%1” couldn’t be opened.").arg(url.fileName());
    alert.informativeText = error;
    alert.addOKButton();
    return alert;
}
} // namespace

ImportFromFileViewController::ImportFromFileViewController(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Localized("Import"));
    setWindowModality(Qt::ApplicationModal);

    _pathControl = new QLineEdit(this);
    _pathControl->setReadOnly(true);
    _pathControl->setPlaceholderText(Localized("No file chosen"));
    auto* chooseButton = new QPushButton(Localized("Choose..."), this);
    connect(chooseButton, &QPushButton::clicked, this, &ImportFromFileViewController::open);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* helpButton = buttons->addButton(QDialogButtonBox::Help);
    QPushButton* cancelButton = buttons->addButton(Localized("Cancel"), QDialogButtonBox::RejectRole);
    _importButton = buttons->addButton(Localized("Import"), QDialogButtonBox::AcceptRole);
    _importButton->setDefault(true);
    // Stays off until setFileURL() receives a URL that is not empty.
    _importButton->setEnabled(false);
    // The box's own accept and reject would end the window before the import ran.
    connect(helpButton, &QPushButton::clicked, this, &ImportFromFileViewController::showHelp);
    connect(cancelButton, &QPushButton::clicked, this, &ImportFromFileViewController::cancel);
    connect(_importButton, &QPushButton::clicked, this, &ImportFromFileViewController::importFile);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(_pathControl, 1);
    fileRow->addWidget(chooseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Localized("Choose a CSV or XML file with the columns url, title and path."), this));
    layout->addLayout(fileRow);
    layout->addWidget(buttons);
    resize(520, sizeHint().height());
}

ImportFromFileViewController::~ImportFromFileViewController() = default;

void ImportFromFileViewController::setFileURL(const QUrl& url)
{
    // The stored URL, not the text in the read-only field, is what gets imported; the field only
    // displays it, as a plain path for local files.
    m_fileURL = url;
    _pathControl->setText(url.isLocalFile() ? url.toLocalFile() : url.toString());
    _importButton->setEnabled(!url.isEmpty());
}

bool ImportFromFileViewController::isImportEnabled() const { return _importButton->isEnabled(); }

void ImportFromFileViewController::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The chooser comes up together with the window, once the window is on screen.
    QTimer::singleShot(0, this, &ImportFromFileViewController::open);
}

// Replaces QDialog::open(), so calling it on this dialog brings up the file chooser rather than
// the dialog itself.
void ImportFromFileViewController::open()
{
    auto* panel = new QFileDialog(this, Localized("Import"));
    // The chooser is shown without blocking and outlives this function, so it deletes itself on
    // closing.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilters({ Localized("CSV or XML files (*.csv *.CSV *.xml *.XML)") });
    panel->setWindowModality(Qt::WindowModal);
    // Sent only when a file is accepted; cancelling the chooser keeps the earlier choice and the
    // button's state.
    connect(panel, &QFileDialog::urlSelected, this, &ImportFromFileViewController::setFileURL);
    panel->open();
}

void ImportFromFileViewController::importFile()
{
    const QUrl url = m_fileURL;
    // With another extension the click has no effect: no alert is shown and the dialog stays open.
    if (!isImportFile(url))
        return;
    const Parser::Result result = Parser(url).parse();
    if (!result.ok()) {
        ZRAlertPresenter::shared().runModal(readErrorAlert(url, result.error));
        return;
    }
    _import(result.records);
}

void ImportFromFileViewController::_import(const QList<URLToImport>& records)
{
    // The file was read without error but had no usable entry, which gets a different message from
    // a read failure.
    if (records.isEmpty()) {
        ZRAlert alert;
        alert.messageText = Localized("No content found in the selected file.");
        alert.informativeText = Localized("Please verify the file format and try again.");
        alert.addOKButton();
        ZRAlertPresenter::shared().runModal(alert);
        return;
    }
    QList<ZRDownloader*> downloads;
    QStringList skipped;
    for (const URLToImport& record : records) {
        // A null downloader means nothing handles the link; its title and address are kept for the
        // skipped list. Otherwise release() gives up ownership, and the raw pointer travels in the
        // list to addDownloaders().
        if (std::unique_ptr<ZRDownloader> downloader = record.preparedDownloader())
            downloads.append(downloader.release());
        else
            skipped.append(record.skippedEntry());
    }
    // One alert covers all skipped links, one bullet per line. It is modal, so the accepted
    // downloads are queued only after it is dismissed.
    if (!skipped.isEmpty()) {
        ZRAlert alert;
        alert.messageText = Localized("Some links were skipped as Trovik does not know how to process them.");
        alert.informativeText = QStringLiteral("• ") + skipped.join(QStringLiteral("\n• "));
        alert.addOKButton();
        ZRAlertPresenter::shared().runModal(alert);
    }
    // Reached even when every link was skipped; the list is then empty and the dialog still closes
    // as accepted.
    ZRIntakeEngine::shared().addDownloaders(downloads);
    accept();
}

void ImportFromFileViewController::cancel() { reject(); }

void ImportFromFileViewController::showHelp()
{
    HelpBookManager::shared().openPage(QStringLiteral("import"), QStringLiteral("html"));
}
