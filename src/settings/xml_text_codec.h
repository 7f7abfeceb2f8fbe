#pragma once
// Bytes <-> text for the settings file in the encoding its declaration names. Characters the
// encoding cannot hold are written as numeric character references (&#931;), so a path in
// Greek or Chinese survives a file declared windows-1252.
#include <QByteArray>
#include <QString>

namespace mw {

enum class XmlEncoding {
    Utf8,
    Utf16LE,
    Utf16BE,
    Windows1252,
    Latin1,
    Ascii,  // any other 8-bit encoding: only ASCII is written as is
};

struct DecodedXml {
    QString text;
    XmlEncoding encoding = XmlEncoding::Utf8;
    bool byteOrderMark = false;
};

// The encoding an "encoding" declaration value names; an empty value means UTF-8.
XmlEncoding encodingNamed(const QString& name);

// Decodes a file: a byte-order mark decides first, then the declaration's encoding. Bytes of an
// unknown declared encoding are read as UTF-8 when valid, else as Latin-1.
DecodedXml decodeXmlBytes(const QByteArray& bytes);

// Encodes markup text (its escapes already made). Only ever called on text outside tags'
// names, so references are valid where they land.
QByteArray encodeXmlText(const QString& text, XmlEncoding encoding, bool byteOrderMark);

} // namespace mw
