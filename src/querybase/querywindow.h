#pragma once
// QueryWindow: the query-result window every query screen is made of.
// A query screen is a QueryMember (one line of the member table in
// query/querymembers.cpp, registered with the screen registry): its form name and
// caption, the table or view, the sort list, an opening condition or a whole
// statement (both bound SQL), its condition dialog, the document screen that
// "查看明细" opens, extra commands and quick-search fields, and a hook after
// the first show (charts, extra columns).
//
// The window shows the result in DBGridEh1 with the user's columns and
// footers and offers the quick-search bar, "复合查询" (TFrmAllQuery),
// "快速查询" (the member's condition dialog), "栏位设置", "导出" in six
// formats, "列印" (report manager, EditFlag 2) and "常规报表" (the automatic
// list layout), "查看明细", sorting by a title click and the status text.
//
// Large results: the statement runs on a read connection borrowed from the
// program's few (see core/appcontext.h), so the statement left pending while
// rows come never stands in the way of other screens on the shared
// connection. The rows come through a reader of the database layer (on
// PostgreSQL a cursor of the server, a slice of rows a fetch). The first
// slice of rows is shown at once; the rest come in slices between user
// events (each slice a few hundredths of a second at most, so the window
// scrolls and closes while rows come), and the connection goes back when
// the last row is read. The windows reading take turns, so that one turn
// of the event loop reads slices for all of them within one slice's time.
// When every connection the program lends reads for another window, the
// window shows its columns and waits for one to come back (its status line
// says so); with none to be had at all it reads its whole result at once
// on the shared connection. The rows are held in compact typed columns
// (ui::RowStore).
//
// While rows still come, the row count and the footer sums are worked out
// by the database in a thread of its own (one aggregate over the statement
// without its ordering, on the side connection); until they arrive the
// status line and the footer say that the window is still counting. A
// result left before its last row (a new search, a sort, closing) stops
// at once: its reader is closed (nothing more is read or sent) and the
// count is cancelled on the server. A
// title click sorts a whole result in memory and runs a partial one again
// in the order asked for.
//
// A partial result sorted again and a new condition of the user's start
// on a read connection without waiting for their first rows (a sort of a
// long result may take seconds before its first): the rows shown stay
// usable, the status line says that the result is being sorted or read,
// and the window closes or starts another search at once (the statement
// still running is cancelled on the server, interrupted on SQLite, by a
// thread of its own, and its connection goes back to the program's read
// connections once it is idle; the new statement runs on another). The
// new rows replace the old when they come.

#include "platform/numberbox.h"
#include "core/appcontext.h"
#include "querybase/findgobal.h"
#include "querybase/frmsearchbase.h"
#include "platform/screenregistry.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSqlQuery;
class QStatusBar;
class QTimer;
class QToolBar;

namespace kelvo::ui {
class DataGrid;
struct FooterSum;
struct GridColumn;
}
namespace kelvo::db {
class RowReader;
}

namespace kelvo::query {

class QueryWindow;
class SliceTurns;

// The opening condition "<column> = the business date".
db::Sql businessDateIs(const QString &column);

// Before a query that shows stock costs runs its statement: brings stale
// ledger costs up to date (proc::refreshLedgerCosts) for the window's form,
// on the window's connection. False, after telling the user why, when that
// failed (the query must not run on the stale costs).
bool bringLedgerCostsUpToDate(QueryWindow *form);

struct QueryMember {
    QString formName;   // "FrmFindStockin": rights, settings, registry key
    QString className;  // "TFrmFindStockin"
    QString caption;    // "进货单查询"
    QString tableName;
    QString sortFieldName;
    // DefaultCondition "1": no WHERE; otherwise the condition below.
    QString defaultCondition = QStringLiteral("1");
    std::function<db::Sql()> condition;
    // SQLFlag "1": the statement is built from the above; otherwise sql.
    QString sqlFlag = QStringLiteral("1");
    std::function<db::Sql()> sql;
    // Rows computed in code where the engine lacks the procedure: field
    // names and rows (replaces the statement).
    std::function<void(db::Database &db, QStringList &fields, QList<QVariantList> &rows)> rowsFunction;

    // "快速查询": a TFrmSearchBase descendant by configuration, or a dialog
    // of the member's own that returns the statement (nullopt: cancelled).
    std::optional<SearchBaseConfig> searchDialog;
    std::function<std::optional<db::Sql>(QueryWindow *form)> quickQuery;
    // "查看明细": the document screen that opens the row's number.
    QString detailForm;
    // Extra quick-search fields, not columns of the table ("对方货号").
    struct ExtraField {
        QString caption;
        QString key;
        std::function<db::Sql(QueryWindow *form, const QString &operatorWord, const QString &value)> build;
    };
    QList<ExtraField> extraSearchFields;
    // Extra tool-bar commands.
    struct Command {
        QString name, caption;
        std::function<void(QueryWindow *form)> run;
    };
    QList<Command> commands;
    // After the first show.
    std::function<void(QueryWindow *form)> afterShow;
    // A window that opens with an empty list until a condition is set:
    // what 查询 without a 查询字段 tells the user while that empty opening
    // list is what is shown (empty: it runs the shown statement again).
    QString emptyOpeningHint;
    // The window of a screen with a class of its own (none: a QueryWindow).
    std::function<QueryWindow *(const QueryMember &member, QWidget *parent)> window;

    // The condition button (dxBarButton7): its caption ("快速查询",
    // "条件设置", "查询条件", "条件查询").
    QString conditionCaption = QStringLiteral("快速查询");

    // "查看明细": the column the number is read from (empty: the first
    // column of the sort list).
    QString detailNumberColumn;
    // The document screen of a row's number where it depends on the number
    // (deliveries "XC", returns otherwise); an empty result opens nothing.
    // Set, it is used in place of detailForm.
    std::function<QString(QueryWindow *form, const QString &number)> detailFormOf;
    // The message when there is nothing to open: nullopt the base's
    // "没有可供查看的记录，您无法查看单据明细。", an empty text none at all.
    std::optional<QString> emptyListMessage;
    // Where "查看明细" is offered (with a detail form).
    bool detailButton = true;
    bool detailOnDoubleClick = true;

    // Tool-bar parts a screen goes without.
    bool quickSearchBar = true;
    bool compoundQuery = true;
    bool printButton = true;

    // A drop-down of ready-made queries left of "查看明细" (caption
    // "快速查询" or "相关查询"): each item replaces the list by
    // "SELECT * FROM TableName WHERE <condition> ORDER BY SortFieldName",
    // with the progress window and the user's columns kept.
    struct QuickQueryItem {
        QString caption;
        std::function<db::Sql()> condition;
    };
    QString quickMenuCaption = QStringLiteral("快速查询");
    QList<QuickQueryItem> quickQueries;

    // Columns a user may not see: hidden in the grid (also after
    // "栏位设置"), left out of the quick-search fields, "列印" and "导出".
    // Called whenever the columns are laid out; empty: none.
    std::function<QStringList()> hiddenColumns;
    // The usual rule: the purchase price columns for a ShowInPrice user.
    static QStringList purchasePriceColumns(const QStringList &fields);

    // Keyed opening: the statement for the window's PresetKey. Set, the
    // window re-queries with it on activation while its Tag is 1
    // (RequeryForKey); returning nullopt leaves the list as it is.
    std::function<std::optional<db::Sql>(QueryWindow *form, const QString &key)> keyedStatement;

    // A check box on the tool bar bound to the form's "StarShow" setting in
    // the settings file (the screen opens when the program starts), e.g.
    // "软件启动时自动预警"; empty: none.
    QString starShowCaption;
};

// Registers the members with the screen registry (MDI children).
void registerQueryMembers(ui::ScreenRegistry &screens, const QList<QueryMember> &members);
// The members of the program's member table.
const QList<QueryMember> &queryMembers();

// "查看明细" of a document number: the permission test of the document
// form ("您不具备使用本程式的权限！"); an open form gets the properties Tag 1
// and Hint = number and is brought to the front; otherwise it is created
// through the screen registry and given Hint = number. Document screens
// read Hint (and Tag) when they are activated. Returns the form, or nullptr.
QWidget *openDocumentByNumber(const QString &formName, const QString &number);

class QueryWindow : public QWidget {
    Q_OBJECT
public:
    explicit QueryWindow(QueryMember member, QWidget *parent = nullptr, db::Database *db = nullptr);
    ~QueryWindow() override;

    const QueryMember &member() const { return m_member; }
    db::Database &database() const;

    // Published properties (set from the member when created).
    QString TableName, SortFieldName, DefaultCondition, SQLFlag;
    db::Sql Condition, SQL;
    QString Hint;  // the number "查看明细" read
    // Keyed opening (member.keyedStatement): the key, and the re-query of
    // the activation while Tag is 1 (Tag goes back to 0). Called before the
    // window first shows, the key's statement runs right after the opening
    // one. A statement the database refuses shows its text; no rows stay.
    QString PresetKey;
    void RequeryForKey();

    bool CanExport = false, CanPrint = false, CanSetGrid = false;

    kelvo::ui::DataGrid *DBGridEh1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel = nullptr;
    QWidget *Panel3 = nullptr;
    QComboBox *Combobox1 = nullptr, *ComboBox2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    ui::NumberBox *DBNumberEditEh1 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QToolBar *BarManager = nullptr;
    QAction *DeleteButton = nullptr, *dxBarButton7 = nullptr, *dxBarButton6 = nullptr, *dxBarButton1 = nullptr,
            *PrintButton = nullptr, *ExportButton = nullptr, *CloseButton = nullptr;
    QMenu *dxbrsbtm1 = nullptr;
    QAction *dxbrbtn1 = nullptr, *dxbrbtn2 = nullptr;
    // The quick-query drop-down (member.quickQueries) and its items in order.
    QAction *QuickQueryButton = nullptr;
    QList<QAction *> quickQueryActions;
    // The StarShow check box (member.starShowCaption).
    QCheckBox *StarShowBox = nullptr;
    // Runs a quick-query item (index into member.quickQueries).
    void runQuickQuery(int index);
    // The fields of member.hiddenColumns now (empty without it).
    QStringList hiddenFields() const;
    // Hides those columns again and takes them out of the field box.
    void applyHiddenColumns();

    // Handlers.
    void FormShow();
    void FormClose();
    void SpeedButton1Click();
    void ComboBox1Change();
    void dxBarButton6Click();
    void dxBarButton7Click();
    void dxBarButton1Click();
    void ExportButtonClick();
    void PrintButtonClick();
    void dxbrbtn1Click();
    // "查看明细": false when the base part stopped the command.
    bool DeleteButtonClick();
    void DataSource1DataChange();
    void DBGridEh1TitleBtnClick(const QString &fieldName, Qt::SortOrder order);

    // The result ("ResultQuery"): runs a statement in place of the current
    // one. A statement the database refuses throws db::DbError and leaves
    // the grid without rows (its columns stay).
    void openResult(const db::Sql &statement);
    // A new condition of the user's: the statement under the progress
    // window; a refusal shows the database's text. False when it failed.
    bool runStatement(const db::Sql &statement);
    // A new condition the user asked for (查询, the quick search, 复合查询,
    // 快速查询, a quick-query item): on a read connection the statement
    // starts and the window goes on at once, the rows shown staying usable
    // until the new ones come (isOpening()); a refusal shows the
    // database's text when it comes. Without a read connection, as
    // runStatement.
    void startStatement(const db::Sql &statement);
    // True from a new or re-sorted result's start until its first rows
    // replace the rows shown (or it fails or is left).
    bool isOpening() const { return m_opening; }
    // For a caller that needs the first rows now (the rows of a window just
    // shown): waits for those of a result being opened, as for any
    // statement, and shows them as when they come by themselves; the rest
    // still comes in slices.
    void waitForFirstRows();
    // True while the result waits for a read connection: every one the
    // program lends is reading for another window. The columns are there;
    // the statement starts on the first connection given back.
    bool isWaitingForConnection() const { return m_waiting.has_value(); }
    // The statement shown now, or the one being opened in its place.
    db::Sql currentStatement() const { return m_opening ? m_openingBase : m_statement; }
    // The opening statement of the member's properties.
    db::Sql openingStatement() const;
    // Reads every row still to come (export, print and tests need all).
    void fetchAll();
    bool isComplete() const;
    // Rows in the result (from the database; the rows read while it is not known yet).
    int recordCount() const;
    QString statusText() const { return m_status; }

    // Export: filterIndex 1 xls, 2 csv, 3 htm, 4 rtf, 5 txt, 6 xlsx.
    static QString exportFileName(const QString &chosen, int filterIndex);
    QString exportToFile(const QString &fileName, int filterIndex);
    using SaveFileAsker = std::function<QString(QWidget *parent, int *filterIndex)>;
    static void setSaveFileAsker(SaveFileAsker asker);
    // How the read connections are made (tests; see kelvo::setReadConnectionFactory:
    // a program without one reads on the shared connection, every slice
    // before control returns).
    using ReadConnectionFactory = kelvo::ReadConnectionFactory;
    static void setReadConnectionFactory(ReadConnectionFactory factory);
    // Rows per slice.
    static int sliceSize;
    // The most rows the first slice of a result takes when they come
    // within its time (5,000; 0: a slice): a list of a few slices is shown
    // whole, painted once and never counted.
    static int firstSliceRows;
    // How long the first slice waits for its rows before the window shows
    // what has come (nanoseconds, 40 ms; tests lengthen it where a short
    // list must come whole whatever the machine's load).
    static qint64 firstSliceNsecs;
    // How long the slices of one turn of the event loop may take together,
    // whatever the number of windows reading (nanoseconds; tests shorten it).
    static qint64 turnNsecs;
    // The statement without its closing ORDER BY (the count and sums need
    // no order); the text as it is when it has none or more follows it.
    static QString withoutOrdering(const QString &statement);
    // A plain column name (letters, digits, underscores), fit to be named
    // in a statement the window makes.
    static bool isIdentifier(const QString &s);
    // The count and footer sums over a statement without its order: Count(*),
    // then one sum per footer column among the fields (listed in sumFields);
    // amounts ("Price", "TotalPrice") are added exactly, as the rows held add them.
    static QString countStatement(const QString &statement, const QList<kelvo::ui::GridColumn> &columns,
                                  const QStringList &fields, QStringList &sumFields);
    // The footer sums of a count statement's row (after its count), by the
    // fields it lists: amounts exactly.
    static QHash<QString, kelvo::ui::FooterSum> footerSums(const QSqlQuery &q, const QStringList &sumFields,
                                                            const QList<kelvo::ui::GridColumn> &columns);
    // True while the count of a result still coming is being worked out.
    bool isCounting() const;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    // Tag 1 on a keyed window: the re-query for PresetKey.
    bool event(QEvent *e) override;

private:
    // The window's parts, built in this order.
    void buildToolBar();
    void buildSearchBar();
    void buildGrid();
    friend class SliceTurns;
    void readRights();
    // The field box: the fields of the table among `fields` (all the
    // table's when empty), with the member's own.
    void fillFieldBox(const QStringList &fields);
    // The rights and the field box of the opening (the result's fields by
    // default).
    void openingReads();
    void openingReads(const QStringList &fields);
    // The operators and the value editor for the field chosen; its type
    // word from types when they hold it (read with the field box),
    // otherwise from the field dictionary.
    void searchFieldChanged(const QHash<QString, QString> *types);
    // Reads the next rows (maxRows < 0: every row, at once), at most
    // maxNsecs of them (0: no limit).
    void fetchSlice(int maxRows, qint64 maxNsecs = 0);
    // Starts statement on a read connection without waiting for its first
    // rows; false (nothing started) when no read connection is to be had.
    // Once they come, base becomes the statement shown and sortField the
    // grid's sort marker. Throws db::DbError for a statement refused at once.
    bool startResult(const db::Sql &statement, const db::Sql &base, const QString &sortField, Qt::SortOrder order);
    void beginOpening(std::unique_ptr<db::RowReader> reader, const db::Sql &base, const QString &sortField,
                      Qt::SortOrder order);
    // Takes the first rows of the result being opened when they are there
    // (wait: waits for them).
    void pollOpening(bool wait);
    // No read connection free while others read: the statement's columns
    // now, its rows once a connection comes back (see isWaitingForConnection).
    void waitForConnection(const db::Sql &statement);
    // Starts the result waiting when a read connection is to be had (here:
    // at once, the whole result on the shared connection).
    void tryWaiting(bool here);
    // The first rows of m_pending replace the rows shown.
    void showFirstRows(const db::Sql &statement);
    // The opening's rights and field box while `reader` brings its first
    // rows, once its columns are known within `nsecs`.
    void openingReadsBeside(db::RowReader &reader, qint64 nsecs);
    // A result opened in place of the one shown: its columns when known
    // (none otherwise) and no rows, until its rows come.
    void showOpeningColumns(const db::Sql &statement, const QStringList &fields);
    // The columns of such a result whose reader has come to know them
    // while its rows are still to come; false when there was nothing to do.
    bool layOutOpeningColumns();
    // A result being opened refused or broken: no rows, and the user told.
    void openingFailed(const db::DbError &e);
    // The user's columns of the first show, once its opening's columns
    // are known, and the member's hook again over them.
    void finishShow();
    // A title click made while the columns of the result being opened
    // were still to come: the result is sorted so once they are there
    // (false: no click was kept).
    bool takeAskedSort();
    void finishFetch();
    // The rows stopped before the last: the user is told the list is not whole.
    void brokenOff();
    // Ends the reading of the current result (rows read so far stay).
    void stopLoading();
    // The same before a new statement borrows a read connection.
    void stopBeforeBorrowing();
    // The count and the footer sums of the result still coming, in a thread.
    void startCount();
    void stopCount();
    void countArrived(quint64 generation, qint64 count, const QHash<QString, kelvo::ui::FooterSum> &sums);
    bool hasDetail() const;
    void setSearchEditorFor(const QString &typeWord);
    QString searchValue() const;

    QueryMember m_member;
    db::Database *m_db = nullptr;
    std::unique_ptr<ReadLease> m_readLease;
    std::unique_ptr<db::RowReader> m_pending;  // the result still coming
    struct CountJob;
    std::shared_ptr<CountJob> m_count;
    std::vector<std::shared_ptr<CountJob>> m_countJobs;  // running; waited for when the window goes
    QTimer *m_openTimer = nullptr;  // looks for the first rows of a result being opened
    QTimer *m_waitTimer = nullptr;  // looks for a read connection for the result waiting
    std::optional<db::Sql> m_waiting;
    std::optional<db::Sql> m_connecting;  // the statement whose connection is still being opened
    bool m_opening = false;
    bool m_columnsShown = false;  // the columns of the result being opened are shown, its rows still to come
    bool m_rowsShown = false;  // a result's rows are shown (none while a statement started anew opens)
    bool m_countDue = false;  // the count of the result still coming starts at the window's next turn
    bool m_stopHere = false;  // a statement left is stopped in this thread (no other connection to spare)
    db::Sql m_openingBase;
    QString m_openingSort;
    Qt::SortOrder m_openingOrder = Qt::AscendingOrder;
    QString m_askedSort;  // a title click that waits for the columns of the result being opened
    Qt::SortOrder m_askedOrder = Qt::AscendingOrder;
    db::Sql m_statement;
    QStringList m_fields;
    int m_totalCount = -1;
    quint64 m_generation = 0;  // raised by every new result: late work of an old one is dropped
    bool m_shown = false;
    bool m_columnsBuilt = false;
    bool m_openingReadsDue = false;  // the opening's rights and field box are still to be read
    bool m_rightsReadBeside = false;  // its rights were read while the first rows came
    bool m_columnsRead = false;      // the user's columns were read before the first opening's rows
    bool m_showDue = false;          // the first show's user columns wait for the opening's columns
    bool m_hiding = false;
    bool m_keyedPending = false;  // RequeryForKey before the first show
    bool m_requeryQueued = false;
    QString m_status;
};

}  // namespace kelvo::query
