/*
 * Converts settings XML between bytes and text. Decoding trusts a byte order mark first, then the
 * encoding named in the XML declaration, and reports which encoding and mark it found. Encoding
 * writes text in the given encoding and turns each character that encoding cannot hold into a
 * decimal character reference. Windows-1252 is handled both ways through a table of its 0x80..0x9F
 * block, so bytes it leaves undefined survive a round trip.
 */
#include "settings/xml_text_codec.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <array>

namespace mw {
namespace {

// Code points of the bytes 0x80..0x9F in windows-1252; 0 where the code page leaves the byte
// undefined (those bytes stand for the C1 control of the same number).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Bytes outside 0x80..0x9F, and the undefined ones inside it, map to the code point of the same
// number.
char32_t cp1252ToUnicode(uint8_t byte)
{
    if (byte >= 0x80 && byte <= 0x9F && kCp1252High[byte - 0x80] != 0)
        return kCp1252High[byte - 0x80];
    return byte;
}

// The byte for a code point, or -1 when windows-1252 has none.
int unicodeToCp1252(char32_t c)
{
    // ASCII and 0xA0..0xFF have the same number in both; anything else is looked up in the table,
    // where an undefined slot matches only the C1 control of its own number, the inverse of
    // cp1252ToUnicode.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] != 0 ? kCp1252High[i] == c : 0x80 + i == c)
            return int(0x80 + i);
    return -1;
}

// Only the first 256 bytes are searched, and the declaration must open the document after optional
// whitespace; no declaration, or one without an encoding attribute, gives an empty name.
QString declaredEncoding(const QByteArray& bytes)
{
    // The declaration is ASCII in every encoding we read this way.
    const QString head = QString::fromLatin1(bytes.left(256));
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*?\sencoding\s*=\s*["']([^"']*)["'])"));
    const QRegularExpressionMatch m = declaration.match(head);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

XmlEncoding encodingNamed(const QString& name)
{
    // An empty name, as when there is no declaration, means UTF-8. Any name not listed falls to
    // Ascii, so encodeXmlText then writes every character past 0x7F as a reference.
    const QString n = name.trimmed().toLower();
    if (n.isEmpty() || n == u"utf-8" || n == u"utf8")
        return XmlEncoding::Utf8;
    if (n == u"utf-16" || n == u"utf-16le" || n == u"ucs-2")
        return XmlEncoding::Utf16LE;
    if (n == u"utf-16be")
        return XmlEncoding::Utf16BE;
    if (n == u"windows-1252" || n == u"cp1252" || n == u"x-cp1252")
        return XmlEncoding::Windows1252;
    if (n == u"iso-8859-1" || n == u"iso8859-1" || n == u"latin1" || n == u"latin-1" || n == u"l1")
        return XmlEncoding::Latin1;
    return XmlEncoding::Ascii;
}

DecodedXml decodeXmlBytes(const QByteArray& bytes)
{
    DecodedXml out;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out.byteOrderMark = true;
        out.text = QString::fromUtf8(bytes.mid(3));
        return out;
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        out.text = decoder.decode(bytes.mid(2));
        out.encoding = little ? XmlEncoding::Utf16LE : XmlEncoding::Utf16BE;
        out.byteOrderMark = true;
        return out;
    }
    const QString declared = declaredEncoding(bytes);
    out.encoding = encodingNamed(declared);
    switch (out.encoding) {
    case XmlEncoding::Windows1252:
        out.text.reserve(bytes.size());
        for (char b : bytes) {
            const char32_t c = cp1252ToUnicode(uint8_t(b));
            out.text += QChar(char16_t(c));
        }
        return out;
    case XmlEncoding::Latin1:
        out.text = QString::fromLatin1(bytes);
        return out;
    case XmlEncoding::Utf8:
    case XmlEncoding::Utf16LE:  // declared without a mark: read the bytes as they are
    case XmlEncoding::Utf16BE:
    case XmlEncoding::Ascii: {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        out.text = utf8.decode(bytes);
        // Bytes that are not valid UTF-8 are read again as Latin-1, which accepts any byte; the
        // encoding reported stays as set below.
        if (utf8.hasError())
            out.text = QString::fromLatin1(bytes);
        // A file declared UTF-16 but without a mark is reported as Utf8, since that is how it was
        // read.
        if (out.encoding != XmlEncoding::Ascii)
            out.encoding = XmlEncoding::Utf8;
        return out;
    }
    }
    return out;
}

QByteArray encodeXmlText(const QString& text, XmlEncoding encoding, bool byteOrderMark)
{
    switch (encoding) {
    case XmlEncoding::Utf8:
        return (byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    case XmlEncoding::Utf16LE:
    case XmlEncoding::Utf16BE: {
        // WriteBom puts a mark before UTF-16 output whatever byteOrderMark says.
        QStringEncoder encoder(encoding == XmlEncoding::Utf16LE ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                               QStringEncoder::Flag::WriteBom);
        return encoder.encode(text);
    }
    case XmlEncoding::Windows1252:
    case XmlEncoding::Latin1:
    case XmlEncoding::Ascii:
        break;
    }
    QByteArray out;
    out.reserve(text.size());
    // toUcs4 joins surrogate pairs, so U+1F600 becomes one reference, "&#128512;", not two. In
    // Ascii "é" (233) becomes "&#233;", while Latin-1 writes it as the byte 0xE9.
    for (char32_t c : text.toUcs4()) {
        int byte = -1;
        if (encoding == XmlEncoding::Windows1252)
            byte = unicodeToCp1252(c);
        else if (encoding == XmlEncoding::Latin1)
            byte = c <= 0xFF ? int(c) : -1;
        else
            byte = c < 0x80 ? int(c) : -1;
        if (byte >= 0)
            out += char(byte);
        else
            out += "&#" + QByteArray::number(uint32_t(c)) + ';';
    }
    return out;
}

} // namespace mw
