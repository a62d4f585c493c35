#pragma once
// TFrmSourcePicker: the line picker that draws a document's lines from
// another document (order lines into a receipt, receipt lines into a
// return, quotation lines into a sales order, ...). One window configured
// per kind: a strip of ticked conditions, the source documents (one grid),
// the lines of the current source (a grid with a tick column and
// optionally one column the user may overwrite, such as the quantity still
// open), 全选/全不选, the column settings of both grids, select and append.
//
// Ticks and typed values live in the window: moving to another source
// drops them. Every condition reaches SQL as a bound value; LIKE
// conditions match '%' and '_' as typed characters.
//
// The window writes nothing itself: select (and append) hand the chosen
// source row and its ticked lines to the caller's apply hook, which fills
// the document and may refuse (the window then stays open).

#include <QDialog>
#include <QList>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QStatusBar;
class QVBoxLayout;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class DataGrid;
class TLookupBox;
}

namespace kelvo::documents {

struct SourceCondition {
    enum class Type { DateRange, Like, Partner, Person, Warehouse };
    Type type = Type::Like;
    QString checkName;  // chk_DD
    QString caption;    // 采购日期
    QString editName;   // edt_DD1 (first date), edt_SpeakforNo, ...
    QString editName2;  // edt_DD2 (DateRange only)
    QString column;     // column of the source view
    // Always applied: a caption instead of the tick. A fixed partner box
    // shows the document's partner (setFixedPartner) and is never enabled.
    bool fixed = false;
};

struct SourcePickerKind {
    QString formName;  // settings of the window and its grids
    QString caption;
    QList<SourceCondition> conditions;
    int partnerShowType = 1;     // partner picker: 1 suppliers, 2 customers
    QStringList partnerTypes;    // CustomerType values a partner box accepts
    QString sourceView;          // FindSelectSpeakfor
    QString sourceKey;           // SpeakforNo
    QString sourceDateColumn;    // the first list: the business date's sources
    QString sourcePartnerColumn; // the first list with a preset partner
    QString sourceFilter;        // "NoExport <> 0" (fixed text; empty: none)
    QString versionColumn;       // UserEditFlag; empty: none
    QString lineView;            // SpeakforDetailView
    QString lineKey;             // SpeakforNo
    QString lineSelect;          // select list of the lines (fixed text)
    QString lineFilter;          // "ItemQuantity > SpeakforStockinQuantity" (fixed text; empty: none)
    QString lineOrder = QStringLiteral("Itm");
    QString typedField;          // a line column the user may overwrite (a number); empty: none
    QString selectCaption = QStringLiteral("选      择");
    QString appendCaption;       // empty: no append command
    QString emptyText;           // no source / no lines
    QString noLinesText;         // a source without lines (empty: emptyText)
    QString noTickText;          // nothing ticked
    bool appendKeepsTicks = false;  // append leaves the ticks as they are (more sources of one partner)
    bool listOnShow = true;       // false: both grids stay empty until 查询
    QString partnerMissingText;   // 查询 without the fixed partner's number (error)
    bool refusalsAsErrors = false;  // the refusals of select and append with the error icon
    bool pickWithoutTicks = false;  // nothing ticked: select and append hand over no lines
    QString noRowsStatus = QStringLiteral("没有符合条件的单据。");
    QString rowsStatus = QStringLiteral("共有%1条记录。");
};

// What the pickers of sales orders share: the conditions (订购日期,
// 订购单号, 相关号码, 往来单位, 经办人, 仓库), customers as partners, the
// order's key, date and line view, the select caption and the refusals.
SourcePickerKind salesOrderPickerKind(const QString &formName, const QString &caption);

// What select or append hands over.
struct SourcePick {
    QSqlRecord source;            // the current source row
    QString version;              // its row version as "0x…" (empty without a version column)
    QStringList fields;           // line field names
    QList<QVariantList> lines;    // the ticked lines in line order, typed values included
    bool append = false;
    QVariant line(int i, const QString &field) const;
};

class TFrmSourcePicker : public QDialog {
    Q_OBJECT
public:
    TFrmSourcePicker(SourcePickerKind kind, QWidget *parent = nullptr, db::Database *db = nullptr);
    ~TFrmSourcePicker() override;
    const SourcePickerKind &kind() const { return m_kind; }

    // The partner of the document: the first list shows its sources of any
    // date (resolved at once into the partner box).
    void presetPartner(const QString &partnerNo);
    // The partner of a fixed partner condition: its name shown, its number
    // the condition's value.
    void setFixedPartner(const QString &partnerNo, const QString &partnerName);

    // Fills the document; false refuses the pick (the window stays open).
    using Apply = std::function<bool(const SourcePick &)>;
    void setApply(Apply apply) { m_apply = std::move(apply); }

    // Commands.
    void query();
    void selectLines();
    void appendLines();
    void setAllTicks(bool on);

    // Widgets by component name.
    QAction *dxBarButton1 = nullptr;  // select
    QAction *AppendButton = nullptr;  // append (when the kind has one)
    QAction *dxBarButton2 = nullptr;  // 表头栏位
    QAction *dxBarButton5 = nullptr;  // 表身栏位
    QAction *dxBarButton3 = nullptr;  // 关闭
    ui::DataGrid *DBGridEh1 = nullptr;
    ui::DataGrid *DBGridEh2 = nullptr;
    QCheckBox *CheckBox1 = nullptr;   // 全选/全不选
    QStatusBar *dxStatusBar1 = nullptr;
    QCheckBox *checkBox(const QString &name) const;
    QWidget *editor(const QString &name) const;
    ui::TLookupBox *partnerBox() const;

    // The row version of the source of the last accepted pick.
    QString pickedVersion() const { return m_pickedVersion; }

    // The lines and ticks of the current source.
    int lineCount() const;
    bool isTicked(int line) const;
    void setTicked(int line, bool on);

protected:
    // The names the sales pickers give their settings commands: 表头设置
    // (dxbrbtn1), 表身设置 (dxbrbtn2) and the menu button 设置栏位 (dxbrsbtm1).
    void useSalesSettingsNames();

    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    // The tool bar and the strip of conditions above the grids.
    void buildToolBar(QVBoxLayout *root);
    void buildConditions(QVBoxLayout *root);
    void openSources(const QString &where, const QList<std::pair<QString, QVariant>> &params);
    void loadLines();
    bool pick(bool append);
    db::Database &database() const;

    SourcePickerKind m_kind;
    db::Database *m_db = nullptr;
    Apply m_apply;
    QList<bool> m_ticks;
    bool m_shown = false;
    QString m_presetPartner;
    QString m_pickedVersion;
};

}  // namespace kelvo::documents
