#pragma once
// Quotations as stored: saved, changed and deleted, each in one
// transaction. A quotation posts nothing and nothing refers to it; its
// lines are renumbered on every save and its totals (the rebate total of the
// "Y" lines among them) are those of the stored lines.

#include <QDate>
#include <QList>
#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct LoginState;

struct QuotationHeader {
    QString number;  // empty: a new quotation
    QDate date;
    QString customerNo, address, contact, phone, fax, person, dept;
    QString days;  // 有效天数
    QString paymentType, paymentCondition, otherNo, note;
};

struct QuotationLine {
    QString itemNo, unit;
    double quantity = 0, unitPrice = 0, discount = 100, rate = 0;
    QString rebate;  // "Y": counts in the rebate total
    QString note;
};

struct QuotationSaveOptions {
    bool taxIncluded = false;  // SalesStockinTax
    int quantityDecimals = 2, priceDecimals = 2, totalDecimals = 2;
    QString userNo;
    QDate today;
    // Set by fromLogin(): the tax rule and the decimals are read from the
    // stored company options inside the transaction (core/firmrules.h).
    bool storedRules = false;
    static QuotationSaveOptions fromLogin(const LoginState &login);
    QuotationSaveOptions asStored(db::Database &db) const;
};

QString saveNewQuotation(db::Database &db, const QuotationHeader &header, const QList<QuotationLine> &lines,
                         const QuotationSaveOptions &options);
void saveChangedQuotation(db::Database &db, const QuotationHeader &header, const QList<QuotationLine> &lines,
                          const QString &seen, const QuotationSaveOptions &options);
void deleteQuotation(db::Database &db, const QString &number, const QString &seen);

}  // namespace kelvo
