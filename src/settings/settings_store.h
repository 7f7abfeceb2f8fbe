#pragma once
// The values the program keeps between runs, in settings.xml in the settings folder: one key
// per value, each with its default, read while the main window is created and written when it
// closes. The window applies and collects the values; this class knows the keys, the texts
// and what to do with a file or a value that cannot be used.
//
// Nothing here stops start-up: a file that does not parse gives a new document (and is kept
// as settings.xml.bad when the new one is written), a value that does not convert gives its
// default. Each problem is noted once, for the window to show.
#include "settings/settings_document.h"

#include "imaging/image.h"
#include <QRect>
#include <QString>
#include <QStringList>

namespace mw {

class SettingsStore {
public:
    // Reads folder + "settings.xml" when it exists; `folder` ends with "/".
    explicit SettingsStore(const QString& folder);

    const QString& folder() const { return m_folder; }
    QString filePath() const;
    // Where an unreadable settings.xml is kept ("settings.xml.bad", or .bad2, .bad3, ... when
    // older ones are there); empty when the file was read.
    QString badFilePath() const;
    const SettingsDocument& document() const { return m_document; }

    // The problems met since the last call, one line each, in the order found.
    QStringList takeProblems();

    // --- Reading, in the order the window applies the values ---
    // The last photo; `samplePhoto` (the bundled sample's path) by default, and the bare name
    // "sample.jpg" when the stored file no longer exists.
    QString lastOpened(const QString& samplePhoto) const;
    // Only the exact texts count: hints are on for "True", the 300 DPI set is used for "False".
    bool showHints() const;
    bool use300dpi() const;
    // View, "Try On Photo": on only for "True".
    bool tryOnPhoto() const;
    // left, top, width, height under "defaults\<formName>", `current` giving each default.
    QRect formGeometry(const QString& formName, const QRect& current);
    // Whether the file holds the window's left and top (a first run lets the desktop place it).
    bool hasFormPosition(const QString& formName) const;
    int splitterPosition(int windowWidth);
    int shadowDepth(int current);
    int shadowDirection(int current);
    int shadowButtonImage(int current);
    Color shadowColor(Color current);
    Color backgroundColor(Color current);

    // The mat and the photo's proportions (Options window), lengths in millimetres.
    struct MatValues {
        double widthMm = 0.0;  // 0: no mat
        Color colour;
        double bevelMm = 1.5;
        double innerMm = 0.0;  // 0: no inner mat
        Color innerColour;
        double bottomMm = 0.0;
        bool keepProportions = false;
    };
    // The stored values, `current` giving each default.
    MatValues matValues(const MatValues& current);
    // Written once a mat (or the option) has been set, so a first run's file keeps its usual
    // layout; `set` says whether the values now differ from the defaults.
    void storeMat(const MatValues& values, bool set);

    // The frame browser's choice: the group and frame selected (empty: the first) and the
    // "Scale By:" index.
    struct BrowserValues {
        QString group, frame;
        int scaleIndex = 0;
    };
    BrowserValues browserValues();
    void storeBrowser(const BrowserValues& values);

    // The print sizes (Print Size window and View menu), in millimetres; 0: none.
    struct PrintValues {
        double photoWidthMm = 0.0, photoHeightMm = 0.0;
        double outerWidthMm = 0.0, outerHeightMm = 0.0;
        bool frameAround = false;
        bool inches = false;  // sizes shown in inches
    };
    PrintValues printValues(const PrintValues& current);
    // Written once any of them has been set, as the mat is.
    void storePrint(const PrintValues& values, bool set);

    // --- Writing ---
    struct Values {
        QString lastOpened;
        bool showHints = true;
        int splitterPosition = 0;
        int shadowDepth = 0;
        int shadowDirection = 0;
        int shadowButtonImage = 0;
        Color shadowColor;
        Color backgroundColor;
        bool use150dpi = true;
        bool tryOnPhoto = false;
    };
    // Puts the values into the document, in the order a first run creates the elements; the
    // windows' geometry follows through writeFormGeometry().
    void store(const Values& values);
    void writeFormGeometry(const QString& formName, const QRect& geometry);
    // Replaces settings.xml atomically; an unreadable file found at start is first moved aside
    // to settings.xml.bad. Throws mw::FileError when the file cannot be written.
    void save();

    static const QString mainFormName;     // "MWMainForm"
    static const QString optionsFormName;  // "OptionsForm"

private:
    int readInteger(const QString& path, int def);
    Color readColor(const QString& path, Color def);
    double readMillimetres(const QString& path, double def);

    QString m_folder;
    SettingsDocument m_document;
    QStringList m_problems;
    QString m_badFilePath;
    bool m_keepBadFile = false;
};

} // namespace mw
