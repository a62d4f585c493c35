#pragma once
// A screen under test, made and shown offscreen at the size its pictures
// and focus tests assume.
//
//   test::logInFor(*user, "FrmStockin", FormRights::all(), kToday, dir.path());
//   auto w = test::showScreen<purchase::TFrmStockin>();

#include <QSize>
#include <memory>

namespace kelvo::test {

template <class Screen>
std::unique_ptr<Screen> showScreen(const QSize &size = QSize(1100, 680))
{
    auto w = std::make_unique<Screen>();
    w->resize(size);
    w->show();
    return w;
}

}  // namespace kelvo::test
