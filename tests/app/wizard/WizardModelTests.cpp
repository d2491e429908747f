// The wizard's step machine, its link checks, the literal shortcut, the patterns it assembles
// and what Done writes.
#include "ui/wizard/CustomIntegrationWizardModel.h"
#include "ui/wizard/WizardRegexGeneration.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
using Model = CustomIntegrationWizardModel;
using Step = Model::Step;
using Link = Model::Link;
using Scope = CustomIntegration::ResourceDetectionScope;
using Matching = CustomIntegration::ResourceDetectionMatching;

// Sets the fields one after another, so the model also passes through states where later links are
// still empty. A shorter list leaves the remaining fields as they are.
void enterLinks(Model& model, const QStringList& links)
{
    for (int index = 0; index < links.size(); ++index)
        model.setLinkText(index, links.at(index));
}

// A wizard with its three links entered and its URL pattern made, waiting for the picks.
void toSelection(Model& model)
{
    // Leaves the initial step, so that the links are entered on the link step.
    model.confirm();
    enterLinks(model, { "https://a.example/v/1", "https://a.example/v/2", "https://a.example/v/3" });
    model.confirm();
    // Stands for the generator's answer and moves the model on to the picks. The pattern does not
    // match the links entered above, and the model accepts it all the same.
    model.setLinkPathRegex(QStringLiteral("^x"));
}

// Builds links that differ only in their picked load. The page link is the same in each, so the
// results checked by the caller depend on the loads.
QList<Link> picked(const QStringList& loads)
{
    QList<Link> links;
    for (const QString& load : loads)
        links.append({ QStringLiteral("https://www.example.com/watch/1"), QUrl(load) });
    return links;
}
} // namespace

TEST(WizardModel, TheLinkStepChecksItsLinksInOrder)
{
    const struct {
        const char* label;
        QStringList links;
        bool valid;
        std::optional<QString> message;
    } cases[] = {
        { "three links of one host", { "https://a.example/v/1", "https://a.example/v/2", "https://a.example/v/3" }, true, std::nullopt },
        { "one missing", { "https://a.example/v/1", "", "https://a.example/v/3" }, false, std::nullopt },
        { "no host", { "https://a.example/v/1", "a.example/v/2", "https://a.example/v/3" }, false, std::nullopt },
        { "a repeat", { "https://a.example/v/1", "https://a.example/v/1", "https://a.example/v/3" }, false,
            QStringLiteral("All links must be different.") },
        { "two hosts", { "https://a.example/v/1", "https://www.a.example/v/2", "https://a.example/v/3" }, false,
            QStringLiteral("All links must be from the same domain.") },
    };
    for (const auto& entry : cases) {
        CustomIntegration integration;
        // A message can outlive the entry that caused it, so each case gets a new model.
        Model model(&integration, {});
        model.confirm();
        ASSERT_EQ(model.step(), Step::linkSetup);
        enterLinks(model, entry.links);
        EXPECT_EQ(model.validation(), entry.valid) << entry.label;
        EXPECT_EQ(model.validationError(), entry.message) << entry.label;
    }
}

TEST(WizardModel, AMessageStaysUntilALaterCheckPassesTheLinkRules)
{
    CustomIntegration integration;
    Model model(&integration, {});
    model.confirm();
    enterLinks(model, { "https://a.example/v/1", "https://a.example/v/1", "https://a.example/v/3" });
    ASSERT_TRUE(model.validationError());
    // This text already fails the silent check for a host, which comes before the one for repeats
    // and leaves the old message standing. Only the next entry, which passes all the checks,
    // clears it.
    model.setLinkText(1, QStringLiteral("not a link"));
    EXPECT_EQ(model.validationError(), QStringLiteral("All links must be different."));
    model.setLinkText(1, QStringLiteral("https://a.example/v/2"));
    EXPECT_FALSE(model.validationError());
    EXPECT_TRUE(model.validation());
}

TEST(WizardModel, RunsThroughItsStepsAndWritesOnlyOnDone)
{
    CustomIntegration integration;
    // A marker value: it has to survive every step up to the last confirm.
    integration.setUrlRegex(QStringLiteral("before"));
    Model model(&integration, {});
    EXPECT_EQ(model.step(), Step::initial);
    EXPECT_EQ(model.confirmationTitle(), QStringLiteral("Next"));
    model.confirm();
    enterLinks(model, { "https://a.example/v/1", "https://a.example/v/2", "https://a.example/v/3" });
    model.confirm();
    EXPECT_EQ(model.step(), Step::linkRegexGeneration);
    EXPECT_FALSE(model.validation()); // the page moves on by itself
    // Handing in the pattern is what moves the model on from generation; there is no confirm in
    // between.
    model.setLinkPathRegex(QStringLiteral("^https?://([^/]+\\.)?a\\.example/v/\\d+"));
    EXPECT_EQ(model.step(), Step::matchedResultSelection);
    EXPECT_FALSE(model.validation());
    model.setMatchedURL(0, QUrl(QStringLiteral("https://cdn.example/1/a.mp4")));
    model.setMatchedURL(1, QUrl(QStringLiteral("https://cdn.example/2/b.mp4")));
    EXPECT_EQ(model.step(), Step::matchedResultSelection);
    // The third pick completes the set. The loads differ in folder (/1/, /2/, /3/) and in file
    // name (a, b, c), so no literal rule fits and the model goes to the generation step.
    model.setMatchedURL(2, QUrl(QStringLiteral("https://cdn.example/3/c.mp4")));
    EXPECT_EQ(model.step(), Step::matchRegexGeneration);
    // Unlike the first generation step, this one lets the user go on before an answer is there.
    EXPECT_TRUE(model.validation());
    EXPECT_EQ(integration.urlRegex(), QStringLiteral("before"));

    // The rule, like the URL pattern before it, moves the model on without a confirm.
    model.setResourceMatching({ Scope::fullURL, Matching::regex, QStringLiteral("^https?://([^/]+\\.)?cdn\\.example/\\d+/\\w+\\.mp4") });
    EXPECT_EQ(model.step(), Step::done);
    EXPECT_EQ(model.confirmationTitle(), QStringLiteral("Done"));
    // On the last step confirm writes the URL pattern, the rule and the execution type to the
    // integration, and closes the model.
    model.confirm();
    EXPECT_FALSE(model.isOpen());
    EXPECT_EQ(integration.urlRegex(), QStringLiteral("^https?://([^/]+\\.)?a\\.example/v/\\d+"));
    EXPECT_EQ(integration.resourceDetectionMatch(), QStringLiteral("^https?://([^/]+\\.)?cdn\\.example/\\d+/\\w+\\.mp4"));
    EXPECT_EQ(integration.resourceDetectionMatching(), Matching::regex);
    EXPECT_EQ(integration.executionType(), CustomIntegration::ExecutionType::resourceDetection);
}

TEST(WizardModel, CancelAndAnUnavailableGeneratorWriteNothing)
{
    CustomIntegration integration;
    // The reason is given at construction and decides the starting step. The default availability
    // used by the other tests starts at the initial step instead.
    Model unavailable(&integration, { false, Platform::LanguageModel::UnavailableReason::appleIntelligenceNotEnabled });
    EXPECT_EQ(unavailable.step(), Step::appleIntelligenceUnavailable);
    EXPECT_FALSE(unavailable.validation());
    EXPECT_FALSE(unavailable.missingIntelligenceReason().isEmpty());
    // Confirming has no effect here; the model stays on the page that explains the reason.
    unavailable.confirm();
    EXPECT_EQ(unavailable.step(), Step::appleIntelligenceUnavailable);

    Model model(&integration, {});
    model.confirm();
    enterLinks(model, { "https://a.example/v/1", "https://a.example/v/2", "https://a.example/v/3" });
    model.cancel();
    model.setLinkPathRegex(QStringLiteral("late")); // a late answer lands nowhere
    // Cancelling leaves the step where it was; what changes is that later answers are ignored, so
    // the pattern does not reach the integration either.
    EXPECT_EQ(model.step(), Step::linkSetup);
    EXPECT_TRUE(integration.urlRegex().isEmpty());
}

TEST(WizardModel, PicksThatShareAFolderOrAFileNameMakeALiteralRule)
{
    // A shared folder gives a literal rule on the full URL, up to and including the last slash, so
    // the query on "b.mp4?x=1" plays no part. A shared file name gives a literal rule on the last
    // path component, whatever the folders are.
    const struct {
        const char* label;
        QStringList loads;
        std::optional<Model::ResourceMatching> rule; // none: the generator is asked
    } cases[] = {
        { "one folder", { "https://cdn.example/media/a.mp4", "https://cdn.example/media/b.mp4?x=1", "https://cdn.example/media/c.mp4" },
            Model::ResourceMatching { Scope::fullURL, Matching::literal, QStringLiteral("https://cdn.example/media/") } },
        { "one file name", { "https://cdn.example/1/master.m3u8", "https://cdn.example/2/master.m3u8", "https://cdn.example/3/master.m3u8" },
            Model::ResourceMatching { Scope::lastPathComponent, Matching::literal, QStringLiteral("master.m3u8") } },
        { "neither", { "https://cdn.example/1/a.mp4", "https://cdn.example/2/b.mp4", "https://cdn.example/3/c.mp4" }, std::nullopt },
    };
    for (const auto& entry : cases) {
        CustomIntegration integration;
        Model model(&integration, {});
        toSelection(model);
        for (int index = 0; index < entry.loads.size(); ++index)
            model.setMatchedURL(index, QUrl(entry.loads.at(index)));
        // A literal rule makes the generator unnecessary: the third pick leads straight to the
        // summary. Without one the model stops at the generation step.
        EXPECT_EQ(model.step(), entry.rule ? Step::done : Step::matchRegexGeneration) << entry.label;
        if (entry.rule)
            EXPECT_EQ(model.resourceMatching(), *entry.rule) << entry.label;
    }
}

TEST(WizardModel, ALateRuleStillReplacesTheOneOnTheSummary)
{
    CustomIntegration integration;
    Model model(&integration, {});
    toSelection(model);
    for (int index = 0; index < 3; ++index)
        model.setMatchedURL(index, QUrl(QStringLiteral("https://cdn.example/%1/v%1.mp4").arg(index)));
    model.confirm(); // Next while the generator works
    ASSERT_EQ(model.step(), Step::done);
    model.setResourceMatching({ Scope::fullURL, Matching::regex, QStringLiteral("^late") });
    // The summary is not yet confirmed, so the model is still open and takes the rule in without
    // changing its step.
    EXPECT_EQ(model.step(), Step::done);
    EXPECT_EQ(model.result().matching.match, QStringLiteral("^late"));
}

TEST(WizardModel, TheLinkEntryFlagsFieldsByItsOwnStricterRule)
{
    // The upper-case scheme is refused although a URL parser would treat it like the lower-case
    // one. The last two entries differ by one character and lie on either side of the shortest
    // link accepted.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        { "https://example.com/watch/1", true }, { "http://example.com/watch/1", false }, { "HTTPS://example.com/watch/1", false },
        { "https://example.com/", false }, { "https://example.com/abcd", false }, { "https://example.com/abcde", true },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Model::linkLooksValid({ QString::fromUtf8(entry.text), std::nullopt }), entry.valid) << entry.text;
}

TEST(WizardGeneration, ThePromptAndInstructionsAreTheFixedTexts)
{
    const QStringList instructions = WizardRegexGeneration::instructions();
    ASSERT_EQ(instructions.size(), 6);
    // The lengths pin the wording of the last two instructions, so any edit that changes their
    // size has to be made here as well.
    EXPECT_EQ(instructions.at(4).size(), 201);
    EXPECT_EQ(instructions.at(5).size(), 92);
    // Only the paths go into the prompt. The first two links differ just in their query and so
    // give /v/1 twice, as repeats are kept; a link to the root gives "/".
    const QList<Link> links { { "https://a.example/v/1?x=1", {} }, { "https://a.example/v/1?x=2", {} }, { "https://a.example/", {} } };
    EXPECT_EQ(WizardRegexGeneration::prompt(WizardRegexGeneration::linkItems(links)),
        QStringLiteral("Create regex that matches all these paths: /v/1, /v/1, /"));
}

TEST(WizardGeneration, TheURLPatternMatchesItsOwnSamplesWithAndWithoutSubdomains)
{
    const struct {
        QStringList samples;
        QStringList alsoMatches;
        QStringList refused;
    } cases[] = {
        { { "https://www.clips.example/v/1", "https://www.clips.example/v/22", "https://www.clips.example/v/333" },
            { "https://clips.example/v/4", "http://m.clips.example/v/5" }, { "https://clipsXexample/v/1", "https://otherclips.example/v/1" } },
        { { "https://clips.example/v/1", "https://clips.example/v/22", "https://clips.example/v/333" },
            { "https://www.clips.example/v/4", "https://de.clips.example/v/5" }, { "https://clips.example.evil/v/1" } },
        { { "https://de.media.example/p/ab", "https://de.media.example/p/cd", "https://de.media.example/p/ef" },
            { "https://x.de.media.example/p/gh" }, { "https://media.example/p/ab" } },
    };
    for (const auto& entry : cases) {
        QList<Link> links;
        for (const QString& sample : entry.samples)
            links.append({ sample, std::nullopt });
        // The same answer serves all three cases, so the differences in what matches come from the
        // host part alone.
        const QString answer = QStringLiteral("/\\w+/\\w+");
        const QRegularExpression pattern(WizardRegexGeneration::assembleURLRegex(links, answer));
        ASSERT_TRUE(pattern.isValid());
        for (const QString& link : entry.samples + entry.alsoMatches)
            EXPECT_TRUE(pattern.match(link).hasMatch()) << pattern.pattern().toStdString() << " / " << link.toStdString();
        for (const QString& link : entry.refused)
            EXPECT_FALSE(pattern.match(link).hasMatch()) << pattern.pattern().toStdString() << " / " << link.toStdString();
    }
}

TEST(WizardGeneration, TheRuleTakesPathsOnOneHostAndWholeLinksOnSeveral)
{
    const QList<Link> oneHost = picked({ "https://cdn.example/a/1.mp4", "https://cdn.example/b/2.mp4", "https://cdn.example/c/3.mp4" });
    // With one host the generator sees paths only, since the host is added when the rule is put
    // together.
    EXPECT_EQ(WizardRegexGeneration::matchItems(oneHost), (QStringList { "/a/1.mp4", "/b/2.mp4", "/c/3.mp4" }));
    const Model::ResourceMatching pathRule = WizardRegexGeneration::assembleRule(oneHost, QStringLiteral("/\\w/\\d\\.mp4"));
    EXPECT_EQ(pathRule.matching, Matching::regex);
    // The answer describes a path, but the finished pattern includes scheme and host, so it has to
    // be applied to the whole URL, as the loop below does.
    EXPECT_EQ(pathRule.scope, Scope::fullURL);
    for (const Link& link : oneHost)
        EXPECT_TRUE(QRegularExpression(pathRule.match).match(link.matchedURL->toString()).hasMatch()) << pathRule.match.toStdString();

    const QList<Link> twoHosts = picked({ "https://a.example/1.mp4", "https://b.example/2.mp4", "https://b.example/3.mp4" });
    // The hosts differ, so there is no common one to add later and the items keep scheme and host.
    EXPECT_EQ(WizardRegexGeneration::matchItems(twoHosts).first(), QStringLiteral("https://a.example/1.mp4"));
    // For whole links the assembly only adds the anchor at the start. An answer that already has
    // it stays unchanged, and a null answer becomes the anchor alone.
    EXPECT_EQ(WizardRegexGeneration::assembleRule(twoHosts, QStringLiteral("https://")).match, QStringLiteral("^https://"));
    EXPECT_EQ(WizardRegexGeneration::assembleRule(twoHosts, QStringLiteral("^https://")).match, QStringLiteral("^https://"));
    EXPECT_EQ(WizardRegexGeneration::assembleRule(twoHosts, QString()).match, QStringLiteral("^"));
}
