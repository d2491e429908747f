#pragma once

#include "TrovikCore/settings/FileNameTokenizer.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

class QCheckBox;
class QPushButton;
class ZRDownloadDestinationPopUpButtonCell;

// The Destination settings pane: the download folder, the file-name format with its token
// pills and the check boxes that sort and accompany finished files.
class ZRFilePreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    class TextField;
    class TokenAttachment;

    explicit ZRFilePreferencesViewController(QWidget* parent = nullptr);

    QString paneName() const override;
    QIcon paneIcon() const override;
    QString paneIdentifier() const override { return identifier; }
    void loadPreferences() override;
    // Writes the format as it stands, without the validity check and without the notification.
    void savePreferences() override;
    bool validateEditing() override;

    static inline const QString identifier = QStringLiteral("com.maroveld.destination.settings.pane");
    // Posted (no object) after the format was saved by inserting a token or by a valid end of editing.
    static inline const QString fileNameFormatDidChangeNotification
        = QStringLiteral("ZRFilePreferencesViewController.fileNameFormatDidChangeNotification");

    // What the placeholder menu's tool tips say each token gives.
    static QString helpText(FileNameTokenizer::Tokens token);

private:
    void populatePlaceholderMenu();
    void insertPlaceholder(FileNameTokenizer::Tokens token);
    void resetFormat();
    // The format field's end of editing: false keeps the edit going and adds a title pill.
    bool textShouldEndEditing();
    void storeFormat(bool postsNotification);
    QCheckBox* addCheckBox(const QString& title, const char* toggleName);

    ZRDownloadDestinationPopUpButtonCell* _downloadFolderPopUpButton = nullptr;
    QCheckBox* _askForDestinationButton = nullptr;
    TextField* _fileNameFormatTextField = nullptr;
    QPushButton* _insertPlaceholderPopUpButton = nullptr;
    QCheckBox* _saveExternalMetadataFileButton = nullptr;
    QCheckBox* _saveThumbnailsButton = nullptr;
    QCheckBox* _sortFilesByHostButton = nullptr;
    QCheckBox* _sortFilesByPlaylistButton = nullptr;
    bool m_alertPending = false;
};
