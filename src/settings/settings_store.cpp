/*
 * Reads and writes the program's settings through one SettingsDocument loaded from settings.xml in
 * the given folder. Typed readers take the caller's current value as the default, convert stored
 * text to numbers, colours and flags, and queue a message in m_problems for every value that does
 * not convert; takeProblems hands those over and clears them. The store methods change only the
 * document in memory; nothing reaches disk until save, which first moves an unreadable original
 * aside when the constructor found one.
 */
#include "settings/settings_store.h"

#include "imaging/status.h"
#include "settings/settings_text.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <utility>

namespace mw {
namespace {

// The key table: every stored value's setting path.
const QString kLastOpened = QStringLiteral("defaults\\lastopened");
const QString kShowHints = QStringLiteral("defaults\\view\\showhints");
const QString kTryOnPhoto = QStringLiteral("defaults\\view\\tryonphoto");
const QString kMatWidth = QStringLiteral("mat\\width");
const QString kMatColor = QStringLiteral("mat\\color");
const QString kMatBevel = QStringLiteral("mat\\bevel");
const QString kMatInner = QStringLiteral("mat\\inner");
const QString kMatInnerColor = QStringLiteral("mat\\innercolor");
const QString kMatBottom = QStringLiteral("mat\\bottom");
const QString kKeepProportions = QStringLiteral("mat\\keepproportions");
const QString kBrowserGroup = QStringLiteral("browser\\group");
const QString kBrowserFrame = QStringLiteral("browser\\frame");
const QString kBrowserScale = QStringLiteral("browser\\scale");
const QString kPrintWidth = QStringLiteral("print\\photowidth");
const QString kPrintHeight = QStringLiteral("print\\photoheight");
const QString kOuterWidth = QStringLiteral("print\\outerwidth");
const QString kOuterHeight = QStringLiteral("print\\outerheight");
const QString kFrameAround = QStringLiteral("print\\framearound");
const QString kPrintUnits = QStringLiteral("print\\units");
const QString kSplitterPosition = QStringLiteral("defaults\\view\\splitterposition");
const QString kUse150dpi = QStringLiteral("defaults\\useframes\\150dpi");
const QString kShadowDepth = QStringLiteral("shadow\\depth");
const QString kShadowDirection = QStringLiteral("shadow\\direction");
const QString kShadowButtonImage = QStringLiteral("shadow\\buttonimage");
const QString kShadowColor = QStringLiteral("shadow\\color");
const QString kBackgroundColor = QStringLiteral("background\\color");
const QString kSamplePhoto = QStringLiteral("sample.jpg");

QString geometryKey(const QString& formName, const char* part)
{
    return QStringLiteral("defaults\\") + formName + u'\\' + QLatin1String(part);
}

QString notAnInteger(const QString& path, const QString& text)
{
    return path + QStringLiteral(": '") + text + QStringLiteral("' is not a valid integer value");
}

} // namespace

const QString SettingsStore::mainFormName = QStringLiteral("MWMainForm");
const QString SettingsStore::optionsFormName = QStringLiteral("OptionsForm");

// A missing file leaves the default-constructed document; only a file that exists but fails to
// open or parse is treated as bad.
SettingsStore::SettingsStore(const QString& folder) : m_folder(folder)
{
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return;
    // A file that does not parse, or cannot be read at all.
    std::string why;
    try {
        Result<SettingsDocument> read = SettingsDocument::fromFile(path);
        if (read)
            m_document = std::move(read).value();
        else
            why = read.reason();
    } catch (const FileError& error) {
        why = error.what();
    }
    if (!why.empty()) {
        // Start with the defaults; the file is moved aside, not overwritten, at the close.
        m_keepBadFile = true;
        // An older unreadable file kept beside stays too.
        m_badFilePath = path + QStringLiteral(".bad");
        // Picks the first free name: settings.xml.bad, then .bad2, .bad3 and so on; the search
        // stops at .bad999 even when that name is taken.
        for (int n = 2; QFileInfo::exists(m_badFilePath) && n < 1000; ++n)
            m_badFilePath = path + QStringLiteral(".bad") + QString::number(n);
        m_problems << path + QStringLiteral(" could not be read: ") + QString::fromStdString(why) +
                          QStringLiteral(". The default settings are used; the file will be kept as ") +
                          badFilePath() + u'.';
    }
}

QString SettingsStore::filePath() const
{
    return m_folder + QStringLiteral("settings.xml");
}

QString SettingsStore::badFilePath() const
{
    return m_badFilePath;
}

QStringList SettingsStore::takeProblems()
{
    // Returns the queued messages and leaves the queue empty, so each problem is reported once.
    return std::exchange(m_problems, {});
}

// The default goes to read as text, so a missing element gives `def` back through the same
// conversion. An element that exists but has no text reads as empty, not as the default, and
// IntegerFromText judges it like any other text.
int SettingsStore::readInteger(const QString& path, int def)
{
    const QString text = m_document.read(path, QString::number(def));
    if (const std::optional<int> value = IntegerFromText(text))
        return *value;
    m_problems << notAnInteger(path, text);
    return def;
}

// Same pattern as readInteger, with the default written by ColorText and the text converted by
// ColorFromText; a rejected value is reported with the integer message.
Color SettingsStore::readColor(const QString& path, Color def)
{
    const QString text = m_document.read(path, ColorText(def));
    if (const std::optional<Color> color = ColorFromText(text))
        return *color;
    m_problems << notAnInteger(path, text);
    return def;
}

// Accepts 0 to 10000 inclusive: "12.5" is taken, while "-1", "12,5" or "20000" are reported and
// give `def`.
double SettingsStore::readMillimetres(const QString& path, double def)
{
    const QString text = m_document.read(path, QString::number(def));
    bool ok = false;
    const double value = text.toDouble(&ok);  // always with a full stop, whatever the locale
    if (ok && value >= 0.0 && value <= 10000.0)
        return value;
    m_problems << path + QStringLiteral(": '") + text + QStringLiteral("' is not a valid length in millimetres");
    return def;
}

// Each field falls back to the matching field of `current`. keepProportions is true only for text
// equal to BoolText(true); any other text gives false without a problem being recorded.
SettingsStore::MatValues SettingsStore::matValues(const MatValues& current)
{
    MatValues v;
    v.widthMm = readMillimetres(kMatWidth, current.widthMm);
    v.colour = readColor(kMatColor, current.colour);
    v.bevelMm = readMillimetres(kMatBevel, current.bevelMm);
    v.innerMm = readMillimetres(kMatInner, current.innerMm);
    v.innerColour = readColor(kMatInnerColor, current.innerColour);
    v.bottomMm = readMillimetres(kMatBottom, current.bottomMm);
    v.keepProportions = m_document.read(kKeepProportions, BoolText(current.keepProportions)) == BoolText(true);
    return v;
}

// With `set` false the values are written only when the mat width is already stored, so an
// existing mat entry is updated but none is created.
void SettingsStore::storeMat(const MatValues& values, bool set)
{
    if (!set && !m_document.contains(kMatWidth))
        return;
    m_document.write(kMatWidth, QString::number(values.widthMm));
    m_document.write(kMatColor, ColorText(values.colour));
    m_document.write(kMatBevel, QString::number(values.bevelMm));
    m_document.write(kMatInner, QString::number(values.innerMm));
    m_document.write(kMatInnerColor, ColorText(values.innerColour));
    m_document.write(kMatBottom, QString::number(values.bottomMm));
    m_document.write(kKeepProportions, BoolText(values.keepProportions));
}

// A missing scale reads as "0"; text that is not a whole number from 0 to 3 is reported and leaves
// scaleIndex at the value BrowserValues starts with. Group and frame are taken as stored, empty
// when missing.
SettingsStore::BrowserValues SettingsStore::browserValues()
{
    BrowserValues v;
    v.group = m_document.read(kBrowserGroup, QString());
    v.frame = m_document.read(kBrowserFrame, QString());
    bool ok = false;
    const QString scale = m_document.read(kBrowserScale, QStringLiteral("0"));
    const int index = scale.toInt(&ok);
    if (ok && index >= 0 && index <= 3)
        v.scaleIndex = index;
    else
        m_problems << kBrowserScale + QStringLiteral(": '") + scale + QStringLiteral("' is not a Scale By choice");
    return v;
}

void SettingsStore::storeBrowser(const BrowserValues& values)
{
    m_document.write(kBrowserGroup, values.group);
    m_document.write(kBrowserFrame, values.frame);
    m_document.write(kBrowserScale, QString::number(values.scaleIndex));
}

// Lengths fall back to `current`; inches is true only for the exact text "in", so any other unit
// text reads as millimetres without a problem.
SettingsStore::PrintValues SettingsStore::printValues(const PrintValues& current)
{
    PrintValues v;
    v.photoWidthMm = readMillimetres(kPrintWidth, current.photoWidthMm);
    v.photoHeightMm = readMillimetres(kPrintHeight, current.photoHeightMm);
    v.outerWidthMm = readMillimetres(kOuterWidth, current.outerWidthMm);
    v.outerHeightMm = readMillimetres(kOuterHeight, current.outerHeightMm);
    v.frameAround = m_document.read(kFrameAround, BoolText(current.frameAround)) == BoolText(true);
    v.inches = m_document.read(kPrintUnits, current.inches ? QStringLiteral("in") : QStringLiteral("mm")) ==
               QStringLiteral("in");
    return v;
}

// Like storeMat: with `set` false, nothing is written unless the photo width is already stored.
void SettingsStore::storePrint(const PrintValues& values, bool set)
{
    if (!set && !m_document.contains(kPrintWidth))
        return;
    m_document.write(kPrintWidth, QString::number(values.photoWidthMm));
    m_document.write(kPrintHeight, QString::number(values.photoHeightMm));
    m_document.write(kOuterWidth, QString::number(values.outerWidthMm));
    m_document.write(kOuterHeight, QString::number(values.outerHeightMm));
    m_document.write(kFrameAround, BoolText(values.frameAround));
    m_document.write(kPrintUnits, values.inches ? QStringLiteral("in") : QStringLiteral("mm"));
}

// The stored path, or `samplePhoto` when none is stored, is kept only when it names an existing
// regular file; otherwise the result is kSamplePhoto.
QString SettingsStore::lastOpened(const QString& samplePhoto) const
{
    const QString path = m_document.read(kLastOpened, samplePhoto);
    return QFileInfo(path).isFile() ? path : kSamplePhoto;
}

bool SettingsStore::showHints() const
{
    return m_document.read(kShowHints, BoolText(true)) == BoolText(true);
}

bool SettingsStore::tryOnPhoto() const
{
    return m_document.read(kTryOnPhoto, BoolText(false)) == BoolText(true);
}

// True only when the stored 150dpi value is the text for false; a missing one reads as true and so
// gives false.
bool SettingsStore::use300dpi() const
{
    return m_document.read(kUse150dpi, BoolText(true)) == BoolText(false);
}

// Each of left, top, width and height is read on its own, so a bad or missing part falls back to
// that part of `current` while the others keep their stored values.
QRect SettingsStore::formGeometry(const QString& formName, const QRect& current)
{
    const int left = readInteger(geometryKey(formName, "left"), current.x());
    const int top = readInteger(geometryKey(formName, "top"), current.y());
    const int width = readInteger(geometryKey(formName, "width"), current.width());
    const int height = readInteger(geometryKey(formName, "height"), current.height());
    return QRect(left, top, width, height);
}

// A form counts as placed when either left or top is stored; width and height alone do not count.
bool SettingsStore::hasFormPosition(const QString& formName) const
{
    return m_document.contains(geometryKey(formName, "left")) || m_document.contains(geometryKey(formName, "top"));
}

int SettingsStore::splitterPosition(int windowWidth)
{
    // The default is 200 less than the window width: 1000 gives 800.
    return readInteger(kSplitterPosition, windowWidth - 200);
}

int SettingsStore::shadowDepth(int current)
{
    return readInteger(kShadowDepth, current);
}

int SettingsStore::shadowDirection(int current)
{
    return readInteger(kShadowDirection, current);
}

int SettingsStore::shadowButtonImage(int current)
{
    return readInteger(kShadowButtonImage, current);
}

Color SettingsStore::shadowColor(Color current)
{
    return readColor(kShadowColor, current);
}

Color SettingsStore::backgroundColor(Color current)
{
    return readColor(kBackgroundColor, current);
}

void SettingsStore::writeFormGeometry(const QString& formName, const QRect& geometry)
{
    m_document.write(geometryKey(formName, "left"), QString::number(geometry.x()));
    m_document.write(geometryKey(formName, "top"), QString::number(geometry.y()));
    m_document.write(geometryKey(formName, "width"), QString::number(geometry.width()));
    m_document.write(geometryKey(formName, "height"), QString::number(geometry.height()));
}

// Creates any missing elements, so after the first store these paths all exist in the document.
void SettingsStore::store(const Values& values)
{
    m_document.write(kLastOpened, values.lastOpened);
    m_document.write(kShowHints, BoolText(values.showHints));
    m_document.write(kSplitterPosition, QString::number(values.splitterPosition));
    m_document.write(kShadowDepth, QString::number(values.shadowDepth));
    m_document.write(kShadowDirection, QString::number(values.shadowDirection));
    m_document.write(kShadowButtonImage, QString::number(values.shadowButtonImage));
    m_document.write(kShadowColor, ColorText(values.shadowColor));
    m_document.write(kBackgroundColor, ColorText(values.backgroundColor));
    m_document.write(kUse150dpi, BoolText(values.use150dpi));
    // Written once it has been switched on, so a first run's file keeps its usual layout.
    if (values.tryOnPhoto || !m_document.read(kTryOnPhoto, QString()).isEmpty())
        m_document.write(kTryOnPhoto, BoolText(values.tryOnPhoto));
}

// The rename happens before the new file is written, so the unreadable original survives under
// badFilePath. When rename fails, throwCannotCreate reports the .bad path with errno and
// m_keepBadFile stays set, so a later save tries the move again; once it succeeds, or the original
// is gone, later saves simply replace settings.xml.
void SettingsStore::save()
{
    const QString path = filePath();
    if (m_keepBadFile && QFileInfo::exists(path)) {
        const QString bad = badFilePath();
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(bad).constData()) != 0)
            throwCannotCreate(QFile::encodeName(bad).toStdString(), errno);
    }
    m_keepBadFile = false;
    m_document.save(path);
}

} // namespace mw
