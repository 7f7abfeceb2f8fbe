/*
 * Holds settings.xml as a pugixml tree and writes it back in the program's own layout. fromBytes
 * decodes the bytes to text, marks element names that start with a digit, parses, then strips the
 * marks again, keeping the encoding and byte order mark it found in Impl. read, contains and write
 * walk a backslash-separated path from the root element, matching names in any letter case.
 * toBytes rebuilds the text node by node through writeNode and re-encodes it, and save hands those
 * bytes to replaceFileDurably.
 */
#include "settings/settings_document.h"

#include "imaging/atomic_file.h"
#include "imaging/status.h"
#include "settings/settings_text.h"
#include "settings/xml_text_codec.h"

#include <QFile>

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace mw {
namespace {

// pugixml rejects names that begin with a digit. Before parsing, such names (and names that
// happen to begin with the mark itself, so the mapping stays one to one) get this mark in
// front; after parsing it is taken off again.
constexpr std::string_view kNameMark = "mw-n.";

// Scans the text once, copying comments, CDATA sections, processing instructions and other "<!"
// markup unchanged through their closing sequence, so a '<' inside them never counts as a tag.
// After "<" or "</" of a tag it inserts the mark: "<150dpi>on</150dpi>" becomes
// "<mw-n.150dpi>on</mw-n.150dpi>", and "<mw-n.x/>" becomes "<mw-n.mw-n.x/>", which unmarkNames
// turns back into "mw-n.x".
std::string markDigitNames(std::string_view in)
{
    std::string out;
    out.reserve(in.size() + 64);
    size_t i = 0;
    // Copies from i up to and including the next `end`; when `end` never comes, the rest of the
    // input is copied and the scan ends.
    auto copyThrough = [&](std::string_view end) {
        const size_t found = in.find(end, i);
        const size_t stop = found == std::string_view::npos ? in.size() : found + end.size();
        out.append(in.substr(i, stop - i));
        i = stop;
    };
    while (i < in.size()) {
        if (in[i] != '<') {
            out += in[i++];
            continue;
        }
        const std::string_view rest = in.substr(i);
        if (rest.starts_with("<!--")) {
            copyThrough("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            copyThrough("]]>");
        } else if (rest.starts_with("<?")) {
            copyThrough("?>");
        } else if (rest.starts_with("<!")) {
            copyThrough(">");
        } else {
            out += in[i++];
            if (i < in.size() && in[i] == '/')
                out += in[i++];
            const std::string_view name = in.substr(i);
            if (!name.empty() && ((name[0] >= '0' && name[0] <= '9') || name.starts_with(kNameMark)))
                out += kNameMark;
        }
    }
    return out;
}

// Walks every element below `node`, depth first, and removes one leading mark from each name,
// undoing markDigitNames after parsing.
void unmarkNames(pugi::xml_node node)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view name = child.name();
        if (name.starts_with(kNameMark))
            child.set_name(std::string(name.substr(kNameMark.size())).c_str());
        unmarkNames(child);
    }
}

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

bool sameName(const char* name, const QString& wanted)
{
    return fromUtf8(name).compare(wanted, Qt::CaseInsensitive) == 0;
}

pugi::xml_node childNamed(pugi::xml_node parent, const QString& name)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && sameName(child.name(), name))
            return child;
    return {};
}

bool isText(pugi::xml_node node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Joins the values of all text and CDATA children in order, so text split around a child element
// or comment comes back as one string; "\r\n  on\r\n  " beside a child element reads as "on", but
// as a leaf's only text it is kept whole.
QString elementText(pugi::xml_node element)
{
    QString text;
    bool hasChildren = false;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (isText(child))
            text += fromUtf8(child.value());
        else
            hasChildren = true;
    }
    // Beside child elements, the blanks around the text are the file's indentation.
    return hasChildren ? text.trimmed() : text;
}

// Used for element text and attribute values alike; every other character, line feeds included, is
// written as it is.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'\'': out += QStringLiteral("&apos;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        // A bare CR would come back as LF.
        case u'\r': out += QStringLiteral("&#13;"); break;
        default: out += c;
        }
    }
    return out;
}

const QString kEol = QStringLiteral("\r\n");

QString attributesText(pugi::xml_node node)
{
    QString out;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        out += u' ' + fromUtf8(a.name()) + QStringLiteral("=\"") + escaped(fromUtf8(a.value())) + u'"';
    return out;
}

// Appends one node, and for an element its whole subtree, to `out`. Text and CDATA children are
// never written as nodes of their own: elementText gathers them into one escaped string placed
// straight after the start tag, so CDATA comes back as ordinary escaped text.
void writeNode(QString& out, pugi::xml_node node, int level, bool isRoot)
{
    const QString indent(level * 2, u' ');
    switch (node.type()) {
    case pugi::node_element: {
        const QString name = fromUtf8(node.name());
        const QString text = escaped(elementText(node));
        bool hasChildren = false;
        for (pugi::xml_node child = node.first_child(); child && !hasChildren; child = child.next_sibling())
            hasChildren = !isText(child);
        const QString start = indent + u'<' + name + attributesText(node);
        // A leaf with no text becomes an empty-element tag, except the root, which keeps a start
        // and end tag: a new document writes "<settings></settings>".
        if (!hasChildren) {
            if (text.isEmpty() && !isRoot)
                out += start + QStringLiteral("/>") + kEol;
            else
                out += start + u'>' + text + QStringLiteral("</") + name + u'>' + kEol;
            return;
        }
        out += start + u'>' + text + kEol;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            if (!isText(child))
                writeNode(out, child, level + 1, false);
        out += indent + QStringLiteral("</") + name + u'>' + kEol;
        return;
    }
    case pugi::node_declaration:
        // Rebuilt from the declaration's attributes, so a loaded file's version and encoding
        // values are written back as read.
        out += indent + QStringLiteral("<?xml") + attributesText(node) + QStringLiteral("?>") + kEol;
        return;
    case pugi::node_comment:
        out += indent + QStringLiteral("<!--") + fromUtf8(node.value()) + QStringLiteral("-->") + kEol;
        return;
    case pugi::node_pi:
        out += indent + QStringLiteral("<?") + fromUtf8(node.name()) + u' ' + fromUtf8(node.value()) +
               QStringLiteral("?>") + kEol;
        return;
    case pugi::node_doctype:
        out += indent + QStringLiteral("<!DOCTYPE ") + fromUtf8(node.value()) + u'>' + kEol;
        return;
    default:
        return;  // text is written by its element; text outside the root is not XML
    }
}

} // namespace

// Kept behind a pointer so pugixml stays out of the header. `encoding` and `byteOrderMark` record
// how the loaded bytes were encoded, so toBytes encodes the same way; a new document uses
// Windows-1252 with no mark.
struct SettingsDocument::Impl {
    pugi::xml_document doc;
    XmlEncoding encoding = XmlEncoding::Windows1252;
    bool byteOrderMark = false;

    // The first element among the top-level nodes, skipping the declaration, comments and doctype;
    // null when there is none.
    pugi::xml_node root() const
    {
        for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                return child;
        return {};
    }
};

SettingsDocument::SettingsDocument() : m_impl(std::make_unique<Impl>())
{
    pugi::xml_node declaration = m_impl->doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "windows-1252";
    m_impl->doc.append_child("settings");
}

SettingsDocument::~SettingsDocument() = default;
SettingsDocument::SettingsDocument(SettingsDocument&&) noexcept = default;
SettingsDocument& SettingsDocument::operator=(SettingsDocument&&) noexcept = default;

Result<SettingsDocument> SettingsDocument::fromBytes(const QByteArray& bytes)
{
    const DecodedXml decoded = decodeXmlBytes(bytes);
    const std::string text = markDigitNames(decoded.text.toStdString());

    SettingsDocument result;
    Impl& impl = *result.m_impl;
    // Drops the declaration and root the constructor made, so only what was parsed stays.
    impl.doc.reset();
    // Declarations, comments, processing instructions and the doctype are kept as nodes so toBytes
    // can write them back.
    const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi |
                           pugi::parse_doctype;
    const pugi::xml_parse_result parsed = impl.doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
    // The offset counts bytes of the marked UTF-8 text handed to the parser.
    if (!parsed)
        return Status::fail(std::string(parsed.description()) + " (at character " + std::to_string(parsed.offset) +
                            ")");
    if (!impl.root())
        return Status::fail("No root element found in xml");
    unmarkNames(impl.doc);
    impl.encoding = decoded.encoding;
    impl.byteOrderMark = decoded.byteOrderMark;
    return Result<SettingsDocument>(std::move(result));
}

Result<SettingsDocument> SettingsDocument::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError("Cannot open file \"" + path.toStdString() + "\". " + file.errorString().toStdString());
    return fromBytes(file.readAll());
}

QString SettingsDocument::rootName() const
{
    return fromUtf8(m_impl->root().name());
}

// Each part selects the first child of that name in any case: "shadow\depth" reads the first depth
// element under the first shadow element below the root.
QString SettingsDocument::read(const QString& path, const QString& def) const
{
    pugi::xml_node node = m_impl->root();
    for (const QString& name : SplitText(path, u'\\')) {
        node = childNamed(node, name);
        if (!node)
            return def;
    }
    return elementText(node);
}

bool SettingsDocument::contains(const QString& path) const
{
    pugi::xml_node node = m_impl->root();
    for (const QString& name : SplitText(path, u'\\')) {
        node = childNamed(node, name);
        if (!node)
            return false;
    }
    return true;
}

// Missing elements are appended with the name as given. All text and CDATA children of the last
// element are then removed and the new text goes first, before any child elements; child elements
// and comments stay. An empty value leaves no text, so a childless element other than the root is
// later written as an empty-element tag.
void SettingsDocument::write(const QString& path, const QString& value)
{
    pugi::xml_node node = m_impl->root();
    for (const QString& name : SplitText(path, u'\\')) {
        pugi::xml_node child = childNamed(node, name);
        if (!child)
            child = node.append_child(name.toUtf8().constData());
        node = child;
    }
    for (pugi::xml_node child = node.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (isText(child))
            node.remove_child(child);
        child = next;
    }
    if (!value.isEmpty())
        node.prepend_child(pugi::node_pcdata).set_value(value.toUtf8().constData());
}

// Every top-level node is written at level 0; only the root is flagged, so it alone keeps start
// and end tags when empty.
QByteArray SettingsDocument::toBytes() const
{
    QString text;
    const pugi::xml_node root = m_impl->root();
    for (pugi::xml_node node = m_impl->doc.first_child(); node; node = node.next_sibling())
        writeNode(text, node, 0, node == root);
    return encodeXmlText(text, m_impl->encoding, m_impl->byteOrderMark);
}

void SettingsDocument::save(const QString& path) const
{
    const QByteArray bytes = toBytes();
    replaceFileDurably(QFile::encodeName(path).toStdString(),
                       {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())});
}

} // namespace mw
