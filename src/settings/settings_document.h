#pragma once
// settings.xml: a small XML document whose values are addressed by setting paths, element
// names separated by "\" under the root ("shadow\depth").
//
// Parsing is pugixml's; writing is our own, in the layout the file has always had: the
// declaration, then one element per line, two spaces per level, CR LF after every line,
// elements without text or children below the root as empty-element tags, and the five
// predefined entities. A loaded file keeps its declaration, its encoding, its root element's
// name and everything the program does not know (elements, attributes, text, comments).
// Element names may begin with a digit ("150dpi"), which plain XML does not allow.
#include "imaging/status.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace mw {

class SettingsDocument {
public:
    // A new document: declaration version "1.0", encoding "windows-1252", empty root "settings".
    SettingsDocument();
    ~SettingsDocument();
    SettingsDocument(SettingsDocument&&) noexcept;
    SettingsDocument& operator=(SettingsDocument&&) noexcept;

    // Parses a whole file. Fails with the parser's reason when it is not a document with a
    // root element; throws mw::FileError when the file cannot be read.
    static Result<SettingsDocument> fromBytes(const QByteArray& bytes);
    static Result<SettingsDocument> fromFile(const QString& path);

    QString rootName() const;

    // The text of the path's last element (empty when it has none), or `def`
    // when any element on the path is missing. Names match without regard to letter case; of
    // several children with one name the first counts.
    QString read(const QString& path, const QString& def) const;
    bool contains(const QString& path) const;
    // Sets the last element's text, creating missing elements at the end of their parent.
    void write(const QString& path, const QString& value);

    QByteArray toBytes() const;
    // Replaces the file atomically (temporary file beside it, renamed over it) and durably.
    // Throws mw::FileError ("Cannot create file \"<path>\". <reason>") when it cannot.
    void save(const QString& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The program's names for the document operations.
inline QString ReadSetting(const SettingsDocument& document, const QString& path, const QString& def)
{
    return document.read(path, def);
}
inline void WriteSetting(SettingsDocument& document, const QString& path, const QString& value)
{
    document.write(path, value);
}

} // namespace mw
