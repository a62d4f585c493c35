#pragma once
// The smallest sequence that still fails: a generated test's failing steps
// are dropped one at a time, from the last, wherever the rest still fails;
// `why` ends as the failure of what is left.

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo::test {

template <typename Step, typename Failure>
void dropWhileFailing(QList<Step> &steps, QString &why, const Failure &failure)
{
    for (qsizetype k = steps.size() - 1; k >= 0; --k) {
        QList<Step> fewer = steps;
        fewer.removeAt(k);
        const QString w = failure(fewer);
        if (!w.isEmpty()) {
            steps = fewer;
            why = w;
        }
    }
}

// The steps as a failure prints them: each step's text, in order.
template <typename Step>
QString stepsText(const QList<Step> &steps)
{
    QStringList texts;
    for (const Step &s : steps)
        texts << s.text();
    return texts.join(QStringLiteral(", "));
}

}  // namespace kelvo::test
