#include "shownpath.h"

#include <cstring>

namespace Platform {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool isContinuation(uchar byte, uchar lowest = 0x80, uchar highest = 0xbf)
{
    return byte >= lowest && byte <= highest;
}

// The length of the valid UTF-8 sequence at bytes[0] (0 when there is none:
// a stray, overlong or surrogate form, or one cut short), its code point in
// *code.
int sequenceAt(const uchar *bytes, qsizetype left, char32_t *code)
{
    const uchar lead = bytes[0];
    int length;
    uchar lowest = 0x80, highest = 0xbf; // the second byte's range, narrower for some leads
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            lowest = 0xa0; // no overlong forms
        else if (lead == 0xed)
            highest = 0x9f; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            lowest = 0x90;
        else if (lead == 0xf4)
            highest = 0x8f; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (left < length || !isContinuation(bytes[1], lowest, highest))
        return 0;
    char32_t value = lead & (0x7f >> length);
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(bytes[i]))
            return 0;
        value = (value << 6) | (bytes[i] & 0x3f);
    }
    *code = value;
    return length;
}

void appendEscaped(QString *shown, uchar byte)
{
    static const char digits[] = "0123456789abcdef";
    shown->append(QLatin1String("\\x"));
    shown->append(QLatin1Char(digits[byte >> 4]));
    shown->append(QLatin1Char(digits[byte & 0xf]));
}

// A control character would break the line or vanish from it.
bool isControl(char32_t code)
{
    return code < 0x20 || code == 0x7f;
}

// A byte that shows as "\xhh" and reads back as itself.
bool isEscapedByte(int byte)
{
    return byte >= 0x80 || byte == '\\' || isControl(char32_t(byte));
}

// A backslash at bytes[0] that would read as the start of "\xhh".
bool looksLikeEscape(const uchar *bytes, qsizetype left)
{
    return left >= 4 && bytes[1] == 'x' && isHexDigit(char(bytes[2])) && isHexDigit(char(bytes[3]));
}

} // namespace

QString shownPath(const QByteArray &bytes)
{
    const uchar *const data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    // Most paths are plain printable ASCII without a backslash: one pass
    // tells.
    qsizetype at = 0;
    while (at < size && data[at] < 0x80 && data[at] != '\\' && !isControl(data[at]))
        ++at;
    if (at == size)
        return QString::fromLatin1(bytes);

    QString shown = QString::fromLatin1(bytes.constData(), at);
    shown.reserve(size + 8);
    while (at < size) {
        char32_t code;
        const int length = sequenceAt(data + at, size - at, &code);
        if (length == 0 || isControl(code)) {
            appendEscaped(&shown, data[at]);
            ++at;
            continue;
        }
        if (code == '\\' && looksLikeEscape(data + at, size - at))
            appendEscaped(&shown, '\\');
        else if (QChar::requiresSurrogates(code))
            shown.append(QChar(QChar::highSurrogate(code))).append(QChar(QChar::lowSurrogate(code)));
        else
            shown.append(QChar(char16_t(code)));
        at += length;
    }
    return shown;
}

QString shownPath(const char *bytes)
{
    return shownPath(QByteArray::fromRawData(bytes, qsizetype(std::strlen(bytes))));
}

QByteArray nativePath(const QString &shown)
{
    const QByteArray text = shown.toUtf8();
    if (!text.contains('\\'))
        return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    const uchar *const data = reinterpret_cast<const uchar *>(text.constData());
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && looksLikeEscape(data + at, text.size() - at)) {
            const int byte = hexValue(text[at + 2]) * 16 + hexValue(text[at + 3]);
            if (isEscapedByte(byte)) {
                bytes += char(byte);
                at += 3;
                continue;
            }
        }
        bytes += text[at];
    }
    return bytes;
}

} // namespace Platform
