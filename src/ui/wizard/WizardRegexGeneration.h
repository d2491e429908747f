#pragma once

#include "Platform/LanguageModel.h"
#include "ui/wizard/CustomIntegrationWizardModel.h"

#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <variant>

// What the two generation pages ask the model and how they turn its answer into the URL
// pattern and the resource rule.
namespace WizardRegexGeneration {
using Link = CustomIntegrationWizardModel::Link;
using ResourceMatching = CustomIntegrationWizardModel::ResourceMatching;
using Error = Platform::LanguageModel::Error;

QStringList instructions();
// An object with one string property, "regex".
QJsonObject schema();
QString prompt(const QStringList& items);

// The paths of the sample links, query and fragment left out.
QStringList linkItems(const QList<Link>& links);
// Any scheme of the web, the first link's host with or without labels in front, then the answer.
QString assembleURLRegex(const QList<Link>& links, const QString& answer);
// The picked loads: their paths when they share one host, else the whole links.
QStringList matchItems(const QList<Link>& links);
ResourceMatching assembleRule(const QList<Link>& links, const QString& answer);

// The longest a generation may take before the wizard gives up on it.
constexpr int defaultTimeLimitMs = 150000;
// Asks the model for a pattern over the items; the answer is the model's "regex", or why there is none.
void generate(Platform::LanguageModel& model, const QStringList& items, const QObject* context, int timeLimitMs,
    std::function<void(const std::variant<QString, Error>&)> completion);
// An assembled pattern is stored only when it compiles.
std::optional<Error> invalidPattern(const QString& pattern);
} // namespace WizardRegexGeneration
