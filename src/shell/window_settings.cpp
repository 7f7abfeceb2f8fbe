/*
 * Moves the window's state between SettingsStore and the live widgets. Each load reads a value
 * from the store with the widget's current value as the fallback and pushes the result into the
 * control, so a missing entry leaves the control as it is. save() gathers the same values into the
 * store's structs and calls m_store->save() once, at the end. The splitter position is read in
 * loadWindow, applied there, and kept so that applySplitter can apply it once more and then clear
 * it. Each form's place is keyed by its objectName.
 */
#include "shell/window_settings.h"

#include "framelib/ui/frame_browser.h"
#include "settings/settings_store.h"
#include "shell/status_hints.h"
#include "shell/window_controls.h"
#include "workspace/qimage_convert.h"
#include "workspace/ui/mat_options_panel.h"
#include "workspace/ui/print_size_form.h"
#include "workspace/ui/options_form.h"

#include <QAction>
#include <QComboBox>
#include <QMainWindow>
#include <QSplitter>
#include <QStringList>

#include <algorithm>

namespace mw {

namespace {

// Only each length's number is taken; applyMatValues below marks every number as millimetres when
// it reads them back.
SettingsStore::MatValues matValuesOf(const MatOptionsPanel& panel)
{
    const MatSpec mat = panel.matSpec();
    SettingsStore::MatValues v;
    v.widthMm = mat.width.value;
    v.colour = mat.colour;
    v.bevelMm = mat.bevel.value;
    v.innerMm = mat.innerReveal.value;
    v.innerColour = mat.innerColour;
    v.bottomMm = mat.bottomExtra.value;
    v.keepProportions = panel.keepProportions();
    return v;
}

void applyMatValues(MatOptionsPanel& panel, const SettingsStore::MatValues& v)
{
    using Unit = MatLength::Unit;
    MatSpec mat;
    mat.width = {v.widthMm, Unit::Millimetres};
    mat.colour = v.colour;
    mat.bevel = {v.bevelMm, Unit::Millimetres};
    mat.innerReveal = {v.innerMm, Unit::Millimetres};
    mat.innerColour = v.innerColour;
    mat.bottomExtra = {v.bottomMm, Unit::Millimetres};
    panel.setMatSpec(mat);
    panel.setKeepProportions(v.keepProportions);
}

// The left pane gets `position` pixels and the right pane gets the rest of the width after the
// handle, never below 0. For example, a width of 1000, a handle of 5 and a position of 400 give
// {400, 595}, while a position of 1200 gives {1200, 0}.
void applySplitterPosition(QSplitter& splitter, int position)
{
    const int total = splitter.width() - splitter.handleWidth();
    splitter.setSizes({position, std::max(0, total - position)});
}

} // namespace

WindowSettings::WindowSettings(const QString& folder, QMainWindow& window, const WindowControls& controls,
                               StatusHints& hints)
    : m_store(std::make_unique<SettingsStore>(folder)), m_window(window), m_controls(controls), m_hints(hints)
{
}

WindowSettings::~WindowSettings() = default;

// The hints and the 300 dpi set go through toggleFlyover and trigger, as a click would, so their
// handlers run. A stored false does nothing and leaves the startup state in place.
QString WindowSettings::loadWindow(const QString& samplePhoto, const std::function<void()>& tryOn)
{
    const QString lastOpened = m_store->lastOpened(samplePhoto);
    if (m_store->showHints())
        m_hints.toggleFlyover();
    if (m_store->use300dpi())
        m_controls.frames300dpi->trigger();
    if (m_store->tryOnPhoto())
        tryOn();
    // The frame chosen last time, selected once the frames are listed.
    const SettingsStore::BrowserValues browser = m_store->browserValues();
    // The group and frame are only remembered through setWantedFrame, for when the frames are
    // listed. An empty stored group skips this and leaves the browser's own choice.
    m_controls.browser->frameSizeBox()->setCurrentIndex(browser.scaleIndex);
    if (!browser.group.isEmpty())
        m_controls.browser->setWantedFrame(browser.group, browser.frame);
    loadGeometry(m_window);
    // Read after loadGeometry has resized the window, so the window's stored width is what gets
    // passed to the store. The position is applied now and also kept for applySplitter.
    m_splitterPosition = m_store->splitterPosition(m_window.width());
    applySplitterPosition(*m_controls.splitter, m_splitterPosition);
    return lastOpened;
}

// Colours go through toColor and toQColor in both directions because the store keeps its own
// colour type. The return value only reports whether the Options window had a stored place.
bool WindowSettings::loadOptions(TOptionsForm& options)
{
    const bool placed = loadGeometry(options);
    options.setShadowDepth(m_store->shadowDepth(options.shadowDepth()));
    options.setShadowPosition(m_store->shadowDirection(options.shadowPosition()));
    options.setShadowGlyphIndex(m_store->shadowButtonImage(options.shadowGlyphIndex()));
    options.setShadowColor(toQColor(m_store->shadowColor(toColor(options.shadowColor()))));
    options.setBackgroundColor(toQColor(m_store->backgroundColor(toColor(options.backgroundColor()))));
    applyMatValues(*options.matPanel(), m_store->matValues(matValuesOf(*options.matPanel())));
    return placed;
}

// loadPrint uses this snapshot as the store's defaults, and save uses it as the values to write.
// It also reads the View menu's Frame Around check, which is not part of the form.
SettingsStore::PrintValues WindowSettings::printValuesOf(const PrintSizeForm& form) const
{
    SettingsStore::PrintValues v;
    v.photoWidthMm = form.photoSize().widthMm;
    v.photoHeightMm = form.photoSize().heightMm;
    v.outerWidthMm = form.outerSize().widthMm;
    v.outerHeightMm = form.outerSize().heightMm;
    v.frameAround = m_controls.frameAround1->isChecked();
    v.inches = form.units() == LengthUnits::Inches;
    return v;
}

void WindowSettings::loadPrint(PrintSizeForm& form)
{
    const SettingsStore::PrintValues v = m_store->printValues(printValuesOf(form));
    form.setUnits(v.inches ? LengthUnits::Inches : LengthUnits::Millimetres);
    form.setPhotoSize(PrintSize{v.photoWidthMm, v.photoHeightMm});
    form.setOuterSize(PrintSize{v.outerWidthMm, v.outerHeightMm});
    // The stored Frame Around value goes to the menu action, not to the form.
    m_controls.frameAround1->setChecked(v.frameAround);
}

// Works only once: after applying, the position is set to -1, so later calls return early and do
// not undo a split the user has dragged.
void WindowSettings::applySplitter()
{
    if (m_splitterPosition < 0)
        return;
    applySplitterPosition(*m_controls.splitter, m_splitterPosition);
    m_splitterPosition = -1;
}

QStringList WindowSettings::takeProblems()
{
    return m_store->takeProblems();
}

bool WindowSettings::loadGeometry(QWidget& form)
{
    // The widget's current rectangle is the fallback. The size is always applied, but the position
    // only when the store holds one for this objectName.
    const QRect stored = m_store->formGeometry(form.objectName(), QRect(form.pos(), form.size()));
    // Without a stored place (a first run) the desktop places the window.
    const bool placed = m_store->hasFormPosition(form.objectName());
    if (placed)
        form.move(stored.topLeft());
    form.resize(stored.size());
    return placed;
}

void WindowSettings::saveGeometry(const QWidget& form)
{
    m_store->writeFormGeometry(form.objectName(), QRect(form.pos(), form.size()));
}

// The store receives the plain values through store(), and the browser, mat and print values
// through their own calls. Geometry comes last, and m_store->save() then writes the file once.
void WindowSettings::save(const QString& lastOpened, bool tryOn, const TOptionsForm& options,
                          const PrintSizeForm& printSize)
{
    SettingsStore::Values values;
    values.lastOpened = lastOpened;
    values.showHints = m_controls.helpFlyoverHintsMenu->isChecked();
    // value(0) gives 0 if the splitter has no panes.
    values.splitterPosition = m_controls.splitter->sizes().value(0);
    values.shadowDepth = options.shadowDepth();
    values.shadowDirection = options.shadowPosition();
    values.shadowButtonImage = options.shadowGlyphIndex();
    values.shadowColor = toColor(options.shadowColor());
    values.backgroundColor = toColor(options.backgroundColor());
    values.use150dpi = m_controls.frames150dpi->isChecked();
    values.tryOnPhoto = tryOn;
    m_store->store(values);
    FrameBrowser& browser = *m_controls.browser;
    // The browser choice is written only when a frame is selected, a group is chosen and the group
    // is not the not-found placeholder; otherwise the last stored choice is kept.
    if (browser.selectedIndex() >= 0 && browser.foldersBox()->currentIndex() >= 0 &&
        browser.foldersBox()->currentText() != QLatin1String(FrameBrowser::kGroupNotFound))
        m_store->storeBrowser({browser.foldersBox()->currentText(), browser.selectedNameCaption(), browser.scaleIndex()});
    m_store->storeMat(matValuesOf(*options.matPanel()), options.matPanel()->anySet());
    // The flag is true when any print size is set or Frame Around is checked.
    m_store->storePrint(printValuesOf(printSize), printSize.anySet() || m_controls.frameAround1->isChecked());
    saveGeometry(m_window);
    saveGeometry(options);
    m_store->save();
}

} // namespace mw
