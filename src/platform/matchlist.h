#pragma once
// TMatchList: a modal list of the rows a caller's query found for a typed
// text, so that the user chooses one of several matches. It runs no query
// of its own: SourceQuery is the caller's open result (a QSqlQueryModel the
// caller keeps, or an executed query whose rows the list takes over), shown
// in fixed columns. Enter, a double-click or the choose button end with OK:
// CurrentRow is then the chosen row of SourceQuery and value() reads it;
// Esc or the close button end with Cancel (CurrentRow -1), and the caller
// treats the text as not found. The window keeps its place and size in the
// settings file under its object name.

#include <QDialog>
#include <QList>
#include <QPair>

class QSqlQuery;
class QSqlQueryModel;
class QStatusBar;
class QToolBar;
class QAction;

namespace kelvo::db {
class Database;
}

namespace kelvo::ui {

class DataGrid;

class TMatchList : public QDialog {
    Q_OBJECT
public:
    // columns: (field, title) in the order shown.
    TMatchList(const QString &formName, const QString &caption, const QString &chooseCaption,
               const QList<QPair<QString, QString>> &columns, QWidget *parent = nullptr);

    void setSourceQuery(QSqlQueryModel *query);
    void setSourceQuery(QSqlQuery &query);
    // Rows already read (their fields named as the schema spells them).
    void setSourceRows(db::Database &db, const QList<QSqlRecord> &rows);
    // A field of the chosen row (after OK).
    QVariant value(const QString &fieldName) const;
    QSqlQueryModel *SourceQuery() const { return m_source; }
    // The chosen row of SourceQuery after OK; -1 otherwise.
    int CurrentRow = -1;

    DataGrid *DBGridEh1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QAction *SelectButton = nullptr;
    QAction *CloseButton = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    void SelectButtonClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void done(int r) override;

private:
    void updateStatus();
    void bindColumns();
    QList<QPair<QString, QString>> m_columns;
    QSqlQueryModel *m_source = nullptr;
};

}  // namespace kelvo::ui
