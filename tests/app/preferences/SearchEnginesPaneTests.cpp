/*
 * Drives the table in the search engines settings pane through its item model and compares it with
 * two engine objects. The fixture clears both engines' stored switch and address, then registers
 * them as the available engines, and only then does the test build a pane. Edits made with setData
 * are checked on the engine itself, and engine state is read back through the table's cells, so
 * both directions are covered.
 */
#include "TrovikCore/search/ZRJSONSearchEngine.h"
#include "TrovikCore/search/ZRSearchEngine.h"
#include "ZRCore/ZRPreferences.h"
#include "ui/preferences/ZRSearchEnginesViewController.h"

#include <QTableView>
#include <gtest/gtest.h>

namespace {
using Pane = ZRSearchEnginesViewController;

class SearchEnginesPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (ZRSearchEngine* engine : { &first, &second }) {
            // The keys are built from the engine's identifier. A value left in the store would
            // break the starting state the test expects: switched on, but with no address.
            ZRPreferences::shared().remove(QStringLiteral("ZRSearchEngine.") + engine->identifier() + QStringLiteral(".enabled"));
            ZRPreferences::shared().remove(QStringLiteral("ZRSearchEngine.") + engine->identifier() + QStringLiteral(".endpoint"));
        }
        // The list receives the addresses of fixture members, so TearDown has to empty it before
        // those members are destroyed.
        ZRSearchEngine::setAvailableSearchEngines({ &first, &second });
    }
    void TearDown() override { ZRSearchEngine::setAvailableSearchEngines({}); }
    static QVariant cell(const Pane& pane, int row, int column, int role = Qt::DisplayRole)
    {
        const QAbstractItemModel* model = pane.tableView()->model();
        return model->data(model->index(row, column), role);
    }

    ZRJSONSearchEngine first { QStringLiteral("paneTestFirst"), QStringLiteral("First Index") };
    ZRJSONSearchEngine second { QStringLiteral("paneTestSecond"), QStringLiteral("Second Index") };
};
} // namespace

TEST_F(SearchEnginesPane, TheTableListsTheEnginesSearchEnginesInItsOrderAndEditsThemDirectly)
{
    Pane pane;
    QAbstractItemModel* model = pane.tableView()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(cell(pane, 0, Pane::Name).toString(), QStringLiteral("First Index"));
    EXPECT_EQ(cell(pane, 1, Pane::Name).toString(), QStringLiteral("Second Index"));
    EXPECT_EQ(cell(pane, 0, Pane::Enabled, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(cell(pane, 0, Pane::Status).toString(), first.disabledReason()) << "no address yet";

    // The surrounding spaces are there to show that the address is trimmed before it reaches the
    // engine. Gaining an address is also what turns isEnabled() true, as the user's switch was
    // already on.
    EXPECT_TRUE(model->setData(model->index(0, Pane::Address), QStringLiteral(" https://search.example/api "), Qt::EditRole));
    EXPECT_EQ(first.endpoint(), QStringLiteral("https://search.example/api"));
    EXPECT_TRUE(first.isEnabled());
    EXPECT_EQ(cell(pane, 0, Pane::Status).toString(), QStringLiteral("Used by link search"));

    // Unchecking clears the user's switch while the address stays set, so the status cell goes
    // back to the engine's disabledReason().
    EXPECT_TRUE(model->setData(model->index(0, Pane::Enabled), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(first.isEnabledByUser());
    EXPECT_FALSE(first.isEnabled());
    EXPECT_TRUE(second.isEnabledByUser()) << "only the edited engine changes";
    EXPECT_EQ(cell(pane, 0, Pane::Status).toString(), first.disabledReason());

    EXPECT_FALSE(model->setData(model->index(0, Pane::Name), QStringLiteral("Renamed"), Qt::EditRole));
    EXPECT_EQ(first.displayName(), QStringLiteral("First Index"));
}
