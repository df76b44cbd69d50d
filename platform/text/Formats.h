#pragma once
// Display formats and the Oracle TO_CHAR formats the module quotes, rendered the way a
// Brazilian desktop shows them: '.' groups thousands, ',' separates decimals.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace platform::text {

// Renders a value with a numeric display mask of the kind data-entry grids use
// ("##,###,##0.00", ",0.00", ",0.##", "Total: ,0", ...): '0' a digit always shown, '#' a digit
// shown when significant, ',' anywhere in the integer part switches thousands grouping on, '.'
// the decimal point; other characters (and quoted text) are copied. Up to three sections
// separated by ';' serve positive, negative and zero values. Rounds half away from zero.
QString formatFloat(const QString& mask, double value);

// "dd/mm/yyyy" and the other day/month/year/hour masks the forms use ("dd/mm/yyyy hh:nn:ss").
QString formatDateTime(const QString& mask, const QDateTime& value);
inline QString formatDate(const QDate& d) {
    return formatDateTime(QStringLiteral("dd/mm/yyyy"), QDateTime(d, QTime(0, 0)));
}
// How the system shows a date and time without a mask: the date alone at midnight sharp (a DATE
// column that holds only a day), date and time otherwise.
QString formatDateTime(const QDateTime& value);

// Reads "dd/mm/yyyy" (also d/m/yyyy and two-digit years as the short date format allows).
// Returns an invalid date for anything else.
QDate parseDate(const QString& text);

// A number typed with Brazilian settings ("1.234,5", "-12", "3,25"); ok=false on anything else.
double parseFloat(const QString& text, bool* ok);

// Oracle TO_CHAR(number, fmt) with NLS_NUMERIC_CHARACTERS ',.': the formats the module
// quotes ('09', 'FM999G999G990D0', 'fm999G999G999D00', 'fm9G999G999G990D0', '999', ...).
// A value that does not fit the mask gives '#' characters, as Oracle does.
QString oracleToChar(double value, const QString& fmt);
// Oracle TO_CHAR(date, fmt): DD, MM, YYYY, YY, HH24, HH, MI, SS, and literal separators.
QString oracleToChar(const QDateTime& value, const QString& fmt);

} // namespace platform::text
