/*
 * Builds the general settings pane and keeps its controls in step with the engine and application
 * preferences. Plain check boxes write one setting through settingBox, while controls that also
 * show or hide others, ask for confirmation or post a notification have their own handlers.
 * loadPreferences copies the store into the controls and registers, once, for quality changes made
 * elsewhere. The handlers listen to signals that setting a value from code does not send, so
 * loading does not write back. Dependent controls, such as the custom size row, are shown or
 * hidden both on loading and on a change, and the two places must agree.
 */
#include "ZRGeneralPreferencesViewController.h"

#include "QualityChoices.h"
#include "WebSiteDataManagementViewController.h"

#include "PlomtideCore/PTAnalytics.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRApplicationPreferences.h"
#include "ZRSettingsMenu.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <climits>

namespace {
using E = ZREnginePreferences;
using Quality = ZRQualitySelectionPreference;
using App = ZRApplicationPreferences;

// The highest count accepted without a question: 8 is stored directly, 9 asks first. The alert's
// text names the number too, so both must change together.
constexpr int highConnectionCount = 8;
// The limit set whenever the box is switched on, in stored units: 5,000,000 / 1000 shows as 5000
// in the field.
constexpr qint64 throttleOnValue = 5'000'000;
// Stored units per unit of the field. Reading divides by it and writing multiplies by it, so both
// directions must use this one constant.
constexpr qint64 throttleFieldUnit = 1000;

// Only a full check counts as on; a partially checked box would count as off.
bool isOn(const QCheckBox* box) { return box->checkState() == Qt::Checked; }

// The range holds for typed numbers as well as for setValue, so the handlers can store value()
// without checking it again. A stored number outside the range is shown as the nearest limit.
QSpinBox* integerField(int minimum, int maximum, QWidget* parent)
{
    auto* field = new QSpinBox(parent);
    field->setRange(minimum, maximum);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setMinimumWidth(80);
    return field;
}

// Writes one setting when the box is clicked, grouped in one store change.
template <typename Setter>
QCheckBox* settingBox(const QString& title, QWidget* parent, Setter setter)
{
    auto* box = new QCheckBox(title, parent);
    // clicked is not sent by setChecked, so loading the pane does not run the setter. The parent
    // is the connection's context, which ends it together with the pane, and the setter is copied
    // into the lambda because it outlives this call.
    QObject::connect(box, &QCheckBox::clicked, parent, [box, setter] {
        const bool on = isOn(box);
        ZRPreferences::shared().perform([&] { setter(on); });
    });
    return box;
}

// The layout makes the holder the parent of the widgets, whatever parent they were created with.
// Hiding the holder therefore hides the labels and fields in it together.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    // The stretch takes the spare width, so the widgets stay together at the left.
    layout->addStretch(1);
    return holder;
}
} // namespace

ZRGeneralPreferencesViewController::ZRGeneralPreferencesViewController(QWidget* parent)
    : ZRPreferencePaneViewController(parent)
{
    _automaticallyStartsDownloadsButton = settingBox(Localized("Start downloads automatically"), this,
        [](bool on) { E::automaticallyStartsDownloads.set(on); });
    _automaticallyRemoveFinishedDownloadsButton = settingBox(Localized("Remove finished downloads from the list"), this,
        [](bool on) { E::automaticallyRemoveCompletedDownloads.set(on); });

    _qualityPreferencePopUpButton = new QComboBox(this);
    // Each choice carries its quality value as item data, which qualityPreferenceChanged reads
    // back; the position in the list has no meaning of its own.
    QualityChoices::fill(_qualityPreferencePopUpButton);
    _customWidthRestrictionsTextField = integerField(0, 100'000, this);
    _customHeightRestrictionsTextField = integerField(0, 100'000, this);
    // Kept as one widget because the row appears only while the custom size limit is the chosen
    // quality.
    _customSizeRestrictionsView = row(this, { new QLabel(Localized("Width:"), this), _customWidthRestrictionsTextField,
                                                new QLabel(Localized("Height:"), this), _customHeightRestrictionsTextField });
    _preferMP4DownloadsButton = settingBox(Localized("Prefer MP4 downloads"), this, [](bool on) { E::preferMP4Downloads.set(on); });
    _forceMP4FormatButton = settingBox(Localized("Always convert to MP4"), this, [](bool on) { E::forceMP4Downloads.set(on); });

    _maxNumberOfConcurrentDownloadsTextField = integerField(1, 100, this);
    _maximumNumberOfConnectionsPerDownloadTextField = integerField(1, 64, this);
    // Not a settingBox: a click here also shows or hides the speed field, fills it and reports an
    // event.
    _perDownloadThrottleButton = new QCheckBox(Localized("Limit speed per download to"), this);
    // The field is in thousands, so its product fits the stored 64-bit value.
    _perDownloadThrottleTextField = integerField(0, INT_MAX, this);
    _perDownloadThrottleTextField->setSuffix(Localized(" KB/s"));
    _perDownloadThrottleTextField->setMinimumWidth(120);

    _postNotificationButton = settingBox(Localized("Show a notification"), this, [](bool on) { E::postsNotificationWhenDone.set(on); });
    // Not a settingBox either, since the click also decides whether the sound settings button is
    // visible.
    _playSoundButton = new QCheckBox(Localized("Play a sound"), this);
    _soundSettingsButton = new QPushButton(Localized("Sound Settings..."), this);
    _putComputerToSleepButton = settingBox(Localized("Put the computer to sleep"), this, [](bool on) { App::putComputerToSleep.set(on); });
    _quitWhenDoneButton = settingBox(Localized("Quit Trovik"), this, [](bool on) { E::quitWhenDone.set(on); });
    auto* resetWarningsButton = new QPushButton(Localized("Reset Warnings"), this);
    auto* clearCookiesButton = new QPushButton(Localized("Clear Cookies..."), this);
    clearCookiesButton->setObjectName(QStringLiteral("clearCookiesButton"));

    auto* form = new QFormLayout;
    // Keeps number fields and pop-ups at their natural width instead of stretching them across the
    // pane.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(Localized("Queue:"), _automaticallyStartsDownloadsButton);
    form->addRow(QString(), _automaticallyRemoveFinishedDownloadsButton);
    form->addRow(Localized("Quality:"), _qualityPreferencePopUpButton);
    form->addRow(QString(), _customSizeRestrictionsView);
    form->addRow(QString(), _preferMP4DownloadsButton);
    form->addRow(QString(), _forceMP4FormatButton);
    form->addRow(Localized("Concurrent downloads:"), _maxNumberOfConcurrentDownloadsTextField);
    form->addRow(Localized("Connections per download:"), _maximumNumberOfConnectionsPerDownloadTextField);
    form->addRow(Localized("Speed:"), row(this, { _perDownloadThrottleButton, _perDownloadThrottleTextField }));
    form->addRow(Localized("When done:"), _postNotificationButton);
    form->addRow(QString(), row(this, { _playSoundButton, _soundSettingsButton }));
    form->addRow(QString(), _putComputerToSleepButton);
    form->addRow(QString(), _quitWhenDoneButton);
    form->addRow(Localized("Warnings:"), resetWarningsButton);
    form->addRow(Localized("Browser:"), clearCookiesButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    setMinimumWidth(600);

    // Outlet names, as an interface file would give them; tests and accessibility find controls by them.
    const QList<std::pair<QWidget*, const char*>> outlets {
        { _automaticallyRemoveFinishedDownloadsButton, "_automaticallyRemoveFinishedDownloadsButton" },
        { _automaticallyStartsDownloadsButton, "_automaticallyStartsDownloadsButton" },
        { _customHeightRestrictionsTextField, "_customHeightRestrictionsTextField" },
        { _customSizeRestrictionsView, "_customSizeRestrictionsView" },
        { _customWidthRestrictionsTextField, "_customWidthRestrictionsTextField" },
        { _forceMP4FormatButton, "_forceMP4FormatButton" },
        { _maxNumberOfConcurrentDownloadsTextField, "_maxNumberOfConcurrentDownloadsTextField" },
        { _maximumNumberOfConnectionsPerDownloadTextField, "_maximumNumberOfConnectionsPerDownloadTextField" },
        { _perDownloadThrottleButton, "_perDownloadThrottleButton" },
        { _perDownloadThrottleTextField, "_perDownloadThrottleTextField" },
        { _postNotificationButton, "_postNotificationButton" },
        { _playSoundButton, "_playSoundButton" },
        { _preferMP4DownloadsButton, "_preferMP4DownloadsButton" },
        { _putComputerToSleepButton, "_putComputerToSleepButton" },
        { _quitWhenDoneButton, "_quitWhenDoneButton" },
        { _qualityPreferencePopUpButton, "_qualityPreferencePopUpButton" },
        { _soundSettingsButton, "_soundSettingsButton" },
    };
    for (const auto& [widget, name] : outlets)
        widget->setObjectName(QLatin1String(name));

    // activated is sent for the user's picks only. With currentIndexChanged, the selection made in
    // updateQualitySelectionPreference would count as a new choice and post the notification
    // again.
    connect(_qualityPreferencePopUpButton, &QComboBox::activated, this, &ZRGeneralPreferencesViewController::qualityPreferenceChanged);
    // editingFinished comes on Return or when the focus leaves, so typing 1920 does not store 1,
    // 19 and 192 on the way. setValue does not send it.
    for (QSpinBox* field : { _customWidthRestrictionsTextField, _customHeightRestrictionsTextField })
        connect(field, &QSpinBox::editingFinished, this, &ZRGeneralPreferencesViewController::customSizeDidChange);
    connect(_maxNumberOfConcurrentDownloadsTextField, &QSpinBox::editingFinished, this, [this] {
        const int value = _maxNumberOfConcurrentDownloadsTextField->value();
        ZRPreferences::shared().perform([&] { E::maxNumberOfConcurrentDownloads.set(value); });
    });
    connect(_maximumNumberOfConnectionsPerDownloadTextField, &QSpinBox::editingFinished, this,
        &ZRGeneralPreferencesViewController::maximumNumberOfConnectionsPerDownloadDidChange);
    connect(_perDownloadThrottleButton, &QCheckBox::clicked, this, &ZRGeneralPreferencesViewController::togglePerDownloadThrottle);
    connect(_perDownloadThrottleTextField, &QSpinBox::editingFinished, this, &ZRGeneralPreferencesViewController::perDownloadThrottleDidChange);
    connect(_playSoundButton, &QCheckBox::clicked, this, &ZRGeneralPreferencesViewController::togglePlaySound);
    connect(_soundSettingsButton, &QPushButton::clicked, this, &ZRGeneralPreferencesViewController::showSoundSettings);
    connect(resetWarningsButton, &QPushButton::clicked, this, &ZRGeneralPreferencesViewController::resetWarnings);
    connect(clearCookiesButton, &QPushButton::clicked, this, &ZRGeneralPreferencesViewController::clearCookies);
}

QString ZRGeneralPreferencesViewController::paneName() const { return Localized("General"); }

QIcon ZRGeneralPreferencesViewController::paneIcon() const
{
    return QIcon::fromTheme(QStringLiteral("preferences-system"), QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
}

// Can run repeatedly; each run overwrites what the controls show with what is stored.
void ZRGeneralPreferencesViewController::loadPreferences()
{
    // The observer is added on the first load only. A second registration would run the update
    // twice for each notification.
    if (!_innerInit) {
        ZRNotificationCenter::defaultCenter().addObserver(this, ZRSettingsMenu::qualitySelectionPreferenceDidChangeNotification,
            [this](const ZRNotification&) { updateQualitySelectionPreference(); });
        _innerInit = true;
    }
    _automaticallyRemoveFinishedDownloadsButton->setChecked(E::automaticallyRemoveCompletedDownloads.get());
    _automaticallyStartsDownloadsButton->setChecked(E::automaticallyStartsDownloads.get());
    updateQualitySelectionPreference();
    const QSize size = E::customSizeLimit();
    _customWidthRestrictionsTextField->setValue(size.width());
    _customHeightRestrictionsTextField->setValue(size.height());
    _maxNumberOfConcurrentDownloadsTextField->setValue(E::maxNumberOfConcurrentDownloads.get());
    _maximumNumberOfConnectionsPerDownloadTextField->setValue(E::maximumNumberOfConnectionsPerDownload.get());
    _quitWhenDoneButton->setChecked(E::quitWhenDone.get());
    _postNotificationButton->setChecked(E::postsNotificationWhenDone.get());
    _playSoundButton->setChecked(E::playsSoundWhenDone.get());
    _putComputerToSleepButton->setChecked(App::putComputerToSleep.get());
    // An empty optional means no limit. The box and the visibility of the field both follow from
    // it, while a stored 0 still counts as a limit that is set.
    const std::optional<qint64> throttle = E::downloadThrottle.get();
    _perDownloadThrottleButton->setChecked(throttle.has_value());
    _perDownloadThrottleTextField->setVisible(throttle.has_value());
    // 2,500,000 shows as 2500; a remainder is dropped, so 2,500,999 shows as 2500 as well. The
    // bound is applied while the value is still 64 bits wide, because casting first could turn a
    // large limit into an unrelated number.
    if (throttle)
        _perDownloadThrottleTextField->setValue(int(qBound<qint64>(0, *throttle / throttleFieldUnit, qint64(INT_MAX))));
    // Same rule as in togglePlaySound: the button is there only while sounds are on.
    _soundSettingsButton->setVisible(E::playsSoundWhenDone.get());
}

// Serves both loading and the quality notification. It reads everything from the store, so it
// shows changes made outside this pane, including those to the two MP4 boxes.
void ZRGeneralPreferencesViewController::updateQualitySelectionPreference()
{
    const Quality quality = E::qualitySelectionPreference.get();
    QualityChoices::select(_qualityPreferencePopUpButton, quality);
    _customSizeRestrictionsView->setVisible(quality == Quality::CustomSizeLimit);
    _preferMP4DownloadsButton->setChecked(E::preferMP4Downloads.get());
    _forceMP4FormatButton->setChecked(E::forceMP4Downloads.get());
}

void ZRGeneralPreferencesViewController::qualityPreferenceChanged(int index)
{
    const Quality quality = Quality(_qualityPreferencePopUpButton->itemData(index).toInt());
    // Stored before the notification goes out, because its observers, this pane among them, read
    // the quality from the store.
    ZRPreferences::shared().perform([&] { E::qualitySelectionPreference.set(quality); });
    _customSizeRestrictionsView->setVisible(quality == Quality::CustomSizeLimit);
    ZRNotificationCenter::defaultCenter().post(ZRSettingsMenu::qualitySelectionPreferenceDidChangeNotification);
}

void ZRGeneralPreferencesViewController::customSizeDidChange()
{
    // Each field changes only its own half of the stored size.
    QSize size = E::customSizeLimit();
    // One slot serves both fields, and sender() tells which was edited. It is null in a direct
    // call, which would then take the height branch. With 1920 x 1080 stored, a width edited to
    // 1280 gives 1280 x 1080.
    if (sender() == _customWidthRestrictionsTextField)
        size.setWidth(_customWidthRestrictionsTextField->value());
    else
        size.setHeight(_customHeightRestrictionsTextField->value());
    ZRPreferences::shared().perform([&] { E::setCustomSizeLimit(size); });
}

void ZRGeneralPreferencesViewController::maximumNumberOfConnectionsPerDownloadDidChange()
{
    const int connections = _maximumNumberOfConnectionsPerDownloadTextField->value();
    // editingFinished also comes when the field is merely left. Without this return, passing
    // through the field with 16 already in force would bring up the warning each time.
    if (connections == E::maximumNumberOfConnectionsPerDownload.get())
        return;
    if (connections > highConnectionCount) {
        ZRAlert alert;
        alert.messageText = Localized("You have set the value to a fairly high number which can have a great negative impact on the downloads.");
        alert.informativeText = Localized("Creating too many connections to a single host can cause the host to refuse connections and can even "
                                          "lead to them blocking your IP address. When this happens, the downloads will fail. It is not "
                                          "recommended to set this value above 8.");
        // Cancel is added first, so Continue is the second button; closing the alert with any
        // other response keeps the old number.
        alert.addCancelButton();
        alert.buttons << Localized("Continue");
        if (ZRAlertPresenter::shared().runModal(alert).response != ZRAlertSecondButtonReturn) {
            // The field shows what is in force, not the refused number.
            _maximumNumberOfConnectionsPerDownloadTextField->setValue(E::maximumNumberOfConnectionsPerDownload.get());
            return;
        }
    }
    // Reached by a count of up to 8 directly, and by a higher one only after Continue.
    ZRPreferences::shared().perform([&] { E::maximumNumberOfConnectionsPerDownload.set(connections); });
}

// Switching on starts from the fixed default; an earlier limit is not brought back, since
// switching off has cleared it from the store.
void ZRGeneralPreferencesViewController::togglePerDownloadThrottle()
{
    const bool on = isOn(_perDownloadThrottleButton);
    _perDownloadThrottleTextField->setVisible(on);
    if (on) {
        ZRPreferences::shared().perform([] { E::downloadThrottle.set(throttleOnValue); });
        _perDownloadThrottleTextField->setValue(int(throttleOnValue / throttleFieldUnit));
    } else {
        // Clearing the optional is what removes the limit; writing 0 would leave a value present,
        // and the box would be checked again at the next load.
        ZRPreferences::shared().perform([] { E::downloadThrottle.set(std::nullopt); });
    }
    PTAnalytics::shared().reportEvent(on ? QStringLiteral("trovik.enable.download.throttle") : QStringLiteral("trovik.disable.download.throttle"));
}

void ZRGeneralPreferencesViewController::perDownloadThrottleDidChange()
{
    // The field can finish its edit after the box was switched off, for instance when it loses the
    // focus. Storing its number then would bring back the limit that was just cleared.
    if (!isOn(_perDownloadThrottleButton))
        return;
    // Widened before the multiplication: the field goes up to 2,147,483,647, and a thousand times
    // that does not fit an int. An entry of 250 is stored as 250,000.
    const qint64 bytes = qint64(_perDownloadThrottleTextField->value()) * throttleFieldUnit;
    ZRPreferences::shared().perform([&] { E::downloadThrottle.set(bytes); });
}

void ZRGeneralPreferencesViewController::togglePlaySound()
{
    const bool on = isOn(_playSoundButton);
    ZRPreferences::shared().perform([&] { E::playsSoundWhenDone.set(on); });
    _soundSettingsButton->setVisible(on);
}

// Makes a new view each time, so the sound folders are scanned again and the pickers start from
// the sounds stored now.
void ZRGeneralPreferencesViewController::showSoundSettings()
{
    // An earlier popup is closed first so that two are not open at once; having WA_DeleteOnClose,
    // it is also destroyed by this.
    if (m_soundSettings)
        m_soundSettings->close();
    m_soundSettings = new SoundSettingsView(this);
    m_soundSettings->setAttribute(Qt::WA_DeleteOnClose);
    // Sized before it is shown, so it appears at its final size.
    m_soundSettings->adjustSize();
    // The popup is a window of its own and needs screen coordinates. The point (0, height) is the
    // lower left corner of the button, so the popup opens directly beneath it.
    const QPoint below = _soundSettingsButton->mapToGlobal(QPoint(0, _soundSettingsButton->height()));
    m_soundSettings->move(below);
    m_soundSettings->show();
}

void ZRGeneralPreferencesViewController::clearCookies()
{
    // Parented to the whole settings window, not to this pane, so that window modality blocks that
    // window while the manager is open. It destroys itself on close, and no pointer to it is kept
    // here.
    auto* manager = new WebSiteDataManagementViewController(window());
    manager->setAttribute(Qt::WA_DeleteOnClose);
    // Set before open(), as a change of modality has no effect on a window that is already
    // visible.
    manager->setWindowModality(Qt::WindowModal);
    manager->open();
}

// Both flags are worded as suppressions, so false lets the prompts appear again. They are written
// in one perform to form a single store change. The warning about many connections has no such
// flag and is not affected.
void ZRGeneralPreferencesViewController::resetWarnings()
{
    ZRPreferences::shared().perform([] {
        App::suppressPlaylistPromptInUserGuidedExtraction.set(false);
        App::dontShowUGEWarning.set(false);
    });
}
