#pragma once
// What the status bar says: panel 0 the size of what the view shows (or of the selection),
// panel 1 the hints of the controls under the pointer and the notes of work under way. Also
// whether the controls' pop-up hints show at all (Help, "Flyover Hints").
#include <QString>

class QAction;
class QLabel;
class QObject;
class QWidget;

namespace mw {

class StatusHints {
public:
    static constexpr int kSizePanelWidth = 100;

    // `flyoverItem` is the Help menu item whose check mark says whether pop-up hints show.
    StatusHints(QLabel* sizePanel, QLabel* hintPanel, QAction* flyoverItem);

    // The panel is as wide as the text needs, at least kSizePanelWidth.
    void showSize(const QString& text);
    void display(const QString& hint);
    // Empties the hint panel if it still says `hint` (work under way that has ended).
    void clearIf(const QString& hint);
    QString panelText(int panel) const;

    // The Help item's click: pop-up hints on or off.
    void toggleFlyover();
    bool flyoverShown() const { return m_flyoverShown; }
    // A pop-up hint of a control of `window` is held back while hints are off.
    bool holdsBackToolTip(const QObject* watched, const QWidget* window) const;

private:
    QLabel* m_sizePanel;
    QLabel* m_hintPanel;
    QAction* m_flyoverItem;
    bool m_flyoverShown = false;
};

} // namespace mw
