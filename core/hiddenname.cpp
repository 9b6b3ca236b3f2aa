/*
 * Makes the random run mark and the hidden names built from it for entries not yet whole.
 */
#include "hiddenname.h"

#include <QRandomGenerator>

#include <climits>

namespace HiddenName {

QByteArray newRunMark()
{
    QByteArray mark;
    for (int i = 0; i < runMarkLength; ++i)
        mark += "abcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::global()->bounded(36)];
    return mark;
}

QByteArray of(const QByteArray &name, const QByteArray &runMark, quint64 number)
{
    const QByteArray suffix = ".tolva-" + runMark + '-' + QByteArray::number(number, 36);
    // Room is left for the leading dot and the suffix: with a 15-byte suffix, at most NAME_MAX
    // minus 16 bytes of the name are kept.
    qsizetype cut = qMin(name.size(), qsizetype(NAME_MAX) - 1 - suffix.size());
    while (cut > 0 && cut < name.size() && (uchar(name[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 sequence: some file systems refuse broken ones
    return '.' + name.left(cut) + suffix;
}

} // namespace HiddenName
