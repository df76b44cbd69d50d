#include "platform/ui/Application.h"
#include "support/Engines.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// A test's throw-away databases go when it ends, whatever its outcome.
class DropDatabases : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (testdb::onPostgres()) testdb::dropTestDatabases();
    }
};

} // namespace

int main(int argc, char** argv) {
    // Off screen unless a display is asked for explicitly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Window sizes and other settings a test writes go to a scratch place, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    platform::ui::installPortugueseTranslation();
    ::testing::InitGoogleTest(&argc, argv);
    if (!testdb::engineAvailable()) return testdb::kSkipExitCode;
    ::testing::UnitTest::GetInstance()->listeners().Append(new DropDatabases);
    return RUN_ALL_TESTS();
}
