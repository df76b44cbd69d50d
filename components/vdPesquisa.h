#pragma once
// The search button placed beside a code edit: it binds the edit that receives the code, the
// label that shows the code's description and the SELECT that lists both. A click (or F3 in the
// edit) opens a grid search dialog; leaving the edit with a code typed by hand checks it against
// the same SELECT. Everything a search field does is set in its options, so it is form data.
#include "components/C_PesquisaGlobal_vd.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

namespace components {

// Value n is item n + 1 of the search dialog's operator list.
enum TOperador { Iniciado, Finalizado, Contendo, Igual, Menor, MenorIgual, Maior, MaiorIgual, Diferente };

// What an options object may be assigned from: an object of the same kind, or a refusal.
class TPersistent {
public:
    virtual ~TPersistent() = default;
    virtual QString ClassName() const = 0;
    virtual void Assign(const TPersistent* source);

protected:
    // Raises the framework's refusal of an assignment between unrelated kinds.
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

class TvdPesquisa;

class TTarvossa : public TPersistent {
public:
    explicit TTarvossa(TvdPesquisa* owner);
    ~TTarvossa() override;
    TTarvossa(const TTarvossa&) = delete;
    TTarvossa& operator=(const TTarvossa&) = delete;

    QString ClassName() const override { return QStringLiteral("TTarvossa"); }
    // Takes SQL (parameters collected again), Connection, Default, PacketRecords, Description and
    // Operator of another options object; any other source is refused.
    void Assign(const TPersistent* source) override;

    // Setting it runs SQL once as a test and reports success; it never stays true.
    bool Active() const { return active_; }
    void SetActive(bool a);
    int PacketRecords() const { return packetRecords_; }
    void SetPacketRecords(int n) { packetRecords_ = n; }
    platform::db::Connection* Connection() const { return connection_; }
    void SetConnection(platform::db::Connection* c) { connection_ = c; }
    const QString& MsgNotFound() const { return msgNotFound_; }
    void SetMsgNotFound(const QString& m) { msgNotFound_ = m; }
    // The edit whose exit and key-down handlers the options wrap; the form's own handlers of
    // that edit keep running, around the code check and F3.
    platform::ui::TEdit* Return() const { return return_; }
    void SetReturn(platform::ui::TEdit* e);
    const QStringList& SQL() const { return sql_; }
    // where: the code that wrote the lines, for the record of statements.
    void SetSQL(const QStringList& lines, std::source_location where = std::source_location::current());
    int Result() const { return result_; }
    void SetResult(int c) { result_ = c; }
    int Default() const { return default_; }
    void SetDefault(int c) { default_ = c; }
    TOperador Operator() const { return operator_; }
    void SetOperator(TOperador o) { operator_ = o; }
    QLabel* Description() const { return description_; }
    void SetDescription(QLabel* l) { description_ = l; }
    int ResultDesc() const { return resultDesc_; }
    void SetResultDesc(int c) { resultDesc_ = c; }
    int Width() const { return width_; }
    void SetWidth(int w) { width_ = w; }
    // The parameters of SQL; OnParam sets their values with typed setters, which fix their type.
    platform::db::Params& Params() { return params_; }
    const platform::db::Params& Params() const { return params_; }

    // The last code picked in a dialog, and whether the next description lookup asks the
    // database (true) or reads the rows of the last dialog.
    const QVariant& Codigo() const { return codigo_; }
    bool PesquisaBanco() const { return pesquisaBanco_; }
    // The dialog kept from the last click (null before the first one).
    TF_PesquisaGlobal_vd* LastDialog() const { return lastDialog_; }

    // Numbers and dates of Params written into sql as integer digits; text parameters keep
    // their placeholder and are bound (see bindTextParams), so no value becomes statement text.
    QString ExpandParams(const QString& sql) const;
    // The parameter names of sql, in order of appearance (repeated names repeated).
    static QStringList CollectParams(const QString& sql);
    // Shows the description of the code in Return, from the database or from the last dialog.
    void LookupDescription();

private:
    friend class TvdPesquisa;
    void ReturnExit(QObject* Sender);
    void ReturnKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void releaseReturn();
    void search();
    void lookupInDatabase();
    void lookupInLastDialog();
    QString sqlText() const { return sql_.join(u'\n'); }
    template <class Bind> void bindTextParams(const QString& sql, Bind bind) const;

    platform::db::ClientDataSet* lastDataSet_ = nullptr;
    QString msgNotFound_ = QStringLiteral("...Não Encontrado");
    TvdPesquisa* owner_;
    platform::ui::TNotifyEvent savedExit_;
    platform::ui::TKeyEvent savedKeyDown_;
    platform::db::Connection* connection_ = nullptr;
    QPointer<platform::ui::TEdit> return_;
    QMetaObject::Connection returnDestroyed_;
    QStringList sql_;
    std::source_location sqlWhere_;
    int result_ = 0;
    int resultDesc_ = 0;
    int default_ = 1;
    int packetRecords_ = -1;
    int width_ = 468;
    TOperador operator_ = Contendo;
    QPointer<QLabel> description_;
    platform::db::Params params_;
    bool active_ = false;
    QVariant codigo_;
    bool pesquisaBanco_ = true;
    QPointer<TF_PesquisaGlobal_vd> lastDialog_;
};

class TvdPesquisa : public platform::ui::TSpeedButton {
public:
    explicit TvdPesquisa(QWidget* parent = nullptr);
    ~TvdPesquisa() override;

    TTarvossa* TarvossaOptions() const { return options_; }
    void SetTarvossaOptions(const TTarvossa* source) { options_->Assign(source); }

    // Where the form fills the parameters of SQL (sender: the button).
    platform::ui::TNotifyEvent OnParam;
    virtual void Param();
    void ValidaParam();

protected:
    // The search, then the button's own OnClick, picked or cancelled.
    void doClick() override;

private:
    TTarvossa* options_;
};

} // namespace components
