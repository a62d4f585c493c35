#pragma once
// What the tests of the payment and receipt form and of the statement forms
// share: the partner document fixture, the side as a test-data value and
// the rows both start from.

#include "../sales/documentfixture.h"
#include "core/moneyposting.h"
#include "db/database.h"
#include "fixtures.h"

#include <QMetaType>

Q_DECLARE_METATYPE(kelvo::posting::Side)

namespace kelvo::test {

// The department D1 财务部 with the employee E01 张三, the partners P1
// 甲公司 and P2 乙公司 (客户/厂商), the account A holding 1000, the payment
// type 现金 and the invoice type 普通发票.
inline void addMoneyBasics(db::Database &d)
{
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '财务部')");
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('D1', 'E01', '张三', '在职')");
    addPartner(d, "P1", "甲公司", "客户/厂商");
    addPartner(d, "P2", "乙公司", "客户/厂商");
    addAccount(d, "A", 1000);
    test::seedExec(d, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1)");
    test::seedExec(d, "Insert Into InvoiceTypeTable (InvoiceType) Values ('普通发票')");
}

}  // namespace kelvo::test
