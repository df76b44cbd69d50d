#pragma once
// The CIAP block of the EFD ICMS/IPI (block G) of one company and month, with the block 0
// records (0300 and 0305) of the assets it names, in the layout of the Guia Prático da EFD
// ICMS/IPI: '|'-separated fields, dates DDMMAAAA, decimal comma, Latin-1 text, CR LF line ends.
// The module's data gives the assets, their CIAP plans and their purchase invoices; the month's
// taxed and total outputs are read from the outgoing invoices.
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace assets {

// A record of the layout and its fields in file order, REG first.
struct TRegistroLeiaute {
    QString Registro;
    QStringList Campos;
};
// Every record the file holds; the writer builds each line from it.
const std::vector<TRegistroLeiaute>& LeiauteBlocoG();
// The number of fields of a record, REG included; 0 for a record the table does not hold.
int CamposRegistro(QStringView registro);

// The widest asset code the layout's COD_IND_BEM takes.
constexpr int kMaxCodigoBem = 60;

// "MM/AAAA" or "AAAA-MM" as the month's first day; a null date for anything else.
QDate LeMesBlocoG(const QString& texto);

struct TBlocoG {
    // The file's lines without their ends: the 0300/0305 records, then block G.
    QStringList Linhas;
    // Why the file cannot be written, in words for the user; empty when it can.
    QString Recusa;
};
// The block of the company for the month (any day of it), read on the main connection.
TBlocoG GeraBlocoG(double empresa, const QDate& mes);
// What becomes of a file already under the chosen name: the window's file dialog has asked the
// user before (Substitui); the command line replaces one only when told to.
enum class TArquivoExistente { Substitui, Recusa };
// Writes that block to arquivo, whole or not at all: the file is written under a temporary name
// and renamed at the end. Never through a symbolic link (a link planted under the name would
// send the file elsewhere); a file it replaces keeps its owner where the process may give it.
// Returns why nothing was written; empty when it was.
QString GravaBlocoG(double empresa, const QDate& mes, const QString& arquivo,
                    TArquivoExistente existente = TArquivoExistente::Substitui);

} // namespace assets
