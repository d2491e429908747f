/*
 * Builds a form of check boxes, a three-way list and a read-only path field, and ties them to
 * stored settings. One helper wires the plain boxes as they are made, the list and the FFmpeg
 * buttons go to handlers of the pane, and the parental lock is handed to an object of its own.
 * Loading copies stored values into the widgets; the signals connected here do not fire on
 * setChecked or setCurrentIndex, so loading does not write back through them. A chosen FFmpeg path
 * must pass a chain of file checks before it is stored.
 */
#include "ZRAdvancedPreferencesViewController.h"

#include "AdultSiteLock.h"

#include "PlomtideCore/PTFFmpegLocator.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using E = ZREnginePreferences;

// Makes a box that writes one boolean setting when clicked. The handler holds a reference to the
// setting, not a copy, so pass only objects that outlive the pane, such as the static members of
// E. The starting state is left to loadPreferences.
QCheckBox* settingBox(const QString& title, QWidget* parent, const ZRPreference<bool>& setting)
{
    auto* box = new QCheckBox(title, parent);
    // With toggled in place of clicked, setChecked would fire the handler too, and loadPreferences
    // would write back what it had just read. The parent as context ends the connection when the
    // pane is destroyed.
    QObject::connect(box, &QCheckBox::clicked, parent, [box, &setting] {
        const bool on = box->checkState() == Qt::Checked;
        ZRPreferences::shared().perform([&] { setting.set(on); });
    });
    return box;
}
} // namespace

ZRAdvancedPreferencesViewController::ZRAdvancedPreferencesViewController(QWidget* parent)
    : ZRPreferencePaneViewController(parent)
{
    _automatedModeButton = settingBox(Localized("Run in automated mode"), this, E::runInAutomatedMode);
    _chunkedDownloadsEnabledButton = settingBox(Localized("Download files in chunks over several connections"), this, E::areChunkedDownloadsEnabled);
    _useNativeHLSDownloadEngineButton = settingBox(Localized("Use the built-in HLS download engine"), this, E::usesNativeM3U8Downloads);
    _useTSContainerForLiveStreamsButton = settingBox(Localized("Record live streams into a TS container"), this, E::usesTSForLiveStreams);
    _interruptLiveStreamsOnLowDiskSpaceButton = settingBox(Localized("Stop live streams when disk space runs low"), this,
        E::interruptLiveStreamsOnLowDiskSpace);
    _keepFilesOfFailedDownloadsButton = settingBox(Localized("Keep the files of failed downloads"), this, E::keepsFilesOfFailedDownloads);
    // The position of an item is its meaning: loadPreferences and forcedPostprocessingDidChange
    // both rely on 0 for the usual rules, 1 for never and 2 for re-encoding. A new or moved item
    // needs both changed.
    _forcedPostprocessingPopUpButton = new QComboBox(this);
    _forcedPostprocessingPopUpButton->addItems({ Localized("Postprocess by the usual rules"), Localized("Never postprocess"),
        Localized("Always re-encode") });
    _disableAdultSitesButton = new QCheckBox(Localized("Lock sites for adults (your password is asked for every change)"), this);
    _adultSitesLockNote = new QLabel(this);
    // The lock receives the box and its note, so this pane connects no handler to that box and
    // only calls load() on the lock.
    m_adultSiteLock = new AdultSiteLock(_disableAdultSitesButton, _adultSitesLockNote, this);
    _customFFmpegToolPathControl = new QLineEdit(this);
    // Typing is blocked, so a path from the user reaches the setting only through chooseFFmpeg and
    // its checks.
    _customFFmpegToolPathControl->setReadOnly(true);
    _customFFmpegToolPathControl->setPlaceholderText(Localized("The FFmpeg found on the system"));
    auto* choose = new QPushButton(Localized("Choose..."), this);
    auto* reset = new QPushButton(Localized("Use the System's"), this);
    auto* ffmpegRow = new QHBoxLayout;
    ffmpegRow->addWidget(_customFFmpegToolPathControl, 1);
    ffmpegRow->addWidget(choose);
    ffmpegRow->addWidget(reset);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(Localized("Downloads:"), _automatedModeButton);
    // An empty label keeps the box in the field column, under the group named by the row above.
    form->addRow(QString(), _chunkedDownloadsEnabledButton);
    form->addRow(QString(), _keepFilesOfFailedDownloadsButton);
    form->addRow(Localized("Streams:"), _useNativeHLSDownloadEngineButton);
    form->addRow(QString(), _useTSContainerForLiveStreamsButton);
    form->addRow(QString(), _interruptLiveStreamsOnLowDiskSpaceButton);
    form->addRow(Localized("HLS and DASH:"), _forcedPostprocessingPopUpButton);
    form->addRow(Localized("Parental lock:"), _disableAdultSitesButton);
    form->addRow(QString(), _adultSitesLockNote);
    form->addRow(Localized("FFmpeg:"), ffmpegRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    setMinimumWidth(600);

    // Each widget's object name equals its member name, so findChild can reach it from outside
    // although the members are private.
    const QList<std::pair<QWidget*, const char*>> outlets {
        { _automatedModeButton, "_automatedModeButton" }, { _chunkedDownloadsEnabledButton, "_chunkedDownloadsEnabledButton" },
        { _useNativeHLSDownloadEngineButton, "_useNativeHLSDownloadEngineButton" },
        { _useTSContainerForLiveStreamsButton, "_useTSContainerForLiveStreamsButton" },
        { _interruptLiveStreamsOnLowDiskSpaceButton, "_interruptLiveStreamsOnLowDiskSpaceButton" },
        { _keepFilesOfFailedDownloadsButton, "_keepFilesOfFailedDownloadsButton" },
        { _forcedPostprocessingPopUpButton, "_forcedPostprocessingPopUpButton" },
        { _customFFmpegToolPathControl, "_customFFmpegToolPathControl" },
        { _disableAdultSitesButton, "_disableAdultSitesButton" },
        { _adultSitesLockNote, "_adultSitesLockNote" },
    };
    for (const auto& [widget, name] : outlets)
        widget->setObjectName(QLatin1String(name));

    // activated reports a choice by the user, even of the item already shown, but not
    // setCurrentIndex.
    connect(_forcedPostprocessingPopUpButton, &QComboBox::activated, this, &ZRAdvancedPreferencesViewController::forcedPostprocessingDidChange);
    connect(choose, &QPushButton::clicked, this, &ZRAdvancedPreferencesViewController::selectFFmpeg);
    connect(reset, &QPushButton::clicked, this, &ZRAdvancedPreferencesViewController::resetFFmpeg);
}

QString ZRAdvancedPreferencesViewController::paneName() const { return Localized("Advanced"); }

QIcon ZRAdvancedPreferencesViewController::paneIcon() const
{
    return QIcon::fromTheme(QStringLiteral("preferences-other"), QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
}

void ZRAdvancedPreferencesViewController::loadPreferences()
{
    _automatedModeButton->setChecked(E::runInAutomatedMode.get());
    _chunkedDownloadsEnabledButton->setChecked(E::areChunkedDownloadsEnabled.get());
    m_adultSiteLock->load();
    _keepFilesOfFailedDownloadsButton->setChecked(E::keepsFilesOfFailedDownloads.get());
    _useNativeHLSDownloadEngineButton->setChecked(E::usesNativeM3U8Downloads.get());
    _useTSContainerForLiveStreamsButton->setChecked(E::usesTSForLiveStreams.get());
    _interruptLiveStreamsOnLowDiskSpaceButton->setChecked(E::interruptLiveStreamsOnLowDiskSpace.get());
    // Two booleans become one index, and disabling wins: with both stored as true the list shows
    // 1, with only re-encoding 2, with neither 0.
    _forcedPostprocessingPopUpButton->setCurrentIndex(E::disableHLSAndDASHPostprocessing.get() ? 1 : E::forceHLSAndDASHReencode.get() ? 2 : 0);
    // An unset path becomes an empty string, which lets the placeholder about the system's FFmpeg
    // show.
    _customFFmpegToolPathControl->setText(PTFFmpegLocator::customFFmpegPath.get().value_or(QString()));
}

void ZRAdvancedPreferencesViewController::resetPreferences()
{
    ZRPreferences::shared().perform([] {
        E::keepsFilesOfFailedDownloads.set(false);
        E::usesNativeM3U8Downloads.set(true);
        E::areChunkedDownloadsEnabled.set(true);
        E::forceHLSAndDASHReencode.set(false);
        E::disableHLSAndDASHPostprocessing.set(false);
        E::runInAutomatedMode.set(false);
        PTFFmpegLocator::customFFmpegPath.set(std::nullopt);
    });
    // The widgets are filled from the stored values, so this has to follow the block that sets
    // them.
    loadPreferences();
}

void ZRAdvancedPreferencesViewController::forcedPostprocessingDidChange(int index)
{
    // Both settings are written for each choice, which clears the one chosen before. Index 2
    // stores false and true, index 0 stores false twice, and no index can leave both true.
    ZRPreferences::shared().perform([index] {
        E::disableHLSAndDASHPostprocessing.set(index == 1);
        E::forceHLSAndDASHReencode.set(index == 2);
    });
}

// The checks run in order and the first failure supplies the text, so a file with several problems
// shows one reason. The later checks use the status filled in by stat and must stay below it.
std::optional<QString> ZRAdvancedPreferencesViewController::ffmpegRefusal(const QString& path)
{
    // The last path component must match exactly, including case: "/usr/bin/ffmpeg" goes on,
    // "/opt/ffmpeg-custom" and "FFmpeg" are refused.
    if (QFileInfo(path).fileName() != QLatin1String("ffmpeg"))
        return Localized("Only a file named “ffmpeg” can be used.");
    struct stat status {};
    // stat follows symbolic links, so owner, type and mode are those of the target, while the name
    // checked above is that of the link. Directories and devices fail S_ISREG.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return Localized("The file could not be read or is not a regular file.");
    if (status.st_uid != ::getuid() && status.st_uid != 0)
        return Localized("The file belongs to another user.");
    // Either write bit is enough to refuse: mode 0775 has the group bit 0020 set and fails, 0755
    // has neither and passes.
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return Localized("Other users may change the file.");
    // access asks the system whether this user may execute the file, which a look at the mode bits
    // alone would not settle.
    if (::access(QFile::encodeName(path).constData(), X_OK) != 0)
        return Localized("The file is not executable.");
    return std::nullopt;
}

void ZRAdvancedPreferencesViewController::chooseFFmpeg(const QString& path)
{
    // Returning here comes before the field and the setting are touched, so both keep the previous
    // path.
    if (const std::optional<QString> refusal = ffmpegRefusal(path)) {
        ZRAlert alert;
        alert.messageText = Localized("This file cannot be used as FFmpeg.");
        alert.informativeText = *refusal;
        alert.addOKButton();
        ZRAlertPresenter::shared().present(alert, window(), [](const ZRAlertResult&) {});
        return;
    }
    _customFFmpegToolPathControl->setText(path);
    ZRPreferences::shared().perform([&] { PTFFmpegLocator::customFFmpegPath.set(path); });
}

void ZRAdvancedPreferencesViewController::selectFFmpeg()
{
    const QString path = QFileDialog::getOpenFileName(window(), Localized("Choose FFmpeg"), QString(), QStringLiteral("FFmpeg (ffmpeg)"));
    // The dialog returns an empty string when it is cancelled, and then nothing changes.
    if (!path.isEmpty())
        chooseFFmpeg(path);
}

void ZRAdvancedPreferencesViewController::resetFFmpeg()
{
    // The field is cleared by hand because this path does not go through loadPreferences.
    _customFFmpegToolPathControl->clear();
    ZRPreferences::shared().perform([] { PTFFmpegLocator::customFFmpegPath.set(std::nullopt); });
}
