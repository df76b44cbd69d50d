// The dialect's cases for SQLite and PostgreSQL name package routines and enable the role the
// way the stand-in database does; Oracle's cases show that they leave the Oracle text alone.
#include "database/StandIn.h"

#include <gtest/gtest.h>

namespace {

class StandInConventions : public ::testing::Environment {
    void SetUp() override { database::installDialectConventions(); }
    void TearDown() override { database::uninstallDialectConventions(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new StandInConventions);

} // namespace
