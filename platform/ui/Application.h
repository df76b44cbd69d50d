#pragma once
// What every window of the module expects of the process: Qt's own texts in Portuguese (Brazil),
// day/month/year dates, and the module's name on the windows and messages that carry no title
// of their own.
#include <QString>

namespace platform::ui {

// The name the user knows the module by.
QString applicationTitle();

// Qt's own dialogs (the file dialog's dates) format with the session's time locale, which
// QLocale::setDefault does not reach and Qt reads once, with the first application object. Run
// before that object exists, this makes it Brazil's, unless LC_ALL names a locale on purpose.
void preferBrazilianDates();

// Loads Qt's pt_BR translations into the running application, once per application object, and
// makes pt_BR the default locale; false when the translations are not installed.
bool installPortugueseTranslation();

// Gives the running application the module's name: message boxes are titled with it and a
// window without a title of its own shows it. Titled windows keep their title as it is.
void nameApplication();

} // namespace platform::ui
