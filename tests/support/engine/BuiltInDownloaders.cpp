#include "TrovikCore/queue/ZRBuiltInDownloaders.h"

#include <gtest/gtest.h>

namespace {
// Tests ask the registry about links without a downloads controller, which would register these.
// Registered once tests run, after every static name the kinds use is set.
class BuiltInDownloaders : public ::testing::Environment {
public:
    void SetUp() override { registerBuiltInDownloaders(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new BuiltInDownloaders);
} // namespace
