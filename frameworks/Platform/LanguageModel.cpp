/*
 * Keeps the one model that the process shares. It is created on first use, and again after null
 * was set, because an empty holder stands for the built-in generator.
 */
#include "Platform/LanguageModel.h"

#include "Platform/DeterministicRegexGenerator.h"

namespace Platform {

namespace {
std::unique_ptr<LanguageModel>& installed()
{
    static std::unique_ptr<LanguageModel> model;
    return model;
}
} // namespace

// The reference is valid only until setShared() replaces the model.
LanguageModel& LanguageModel::shared()
{
    std::unique_ptr<LanguageModel>& model = installed();
    if (!model)
        model = std::make_unique<DeterministicRegexGenerator>();
    return *model;
}

void LanguageModel::setShared(std::unique_ptr<LanguageModel> model) { installed() = std::move(model); }

} // namespace Platform
