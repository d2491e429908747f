/*
 * Builds a settings pane whose controls mirror the engine preferences, among them a file-name
 * format edited as text mixed with token pills. loadPreferences fills the controls from the store;
 * after that a check box writes its own setting when clicked, while the format is written by
 * storeFormat or resetFormat. Focus loss in the format field and validateEditing both end in
 * textShouldEndEditing, which stores the format and closes the edit, or refuses and asks for a
 * title. The field's editing flag links these paths: it decides whether validation is needed and
 * where a chosen placeholder goes.
 */
#include "ZRFilePreferencesViewController.h"

#include "ZRDownloadDestinationPopUpButtonCell.h"
#include "ZRFilePreferencesViewController+TextField.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/settings/ZRFileNameBuilder.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRMenuItem.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using Tokens = FileNameTokenizer::Tokens;
using E = ZREnginePreferences;

// The name must be one of the keys below: value() gives a null pointer for any other, and the
// result is dereferenced at once. A new check box therefore needs its entry here first.
const ZRPreference<bool>& preferenceOf(const char* toggleName)
{
    // Built on the first call and kept. It holds the addresses of static preferences, so the
    // returned reference stays good after the call and can be captured by a click handler.
    static const QHash<QByteArray, const ZRPreference<bool>*> byToggle {
        { "toggleAskForDestination", &E::askForDestination },
        { "toggleSortByHost", &E::sortFilesByHost },
        { "toggleSortByPlaylist", &E::sortFilesByPlaylist },
        { "toggleSavingExternalMetadataFile", &E::writeMetadataIntoExternalFile },
        { "toggleSaveThumbnails", &E::saveThumbnails },
    };
    return *byToggle.value(toggleName);
}

// The placeholder role takes its colour from the palette, so the note stays dimmer than ordinary
// text in light and dark themes alike.
QLabel* noteLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}
} // namespace

ZRFilePreferencesViewController::ZRFilePreferencesViewController(QWidget* parent)
    : ZRPreferencePaneViewController(parent)
{
    _downloadFolderPopUpButton = new ZRDownloadDestinationPopUpButtonCell(nullptr, this);
    _fileNameFormatTextField = new TextField(this);
    _insertPlaceholderPopUpButton = new QPushButton(Localized("Insert Placeholder"), this);
    // Picking a placeholder keeps the format field's edit going.
    _insertPlaceholderPopUpButton->setFocusPolicy(Qt::NoFocus);
    // The menu starts empty; populatePlaceholderMenu fills it at the first loadPreferences.
    _insertPlaceholderPopUpButton->setMenu(new QMenu(_insertPlaceholderPopUpButton));
    // QMenu hides the tool tips of its actions by default, and the help texts are set as tool
    // tips.
    _insertPlaceholderPopUpButton->menu()->setToolTipsVisible(true);
    // The result is dropped here because the signal cannot be refused; a refusal works through its
    // side effects, which give the focus back to the field and queue the alert.
    connect(_fileNameFormatTextField, &TextField::editingShouldEnd, this, [this] { textShouldEndEditing(); });

    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(_fileNameFormatTextField, 1);
    formatRow->addWidget(_insertPlaceholderPopUpButton);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(Localized("Download folder:"), _downloadFolderPopUpButton);
    form->addRow(Localized("File name:"), formatRow);
    form->addRow(QString(), noteLabel(Localized("Placeholders stand for what is known of each download. The format must "
                                                "contain the title or the original file name."), this));

    // Installed on the pane before the check boxes are made, because addCheckBox appends to
    // layout(), which is null until then.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    _sortFilesByHostButton = addCheckBox(Localized("Sort files into folders by site"), "toggleSortByHost");
    _sortFilesByPlaylistButton = addCheckBox(Localized("Sort files into folders by playlist"), "toggleSortByPlaylist");
    _askForDestinationButton = addCheckBox(Localized("Ask for a destination when adding links"), "toggleAskForDestination");
    _saveExternalMetadataFileButton = addCheckBox(Localized("Save metadata into a file beside each download"), "toggleSavingExternalMetadataFile");
    _saveThumbnailsButton = addCheckBox(Localized("Save thumbnails beside each download"), "toggleSaveThumbnails");
    // Nothing asks for a destination yet; the box says so instead of pretending.
    _askForDestinationButton->setEnabled(false);
    _askForDestinationButton->setText(_askForDestinationButton->text() + Localized(" (not available yet)"));
    layout->addStretch(1);
    // Wrapped notes would otherwise squeeze the pane to their narrowest.
    setMinimumWidth(600);
}

QString ZRFilePreferencesViewController::paneName() const { return Localized("Destination"); }

// The desktop theme's icon comes first; the style's folder icon stands in when the theme has none
// of that name.
QIcon ZRFilePreferencesViewController::paneIcon() const
{
    return QIcon::fromTheme(QStringLiteral("folder-download"), QApplication::style()->standardIcon(QStyle::SP_DirIcon));
}

// The box is appended to the pane's layout, so the order of the calls is the order on screen. The
// toggle name serves twice, as the object name and as the key of the preference.
QCheckBox* ZRFilePreferencesViewController::addCheckBox(const QString& title, const char* toggleName)
{
    auto* box = new QCheckBox(title, this);
    box->setObjectName(QString::fromLatin1(toggleName));
    const ZRPreference<bool>& preference = preferenceOf(toggleName);
    // clicked comes from the user alone, not from setChecked, so loadPreferences can set the boxes
    // without writing the values back.
    connect(box, &QCheckBox::clicked, this, [box, &preference] {
        const bool on = box->checkState() == Qt::Checked;
        ZRPreferences::shared().perform([&] { preference.set(on); });
    });
    layout()->addWidget(box);
    return box;
}

void ZRFilePreferencesViewController::loadPreferences()
{
    _askForDestinationButton->setChecked(E::askForDestination.get());
    _sortFilesByHostButton->setChecked(E::sortFilesByHost.get());
    _sortFilesByPlaylistButton->setChecked(E::sortFilesByPlaylist.get());
    _saveExternalMetadataFileButton->setChecked(E::writeMetadataIntoExternalFile.get());
    populatePlaceholderMenu();
    _fileNameFormatTextField->setFileFormat(E::fileNameFormat());
    // A reload may happen while the user is in the field, so the flag follows the real focus.
    // Without focus it becomes false, and validateEditing then passes without a check.
    _fileNameFormatTextField->setEditing(_fileNameFormatTextField->hasFocus());
    _saveThumbnailsButton->setChecked(E::saveThumbnails.get());
}

void ZRFilePreferencesViewController::savePreferences() { storeFormat(false); }

// Outside an edit this is true at once and nothing is stored. During an edit it has the effects of
// textShouldEndEditing: the format is saved, or the focus returns to the field and an alert is
// queued.
bool ZRFilePreferencesViewController::validateEditing()
{
    return !_fileNameFormatTextField->isEditing() || textShouldEndEditing();
}

void ZRFilePreferencesViewController::populatePlaceholderMenu()
{
    QMenu* menu = _insertPlaceholderPopUpButton->menu();
    // loadPreferences can run more than once; without this return each run would append the whole
    // list again.
    if (!menu->isEmpty())
        return;
    menu->addSection(Localized("Placeholders"));
    for (const Tokens token : FileNameTokenizer::allCases()) {
        QAction* item = menu->addAction(FileNameTokenizer::localizedName(token));
        item->setData(int(token));
        item->setToolTip(helpText(token));
        connect(item, &QAction::triggered, this, [this, token] { insertPlaceholder(token); });
    }
    menu->addSeparator();
    menu->addAction(new ZRMenuItem(Localized("Reset"), QString(), [this] { resetFormat(); }, menu));
}

void ZRFilePreferencesViewController::insertPlaceholder(Tokens token)
{
    if (token == Tokens::OriginalName) {
        ZRAlert alert;
        alert.messageText = Localized("Original file name is the name of the endpoint on the server that delivers the file. "
                                      "In many cases, the name will be the same for all videos from a single website.");
        alert.informativeText = Localized("For example, value of this for all YouTube videos will be videoplayback.");
        // Cancel goes in first, which makes Continue the second button. Any response but the
        // second leaves the format untouched.
        alert.addCancelButton();
        alert.buttons << Localized("Continue");
        if (ZRAlertPresenter::shared().runModal(alert).response != ZRAlertSecondButtonReturn)
            return;
    }
    // During an edit the pill goes to the insertion point and replaces the selection; otherwise
    // there is no meaningful caret, so it is appended.
    if (_fileNameFormatTextField->isEditing())
        _fileNameFormatTextField->insertToken(token);
    else
        _fileNameFormatTextField->appendToken(token);
    // Saved at once, without the title check, which belongs to the end of editing.
    storeFormat(true);
}

// Shows and stores the same default string instead of reading it back from the field. It posts no
// fileNameFormatDidChangeNotification and leaves the editing flag as it is.
void ZRFilePreferencesViewController::resetFormat()
{
    const QString format = ZRFileNameBuilder::defaultFormat();
    _fileNameFormatTextField->setFileFormat(format);
    ZRPreferences::shared().perform([&] { E::setFileNameFormat(format); });
}

bool ZRFilePreferencesViewController::textShouldEndEditing()
{
    if (_fileNameFormatTextField->containsTitleToken()) {
        storeFormat(true);
        _fileNameFormatTextField->setEditing(false);
        return true;
    }
    // The focus goes back on each refusal, even when an alert is already waiting.
    _fileNameFormatTextField->setFocus(Qt::OtherFocusReason);
    // Several focus losses or validation calls can arrive before the alert is answered. The flag
    // lets just the first of them queue an alert, so one refusal does not add several title pills.
    if (m_alertPending)
        return false;
    m_alertPending = true;
    // Asked after the refusal has returned, as the field keeps the focus.
    QTimer::singleShot(0, this, [this] {
        ZRAlert alert;
        alert.messageText = Localized("The file name format must contain title.");
        alert.informativeText = Localized("The information in the format is insufficient.");
        alert.addOKButton();
        ZRAlertPresenter::shared().runModal(alert);
        // Cleared after runModal returns, so that a refusal while the alert is open is still
        // covered by the flag.
        m_alertPending = false;
        _fileNameFormatTextField->setFocus(Qt::OtherFocusReason);
        // Marks the edit as open again, so the next focus loss or validateEditing checks the
        // format anew. The title pill is only shown at this point; it reaches the store with the
        // next storeFormat.
        _fileNameFormatTextField->setEditing(true);
        _fileNameFormatTextField->insertToken(Tokens::Title);
    });
    return false;
}

// Takes the field's literal form, not its displayed pill names. savePreferences passes false;
// inserting a token and a valid end of editing pass true.
void ZRFilePreferencesViewController::storeFormat(bool postsNotification)
{
    const QString format = _fileNameFormatTextField->fileFormatRawRepresentation();
    // The change is made before the notification is posted, so an observer that reads the
    // preference gets the new format. The lambda borrows the local string and must run before
    // perform returns.
    ZRPreferences::shared().perform([&] { E::setFileNameFormat(format); });
    if (postsNotification)
        ZRNotificationCenter::defaultCenter().post(fileNameFormatDidChangeNotification);
}

QString ZRFilePreferencesViewController::helpText(Tokens token)
{
    // There is no default case, so a compiler that checks enum switches can point out a token
    // added without a help text.
    switch (token) {
    case Tokens::Authors: return Localized("The authors of the video, when the site names them.");
    case Tokens::DownloadID: return Localized("The download's own identifier in Trovik, unique for each download.");
    case Tokens::Duration: return Localized("The length of the video, for example 1h02m03s.");
    case Tokens::OriginalName: return Localized("The name of the file on the server that delivers it, without its extension, for example videoplayback.");
    case Tokens::PlaylistCount: return Localized("The number of items in the playlist, for example 12.");
    case Tokens::PlaylistInfoFull: return Localized("The playlist's title and the item's position in it, for example Mix - 03; left out outside a playlist.");
    case Tokens::PlaylistIndex: return Localized("The item's position in the playlist, padded to the playlist's length, for example 03.");
    case Tokens::PlaylistTitle: return Localized("The title of the playlist, for example Mix.");
    case Tokens::RenditionResolution: return Localized("The chosen quality, for example 1080p.");
    case Tokens::ShowName: return Localized("The name of the show, for example The Show, when the site gives one.");
    case Tokens::Site: return Localized("The site's address without www., for example example.com.");
    case Tokens::Timestamp: return Localized("When the download was made, for example 2024-05-01 13-14-15.");
    case Tokens::Title: return Localized("The title of the video.");
    case Tokens::UploadDate: return Localized("The day the video was published, for example 2023-12-31, when the site gives it.");
    }
    return {};
}
