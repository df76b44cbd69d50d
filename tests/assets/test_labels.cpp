// Asset labels: where each stock puts its labels, the Code 128 and QR code of every label read
// back by a scanner (Debian's zbar) from the rendered page, codes that cannot be printed refused
// before anything is, and the labels reached from the asset list's button.
#include "assets/EtiquetasBem.h"
#include "assets/U_Bem.h"
#include "support/RegisterFixture.h"
#include "support/UiScript.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include <zbar.h>

namespace {

using namespace zbar;
using assets::LayoutsEtiqueta;
using assets::TEtiqueta;
using assets::TLayoutEtiqueta;

// What a scanner reads from the picture: the symbology's name and the data, per symbol.
std::vector<std::pair<std::string, std::string>> le(const QImage& imagem) {
    const QImage g = imagem.convertToFormat(QImage::Format_Grayscale8);
    QByteArray dados;
    for (int y = 0; y < g.height(); ++y)
        dados.append(reinterpret_cast<const char*>(g.constScanLine(y)), g.width());
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* z = zbar_image_create();
    zbar_image_set_format(z, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(z, unsigned(g.width()), unsigned(g.height()));
    zbar_image_set_data(z, dados.constData(), unsigned(dados.size()), nullptr);
    zbar_scan_image(scanner, z);
    std::vector<std::pair<std::string, std::string>> lidos;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(z); s; s = zbar_symbol_next(s))
        lidos.emplace_back(zbar_get_symbol_name(zbar_symbol_get_type(s)), zbar_symbol_get_data(s));
    zbar_image_destroy(z);
    zbar_image_scanner_destroy(scanner);
    return lidos;
}

const TLayoutEtiqueta& layout(int colunas, int linhas) {
    for (const TLayoutEtiqueta& l : LayoutsEtiqueta())
        if (l.Colunas == colunas && l.Linhas == linhas) return l;
    ADD_FAILURE() << "no stock " << colunas << "x" << linhas;
    return LayoutsEtiqueta().front();
}

TEST(Labels, EachStockPutsItsLabelsOnThePageWithoutOverlap) {
    struct Caso {
        int colunas, linhas;
        QRectF primeira, segunda, ultima;
    };
    const Caso casos[] = {
        {3, 10, {0, 0, 70, 29.7}, {70, 0, 70, 29.7}, {140, 267.3, 70, 29.7}},
        {3, 8, {7.25, 12.9, 63.5, 33.9}, {73.25, 12.9, 63.5, 33.9}, {139.25, 250.2, 63.5, 33.9}},
        {2, 7, {4.65, 15.15, 99.1, 38.1}, {106.25, 15.15, 99.1, 38.1}, {106.25, 243.75, 99.1, 38.1}},
        {1, 1, {0, 0, 100, 50}, {0, 0, 100, 50}, {0, 0, 100, 50}},
    };
    const auto perto = [](const QRectF& a, const QRectF& b) {
        return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6 &&
               std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
    };
    for (const Caso& c : casos) {
        const TLayoutEtiqueta& l = layout(c.colunas, c.linhas);
        SCOPED_TRACE(l.Nome.toStdString());
        EXPECT_TRUE(perto(assets::RetanguloEtiqueta(l, 0), c.primeira));
        EXPECT_TRUE(perto(assets::RetanguloEtiqueta(l, l.PorPagina() > 1 ? 1 : 0), c.segunda));
        EXPECT_TRUE(perto(assets::RetanguloEtiqueta(l, l.PorPagina() - 1), c.ultima));
        // The next page starts where this one did.
        EXPECT_TRUE(perto(assets::RetanguloEtiqueta(l, l.PorPagina()), c.primeira));
        const QRectF pagina(QPointF(0, 0), l.PaginaMm);
        for (int i = 0; i < l.PorPagina(); ++i) {
            const QRectF r = assets::RetanguloEtiqueta(l, i);
            EXPECT_TRUE(pagina.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(r)) << i;
            for (int j = i + 1; j < l.PorPagina(); ++j)
                EXPECT_FALSE(r.intersected(assets::RetanguloEtiqueta(l, j)).height() > 1e-6 &&
                             r.intersected(assets::RetanguloEtiqueta(l, j)).width() > 1e-6)
                    << i << " and " << j;
        }
    }
}

TEST(Labels, EveryBarCodeAndQrCodeScansBackToTheAssetsCode) {
    const std::vector<TEtiqueta> etiquetas = {
        {QStringLiteral("AGROPECUÁRIA SANTA FÉ LTDA"), QStringLiteral("1035"),
         QStringLiteral("COMPRESSOR DE AR MSV 40"), QStringLiteral("OFICINA MECÂNICA")},
        {QStringLiteral("AGROPECUÁRIA SANTA FÉ LTDA"), QStringLiteral("PAT-042"),
         QStringLiteral("CADEIRA GIRATÓRIA CADEIRA DIRETOR UNO COM BRAÇOS"), QStringLiteral("ADMINISTRAÇÃO")},
        {QStringLiteral("AGROPECUÁRIA SANTA FÉ LTDA"), QStringLiteral("987654"),
         QStringLiteral("TRATOR AGRÍCOLA MF 6713"), QString()},
    };
    for (const TLayoutEtiqueta& l : LayoutsEtiqueta()) {
        SCOPED_TRACE(l.Nome.toStdString());
        ASSERT_FALSE(assets::RecusaEtiquetas(l, etiquetas).has_value());
        const double pxPorMm = 300 / 25.4;
        const int naPagina = std::min(int(etiquetas.size()), l.PorPagina());
        const QImage pagina = assets::PaginaEtiquetas(l, etiquetas, 0, 300);
        if (l.Colunas == 3 && l.Linhas == 10)
            pagina.scaled(pagina.size() / 3, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                .save(QDir(testdb::screenshotDir()).filePath(QStringLiteral("labels_a4_3x10.png")));
        for (int i = 0; i < naPagina; ++i) {
            const QRectF mm = assets::RetanguloEtiqueta(l, i);
            const QImage etiqueta = pagina.copy(QRect(int(mm.x() * pxPorMm), int(mm.y() * pxPorMm),
                                                      int(mm.width() * pxPorMm), int(mm.height() * pxPorMm)));
            if (l.Colunas == 1 && i == 0)
                etiqueta.save(QDir(testdb::screenshotDir()).filePath(QStringLiteral("label_printer.png")));
            const std::string codigo = etiquetas[size_t(i)].Codigo.toStdString();
            const auto lidos = le(etiqueta);
            EXPECT_EQ(lidos.size(), 2u) << codigo;
            for (const char* simbologia : {"CODE-128", "QR-Code"})
                EXPECT_NE(
                    std::find(lidos.begin(), lidos.end(), std::make_pair(std::string(simbologia), codigo)),
                    lidos.end())
                    << simbologia << " of " << codigo;
        }
    }
}

TEST(Labels, ACodeThatCannotBePrintedIsRefusedWithItsReason) {
    const auto com = [](const QString& codigo) {
        return std::vector<TEtiqueta>{{QStringLiteral("EMPRESA"), QStringLiteral("1"), QString(), QString()},
                                      {QStringLiteral("EMPRESA"), codigo, QString(), QString()}};
    };
    struct Caso {
        const char* nome;
        QString codigo;
        int colunas, linhas;
        QString inicio; // of the message; empty: printed
    };
    const Caso casos[] = {
        {"ten letters on the narrowest stock", QStringLiteral("ABCDEFGHIJ"), 3, 10,
         QStringLiteral("O código ABCDEFGHIJ é longo demais")},
        {"ten letters on the label printer", QStringLiteral("ABCDEFGHIJ"), 1, 1, {}},
        {"a code no bar code holds", QStringLiteral("BEM€1"), 1, 1,
         QStringLiteral("O código BEM€1 não pode ser impresso em código de barras")},
        {"an asset without code", QStringLiteral("  "), 1, 1, QStringLiteral("Há bem sem código")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::optional<QString> recusa =
            assets::RecusaEtiquetas(layout(c.colunas, c.linhas), com(c.codigo));
        EXPECT_EQ(recusa.has_value(), !c.inicio.isEmpty());
        if (recusa) {
            EXPECT_TRUE(recusa->startsWith(c.inicio)) << recusa->toStdString();
        }
    }
    EXPECT_TRUE(assets::RecusaEtiquetas(LayoutsEtiqueta().front(), {}).has_value());
}

class LabelsFromTheList : public testdb::Register {};

TEST_F(LabelsFromTheList, TheButtonAsksForTheStockAndShowsThePreview) {
    lista->show();
    const int listados = bem().RecordCount();
    ASSERT_GT(listados, 1);
    bem().SetRecNo(2);
    const QString atual = bem().FieldByName(QStringLiteral("CODIGO_BEM"))->AsString();
    // Every asset listed, in the list's order, each with its company and location.
    const std::vector<TEtiqueta> todas = lista->EtiquetasListadas(true);
    ASSERT_EQ(int(todas.size()), listados);
    EXPECT_EQ(todas[1].Codigo, atual);
    EXPECT_EQ(todas[1].Empresa, bem().FieldByName(QStringLiteral("RAZAO_SOCIAL_EMPRESA"))->AsString());
    EXPECT_EQ(todas[1].Local, bem().FieldByName(QStringLiteral("DESC_LOCAL"))->AsString());
    EXPECT_EQ(bem().RecNo(), 2);

    testui::Script script;
    script.modal([&](QWidget* w) {
        auto* d = dynamic_cast<assets::TF_BemEtiquetas*>(w);
        EXPECT_NE(d, nullptr);
        if (!d) return int(platform::ui::mrCancel);
        EXPECT_TRUE(d->rbAtual->isChecked());
        d->cbLayout->setCurrentIndex(2);
        testui::screenshot(d, QStringLiteral("labels_dialog"));
        QTest::keyClick(d->cbLayout, Qt::Key_Return); // Enter does what Visualizar does
        return int(platform::ui::mrNone);
    });
    lista->B_Etiquetas->Click();
    auto* preview = lista->findChild<QPrintPreviewDialog*>(QStringLiteral("PreviewEtiquetas"));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    preview->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(lista->findChild<QPrintPreviewDialog*>(QStringLiteral("PreviewEtiquetas")), nullptr);

    // Cancelled: no preview.
    script.modal([](QWidget* w) {
        static_cast<assets::TF_BemEtiquetas*>(w)->B_Cancela->Click();
        return int(platform::ui::mrNone);
    });
    lista->B_Etiquetas->Click();
    EXPECT_EQ(lista->findChild<QPrintPreviewDialog*>(QStringLiteral("PreviewEtiquetas")), nullptr);
}

// A code is printed from the digits the database keeps, not from the number the list holds (past
// 2^53 another one); a code the engine itself keeps only approximately is refused with its reason.
TEST_F(LabelsFromTheList, TheCodeIsPrintedAsStoredOrRefused) {
    ASSERT_GT(bem().RecordCount(), 1);
    bem().First();
    const double longo = valor("ID_BEM").toDouble();
    bem().Next();
    const double enorme = valor("ID_BEM").toDouble();
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET CODIGO_BEM = 9007199254740993 WHERE ID_BEM = %1")
             .arg(longo));
    exec(QStringLiteral(
             "UPDATE VELDO_FIS.BEM SET CODIGO_BEM = 12345678901234567890123456789 WHERE ID_BEM = %1")
             .arg(enorme));
    lista->Atualizar();
    const TLayoutEtiqueta& impressora = layout(1, 1);
    const auto impressa = [&](double id) {
        EXPECT_TRUE(bem().Locate(QStringLiteral("ID_BEM"), id));
        return lista->EtiquetasListadas(false);
    };

    const std::vector<TEtiqueta> etiqueta = impressa(longo);
    ASSERT_EQ(etiqueta.size(), 1u);
    EXPECT_EQ(etiqueta[0].Codigo, QStringLiteral("9007199254740993"));
    ASSERT_FALSE(assets::RecusaEtiquetas(impressora, etiqueta).has_value());
    const auto lidos = le(assets::PaginaEtiquetas(impressora, etiqueta, 0, 300));
    for (const char* simbologia : {"CODE-128", "QR-Code"})
        EXPECT_NE(std::find(lidos.begin(), lidos.end(),
                            std::make_pair(std::string(simbologia), std::string("9007199254740993"))),
                  lidos.end())
            << simbologia;

    const std::vector<TEtiqueta> outra = impressa(enorme);
    ASSERT_EQ(outra.size(), 1u);
    if (testdb::onPostgres()) {
        // NUMERIC keeps every digit: printed as they are.
        EXPECT_EQ(outra[0].Codigo, QStringLiteral("12345678901234567890123456789"));
        ASSERT_FALSE(assets::RecusaEtiquetas(impressora, outra).has_value());
        const auto lidas = le(assets::PaginaEtiquetas(impressora, outra, 0, 300));
        EXPECT_NE(
            std::find(lidas.begin(), lidas.end(),
                      std::make_pair(std::string("QR-Code"), std::string("12345678901234567890123456789"))),
            lidas.end());
    } else {
        // SQLite keeps a number past 19 digits as a floating-point one: no code to print.
        const std::optional<QString> recusa = assets::RecusaEtiquetas(impressora, outra);
        ASSERT_TRUE(recusa.has_value());
        EXPECT_TRUE(recusa->contains(u"só um valor aproximado")) << recusa->toStdString();
    }
}

} // namespace
