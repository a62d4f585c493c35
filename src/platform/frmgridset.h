#pragma once
// TFrmGridSet: the column-settings dialog of a data grid ("表格栏位设置").
// The caller sets FormName and GridName, shows it modally, and applies the
// stored settings (ApplyGridSettings) when it returns OK. Each row of AGrid
// is one column: "显示" (ticked = shown), "显示名称" (caption), "宽度"
// (width) and a hidden fourth column with the field name. OK stores every
// row in GridSetTable in one transaction and closes with OK, also after a
// failed save (which shows "格式保存时发生错误！").

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace kelvo::db {
class Database;
}

namespace kelvo::ui {

class TFrmGridSet : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGridSet(QWidget *parent = nullptr, db::Database *db = nullptr);

    QString FormName;
    QString GridName;

    QPushButton *BitBtn1 = nullptr;  // "确定"
    QPushButton *BitBtn2 = nullptr;  // "取消"
    QTableWidget *AGrid = nullptr;

    // Reads the rows of the user, form and grid into AGrid (done when first shown).
    void loadRows();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void BitBtn1Click();
    db::Database &database() const;
    db::Database *m_db = nullptr;
    bool m_loaded = false;
};

}  // namespace kelvo::ui
