/*
 * Runs a four-page wizard that downloads a browser extension, has the user pick a folder for it
 * and explains how to load it. The constructor builds one page per step and a shared button row.
 * After that setStep() switches pages, and updateButtons() derives the state of the buttons and
 * the progress bar from m_step and m_isDownloading, so it has to run after either changes while
 * the view stays open. A failed download or move goes through present(), which leads back to the
 * first page. The surrounding dialog closes through dismissAction.
 */
#include "ChromeGuidedInstallationView.h"

#include "Platform/Workspace.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRMakerWebPages.h"
#include "ZRTemporaryFolder.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QUuid>
#include <QVBoxLayout>

namespace {
using View = ZRBrowserInstaller::ChromeGuidedInstallationView;

// One chooser is shared by every view in the process. As a local static it is built on the first
// call, and it starts out empty, which selectFolder() takes as the cue to use the system dialog.
View::FolderChooser& folderChooser()
{
    static View::FolderChooser chooser;
    return chooser;
}

QLabel* paragraph(const QString& text, bool headline, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (headline) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.15);
        label->setFont(font);
    }
    return label;
}

// A numbered instruction: the number in a blue circle, the text beside it, on a light panel.
QWidget* instructionsSection(int step, const QString& text, QWidget* parent)
{
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("InstructionsSection"));
    // The selector names the frame's object name so that the panel style stays on the frame; an
    // unqualified rule would also apply to the labels inside it.
    row->setStyleSheet(QStringLiteral("#InstructionsSection { background: rgba(128, 128, 128, 0.12); border-radius: 8px; }"));
    auto* number = new QLabel(QString::number(step), row);
    number->setFixedSize(24, 24);
    number->setAlignment(Qt::AlignCenter);
    // A radius of 12 is half of the fixed 24 by 24 size, which turns the square label into a
    // circle.
    number->setStyleSheet(QStringLiteral("background: #1e6fd9; color: white; font-weight: bold; border-radius: 12px;"));
    auto* label = paragraph(text, false, row);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(number, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return row;
}
} // namespace

// Takes effect for every view from its next folder choice on; passing an empty function brings the
// system dialog back.
void View::setFolderChooser(FolderChooser chooser) { folderChooser() = std::move(chooser); }

View::ChromeGuidedInstallationView(const ZRBrowserInstaller::Browser& browser, QWidget* parent)
    : QWidget(parent)
    , m_browser(browser)
{
    // Each view gets a randomly named folder, so two wizards open at once do not share an archive
    // or unpacked files. The download object is a child of the view and is destroyed with it.
    m_download = new ChromeExtensionDownload(
        ZRTemporaryFolder::path() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), this);
    connect(m_download, &ChromeExtensionDownload::progress, this, [this](qint64 received, qint64 total) {
        // An unknown total gives the range 0 to 0, which Qt draws as a busy bar. Otherwise the
        // byte counts are scaled to thousandths, since the bar takes int and the counts are
        // qint64: 5,000,000 of 20,000,000 bytes sets 250.
        m_progress->setRange(0, total > 0 ? 1000 : 0);
        if (total > 0)
            m_progress->setValue(int(received * 1000 / total));
    });
    connect(m_download, &ChromeExtensionDownload::finished, this, &View::downloadFinished);

    auto* header = new QHBoxLayout;
    header->addStretch(1);
    const QIcon icon = QIcon::fromTheme(browser.iconName);
    if (!icon.isNull()) {
        auto* image = new QLabel(this);
        image->setPixmap(icon.pixmap(24, 24));
        header->addWidget(image);
    }
    auto* title = new QLabel(Localized("Trovik Extension for %1").arg(browser.name), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);

    m_bodies = new QStackedWidget(this);
    // The order here must match the values of Step, because setStep() uses the step's number as
    // the page index. The loop also creates m_progress, m_downloadedMark and m_selectFolderButton.
    for (Step body : { Step::initial, Step::downloading, Step::installing, Step::postinstall })
        m_bodies->addWidget(makeBody(body));

    auto* content = new QVBoxLayout;
    content->setContentsMargins(40, 40, 40, 40);
    content->setSpacing(24);
    content->addLayout(header);
    content->addWidget(m_bodies, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    m_cancelButton = new QPushButton(Localized("Cancel"), this);
    m_manualButton = new QPushButton(Localized("Manual Installation..."), this);
    m_mainButton = new QPushButton(Localized("Continue"), this);
    m_mainButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 12, 20, 20);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_manualButton);
    buttons->addStretch(1);
    buttons->addWidget(m_mainButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(content, 1);
    layout->addWidget(divider);
    layout->addLayout(buttons);
    setMinimumSize(600, 500);

    connect(m_cancelButton, &QPushButton::clicked, this, &View::cancel);
    connect(m_manualButton, &QPushButton::clicked, this, [] { ZRMakerWebPages::open(ZRMakerWebPages::chromeManualInstallation); });
    connect(m_mainButton, &QPushButton::clicked, this, &View::mainButtonClicked);
    // Has to come last: updateButtons(), which it calls, dereferences the three buttons and the
    // widgets made by makeBody().
    setStep(Step::initial);
}

// Builds the page for one step and stores the widgets that later code needs in members. A second
// call for the same step would redirect those members to the new page's widgets.
QWidget* View::makeBody(Step step)
{
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    switch (step) {
    case Step::initial:
        layout->addWidget(paragraph(Localized("Due to Google's policies, Trovik's extension is no longer available via the Chrome Store and needs "
                                              "to be installed manually. This wizard will download the extension for you and guide you "
                                              "through the installation."),
            true, body));
        layout->addWidget(paragraph(Localized("If you wish to, you can also perform the entire installation manually. For instructions, "
                                              "click on the Manual Installation button below."),
            false, body));
        break;
    case Step::downloading: {
        layout->addWidget(paragraph(Localized("Trovik is now downloading the extension. It should only take a few seconds."), true, body));
        layout->addSpacing(16);
        m_progress = new QProgressBar(body);
        // The bar and the mark below share this page, and updateButtons() shows exactly one of
        // them, depending on m_isDownloading.
        m_progress->setRange(0, 0);
        m_progress->setTextVisible(false);
        layout->addWidget(m_progress);
        m_downloadedMark = new QWidget(body);
        auto* mark = new QHBoxLayout(m_downloadedMark);
        mark->setContentsMargins(0, 0, 0, 0);
        auto* check = new QLabel(m_downloadedMark);
        check->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
        auto* done = new QLabel(Localized("The extension is now downloaded."), m_downloadedMark);
        done->setStyleSheet(QStringLiteral("color: palette(mid);"));
        mark->addWidget(check);
        mark->addWidget(done, 1);
        layout->addWidget(m_downloadedMark);
        break;
    }
    case Step::installing:
        layout->addWidget(paragraph(Localized("Trovik now needs to save the folder with extension files somewhere on your computer. "
                                              "Please select a folder where the folder can reside."),
            true, body));
        layout->addWidget(paragraph(Localized("The folder must not be moved and needs to stay installed on your computer as your browser "
                                              "will be running the extension directly from that folder's contents."),
            false, body));
        layout->addSpacing(16);
        m_selectFolderButton = new QPushButton(style()->standardIcon(QStyle::SP_DirIcon), Localized("Select Folder..."), body);
        connect(m_selectFolderButton, &QPushButton::clicked, this, &View::selectFolder);
        layout->addWidget(m_selectFolderButton, 0, Qt::AlignLeft);
        break;
    case Step::postinstall:
        layout->addWidget(paragraph(Localized("Now comes a part which you need to do yourself. But don't worry, it's not too hard."), true, body));
        layout->addSpacing(16);
        // Spacing belongs to the whole layout, so this replaces the 8 set above for every gap on
        // the page.
        layout->setSpacing(16);
        // The two-argument arg() fills both places in one pass, so a "%2" inside the browser's
        // name would not be taken for a placeholder.
        layout->addWidget(instructionsSection(1,
            Localized("Open %1 and locate the Extensions page in it: type %2 into the address bar and hit enter to confirm it.")
                .arg(m_browser.name, m_browser.extensionsPage),
            body));
        layout->addWidget(instructionsSection(2, Localized("There is a 'Developer mode' switch - make sure that it is on."), body));
        layout->addWidget(instructionsSection(3,
            Localized("Click on the button 'Load unpacked' and select the folder that Trovik showed in the file manager a few moments ago."),
            body));
        layout->addWidget(instructionsSection(4, Localized("All done!"), body));
        break;
    }
    // Takes up the spare height so that the page's contents stay at the top.
    layout->addStretch(1);
    return body;
}

// The one place that changes m_step after construction, which keeps the visible page, the step and
// the buttons in agreement.
void View::setStep(Step step)
{
    m_step = step;
    m_bodies->setCurrentIndex(int(step));
    updateButtons();
}

void View::updateButtons()
{
    const bool last = m_step == Step::postinstall;
    m_cancelButton->setVisible(!last);
    m_manualButton->setVisible(!last);
    m_mainButton->setText(last ? Localized("Done") : Localized("Continue"));
    // Continue is blocked while the download runs, and on the folder page too, where only a
    // successful selectFolder() leads on.
    m_mainButton->setEnabled(!m_isDownloading && m_step != Step::installing);
    m_progress->setVisible(m_isDownloading);
    m_downloadedMark->setVisible(!m_isDownloading);
}

// Continue leads from the introduction to the download and from there to the folder page; on the
// last page the same button reads Done and dismisses the wizard.
void View::mainButtonClicked()
{
    if (!m_mainButton->isEnabled())
        return;
    if (m_step == Step::postinstall) {
        if (dismissAction)
            dismissAction();
        return;
    }
    // Steps are consecutive numbers, so adding one gives the next: initial (0) becomes downloading
    // (1). The last step has returned above, so the sum stays within 3.
    setStep(Step(int(m_step) + 1));
    if (m_step == Step::downloading) {
        // The flag is set before start(), so that a finished() arriving during that call would
        // clear it and not be overwritten. setStep() ran with the flag still false, hence the
        // second updateButtons().
        m_isDownloading = true;
        // Back to the busy look, as an earlier attempt may have left a range and value behind.
        m_progress->setRange(0, 0);
        updateButtons();
        m_download->start(QUrl(ZRMakerWebPages::chromeExtensionArchive.get()));
    }
}

void View::cancel()
{
    if (m_isDownloading) {
        m_download->cancel();
        // No finished() follows a cancelled download, so the flag is cleared here and not in
        // downloadFinished().
        m_isDownloading = false;
    }
    if (dismissAction)
        dismissAction();
}

void View::downloadFinished(const std::optional<InstallationError>& error)
{
    // Cleared before present(), whose setStep() refreshes the buttons from this flag. On success
    // the page stays where it is, and the user moves on with the re-enabled Continue.
    m_isDownloading = false;
    if (error) {
        present(*error);
        return;
    }
    updateButtons();
}

void View::selectFolder()
{
    const QString folder = folderChooser()
        ? folderChooser()(this)
        : QFileDialog::getExistingDirectory(this, Localized("Select Folder"), QDir::homePath(), QFileDialog::ShowDirsOnly);
    // An empty answer means the user backed out of the choice; the page stays open for another
    // try.
    if (folder.isEmpty())
        return;
    // The files are moved out of the working folder, and the last page opens only once that has
    // worked. After a failure the wizard is back at the introduction, from where Continue
    // downloads the archive again.
    if (const std::optional<QString> failure = ChromeExtensionDownload::moveExtension(m_download->unpackedExtensionFolder(), folder)) {
        present({ InstallationError::Kind::externalError, *failure });
        return;
    }
    setStep(Step::postinstall);
    // Shows the moved folder itself, the one that the third instruction on the last page asks the
    // user to select.
    Platform::Workspace::shared().reveal(QDir(folder).filePath(ChromeExtensionDownload::extensionFolderName));
}

// Keeps the error for error() and resets the wizard before the alert is shown, so the first page
// is already in place behind it. The alert's answer is ignored, as there is nothing to choose.
void View::present(const InstallationError& error)
{
    m_error = error;
    setStep(Step::initial);
    ZRAlert alert;
    alert.messageText = error.description();
    alert.informativeText = error.failureReason();
    alert.style = ZRAlert::Style::Critical;
    ZRAlertPresenter::shared().present(alert, window(), [](const ZRAlertResult&) {});
}

ZRBrowserInstaller::ChromeGuidedInstallationViewController::ChromeGuidedInstallationViewController(
    const ZRBrowserInstaller::Browser& browser, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Localized("Install the Extension"));
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    m_view = new ChromeGuidedInstallationView(browser, this);
    // Calls done() and not reject(): the override below clicks Cancel, which runs this action
    // again, so the two would call each other without end. Cancel and Done both yield Accepted, so
    // the result code does not tell them apart.
    m_view->dismissAction = [this] { done(QDialog::Accepted); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

// Closing the window by its title bar also arrives here, since QDialog's close event calls
// reject(). Going through the button's click makes a running download stop first; when Cancel is
// hidden nothing happens and the dialog stays open.
void ZRBrowserInstaller::ChromeGuidedInstallationViewController::reject()
{
    // Escape works as Cancel, and not on the last step, which ends only with Done.
    if (m_view->cancelButton()->isVisible() && m_view->cancelButton()->isEnabled())
        m_view->cancelButton()->click();
}
