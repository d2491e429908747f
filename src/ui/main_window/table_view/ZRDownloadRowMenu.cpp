/*
 * Builds a row's context menu from the download's present state. build() appends the groups from
 * top to bottom: state commands, priority, postprocessing, error items, links and file items. The
 * items' callbacks share one ZRDownloadRowActions through a shared pointer, so it lives as long as
 * a callback that may need it. Some items are alternates for the item directly above them, and
 * setAlternatesShown() swaps the two while Alt is held. The items are chosen once, in the
 * constructor, so a later change of state is not reflected in them.
 */
#include "ZRDownloadRowMenu.h"
#include "ZRDownloadCollectionViewItem.h"
#include "ZRDownloadPostprocessingMenu.h"
#include "ZRDownloadRowActions.h"
#include "ZRDownloadRowStatus.h"

#include "PlomtideUI/PTOpenWithMenu.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRMenuAdditions.h"
#include "ZRCoreUI/ZRMenuItem.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {
using State = ZRDownloader::State;
using ErrorType = ZRError::ErrorType;
const char* const alternateProperty = "ZRDownloadRowMenu.isAlternate";

// Failures whose report would say nothing the user does not already know.
bool isReportable(ErrorType type)
{
    return type != ErrorType::ConnectionFailure && type != ErrorType::Cancelled && type != ErrorType::Interrupted
        && type != ErrorType::NeedsUserGuidedExtraction;
}
} // namespace

ZRDownloadRowMenu::ZRDownloadRowMenu(ZRDownloadCollectionViewItem* row, ZRDownloader* downloader, QWidget* parent)
    : QMenu(parent)
    , m_row(row)
    , m_actions(std::make_shared<ZRDownloadRowActions>(row, downloader))
{
    // The font is set before build(), since the submenus take font() as they are made.
    QFont menuFont = font();
    menuFont.setPointSizeF(11);
    setFont(menuFont);
    if (downloader)
        build(*downloader);
}

ZRDownloadRowMenu::~ZRDownloadRowMenu() = default;

// A null item, or one without the property, gives false.
bool ZRDownloadRowMenu::isAlternate(const QAction* item) { return item && item->property(alternateProperty).toBool(); }

// A null action is passed for items that only open a submenu.
QAction* ZRDownloadRowMenu::addItem(const QString& title, const QString& systemImageName, std::function<void()> action)
{
    return ZRMenuAdditions::addItem(this, title, std::move(action), systemImageName);
}

// Call this right after adding the item it stands in for, since the pair is found by position: a
// separator or another item between them would be hidden instead.
void ZRDownloadRowMenu::addAlternate(QAction* item)
{
    item->setProperty(alternateProperty, true);
    item->setVisible(m_alternatesShown);
}

// Adds nothing to an empty menu either, so groups that turn out empty leave neither a leading nor
// a double line.
void ZRDownloadRowMenu::addSeparatorOnce()
{
    if (!actions().isEmpty() && !actions().constLast()->isSeparator())
        addSeparator();
}

void ZRDownloadRowMenu::build(ZRDownloader& downloader)
{
    addStateItems(downloader);
    addPriorityMenu(downloader);
    if (m_row && m_row->_addPostprocessingMenu(this, 11))
        addSeparator();
    addSeparatorOnce();
    addErrorItems(downloader);
    addLinkItems(downloader);

    // This local name hides QMenu::actions(), which is why the calls further down are written
    // this->actions().
    const std::shared_ptr<ZRDownloadRowActions> actions = m_actions;
    addSeparatorOnce();
    addItem(Localized("Rename..."), QStringLiteral("pencil"), [actions] { actions->renameDownload(); });
    const State state = downloader.state();
    if (state == State::Preparing || state == State::WaitingToStart || state == State::QueuedForPreparation)
        addItem(Localized("Select Destination Folder..."), QStringLiteral("folder"), [actions] { actions->selectDestination(); });
    else if (state == State::Finished && ZRDownloadPostprocessingMenu::offersVantile()) {
        QAction* send = addItem(Localized("Send to Vantile"), QString(), nullptr);
        send->setMenu(ZRDownloadPostprocessingMenu::makePresetMenu(this, std::nullopt,
            [actions](const QString& preset) { actions->openInVantile(preset); }, font()));
    }

    addSeparatorOnce();
    if (downloader.metadata().previewImageURL)
        addItem(Localized("Save Thumbnail Image..."), QStringLiteral("photo"), [actions] { actions->saveThumbnail(); });
    addItem(Localized("Save Metadata JSON..."), QStringLiteral("curlybraces"), [actions] { actions->saveMetadata(); });
    if (downloader.qualityForQuickLook()) {
        addSeparatorOnce();
        addItem(Localized("Quick Look"), QStringLiteral("eye"), [actions] { actions->quickLook(); });
    }

    // addStateItems() gives a failed download only Retry, so its Remove is added here at the end.
    // One that finished without an error has Remove there already.
    if (state == State::Finished && downloader.error()) {
        addSeparatorOnce();
        addItem(Localized("Remove"), QStringLiteral("xmark.circle"), [actions] { actions->removeDownload(); });
    }
    if (!this->actions().isEmpty() && this->actions().constLast()->isSeparator())
        removeAction(this->actions().constLast());
}

void ZRDownloadRowMenu::addStateItems(ZRDownloader& downloader)
{
    const std::shared_ptr<ZRDownloadRowActions> actions = m_actions;
    // These helpers run only within this function and may capture by reference; the inner lambdas
    // run later, on a click, and so copy the shared pointer.
    auto stop = [&] { addItem(Localized("Stop"), QStringLiteral("stop"), [actions] { actions->stopDownload(); }); };
    auto remove = [&] { addItem(Localized("Remove"), QStringLiteral("xmark.circle"), [actions] { actions->removeDownload(); }); };
    auto setStopDate = [&] { addItem(Localized("Set Stop Date..."), QStringLiteral("stopwatch"), [actions] { actions->setStopDate(); }); };
    const bool isLive = downloader.selectedQuality() && downloader.selectedQuality()->isLive;
    switch (downloader.state()) {
    case State::Preparing: stop(); break;
    case State::WaitingToStart:
        addItem(Localized("Start"), QStringLiteral("play"), [actions] { actions->startDownload(); });
        remove();
        if (isLive) {
            addItem(Localized("Set Start Date..."), QStringLiteral("hourglass"), [actions] { actions->setStartDate(); });
            setStopDate();
            addSeparatorOnce();
        }
        break;
    case State::QueuedForPreparation: break;
    case State::Paused:
        addItem(Localized("Resume"), QStringLiteral("play"), [actions] { actions->resumeDownload(); });
        stop();
        break;
    case State::Downloading:
    case State::Postprocessing:
        addItem(Localized("Pause"), QStringLiteral("pause"), [actions] { actions->pauseDownload(); });
        stop();
        if (isLive) {
            setStopDate();
            addSeparatorOnce();
        }
        break;
    case State::Finished:
        if (downloader.error()) {
            addItem(Localized("Retry"), QStringLiteral("arrow.clockwise"), [actions] { actions->retry(); });
            break;
        }
        addItem(Localized("Open in External Application"), QStringLiteral("app.grid"), [actions] { actions->openInExternalApplication(); });
        addItem(Localized("Open With"), QString(), nullptr)->setMenu(new PTOpenWithMenu(downloader.fileURL().toLocalFile(),
            [actions](const Platform::DesktopEntry& application) { actions->openWithApplication(application.path); }, this));
        addSeparatorOnce();
        addItem(Localized("Reveal in Folder"), QStringLiteral("folder"), [actions] { actions->revealDownload(); });
        addSeparatorOnce();
        remove();
        break;
    }
}

void ZRDownloadRowMenu::addPriorityMenu(ZRDownloader& downloader)
{
    if (downloader.state() == State::Finished)
        return;
    QAction* item = addItem(Localized("Priority"), QStringLiteral("line.3.horizontal.decrease"), nullptr);
    // Parented to this menu because QAction::setMenu() takes no ownership.
    auto* submenu = new QMenu(this);
    submenu->setFont(font());
    const std::shared_ptr<ZRDownloadRowActions> actions = m_actions;
    for (const ZRDownloader::Priority priority : ZRDownloader::allPriorities()) {
        auto* choice = new ZRMenuItem(ZRDownloader::localizedName(priority), QString(), [actions, priority] { actions->setPriority(priority); }, submenu);
        choice->setCheckable(true);
        choice->setChecked(priority == downloader.priority());
        submenu->addAction(choice);
    }
    item->setMenu(submenu);
}

void ZRDownloadRowMenu::addErrorItems(ZRDownloader& downloader)
{
    const std::optional<ZRError>& error = downloader.error();
    if (!error)
        return;
    const std::shared_ptr<ZRDownloadRowActions> actions = m_actions;
    // There are three outcomes. A ConnectionFailure has no Report and shows the guided item
    // plainly; a reportable error on a direct link shows both; on other downloads Report is shown
    // and the guided item replaces it under Alt, for which it must directly follow Report.
    if (isReportable(error->type))
        addItem(Localized("Report..."), QStringLiteral("exclamationmark.triangle"), [actions] { actions->reportFailedDownload(); });
    QAction* guided = addItem(Localized("Open in User-Guided Extraction"), QStringLiteral("globe"), [actions] { actions->openInUserGuidedExtraction(); });
    // A direct file link has nothing else to offer here, so the item is not hidden behind Alt.
    if (!qobject_cast<HTTPDirectDownloader*>(&downloader) && isReportable(error->type))
        addAlternate(guided);
    addSeparatorOnce();
}

void ZRDownloadRowMenu::addLinkItems(ZRDownloader& downloader)
{
    const std::shared_ptr<ZRDownloadRowActions> actions = m_actions;
    QAction* browser = addItem(Localized("Open URL in Browser"), QStringLiteral("safari"), [actions] { actions->openLinkInBrowser(); });
    // A link that is not http or https leaves the item in place but disabled.
    browser->setEnabled(ZRDownloadRowActions::opensInBrowser(ZRDownloadRowActions::pageLink(downloader)));
    addItem(Localized("Copy URL"), QStringLiteral("document.on.document"), [actions] { actions->copyLink(false); });
    // Without a referer, or with one equal to the download's link, both commands would copy the
    // same URL. The alternate must stay directly after Copy URL.
    if (downloader.refererURL() && *downloader.refererURL() != downloader.url())
        addAlternate(addItem(Localized("Copy Download URL"), QStringLiteral("document.on.document"), [actions] { actions->copyLink(true); }));
}

// Works by position: for an alternate at i, item i gets `shown` and item i - 1 the opposite. With
// Copy URL at 7 and its alternate at 8, pressing Alt shows 8 and hides 7. Repeating a call with
// the same value changes nothing.
void ZRDownloadRowMenu::setAlternatesShown(bool shown)
{
    m_alternatesShown = shown;
    const QList<QAction*> items = actions();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!isAlternate(items[i]))
            continue;
        items[i]->setVisible(shown);
        if (i > 0)
            items[i - 1]->setVisible(!shown);
    }
}

void ZRDownloadRowMenu::showEvent(QShowEvent* event)
{
    // Alt may already be held when the menu opens, and then no key press reaches it, so the
    // keyboard's present state is queried.
    setAlternatesShown(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
    QMenu::showEvent(event);
}

// Alt is kept from QMenu, whose own handling can close the menu on that key in some styles.
void ZRDownloadRowMenu::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt) {
        setAlternatesShown(true);
        return;
    }
    QMenu::keyPressEvent(event);
}

// Letting Alt go brings the usual items back; other keys go on to QMenu.
void ZRDownloadRowMenu::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt) {
        setAlternatesShown(false);
        return;
    }
    QMenu::keyReleaseEvent(event);
}
