#pragma once
// What every window of the module expects of the process: Qt's own dialogs in Portuguese (Brazil)
// and day/month/year dates.
namespace platform::ui {

// Loads Qt's pt_BR translation into the running application once; false when it is not installed.
bool installPortugueseTranslation();

} // namespace platform::ui
