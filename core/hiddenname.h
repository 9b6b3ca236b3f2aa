#pragma once

#include <QByteArray>
#include <QtGlobal>

// The name an entry of the copy is made under until it is whole:
// ".<name>.tolva-<run>-<number>", beside its final name, the name cut at a
// character boundary so that the whole fits in NAME_MAX bytes.
namespace HiddenName {

// Letters and digits that tell one run's names from another's.
constexpr int runMarkLength = 6;
// The most it adds to a name: the dots, "tolva-", the run mark, "-" and a
// number of up to six digits in base 36.
constexpr int longestExtra = 1 + 1 + 6 + runMarkLength + 1 + 6;

QByteArray newRunMark();
QByteArray of(const QByteArray &name, const QByteArray &runMark, quint64 number);

} // namespace HiddenName
