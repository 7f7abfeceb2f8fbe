#include "shell/status_hints.h"

#include <QAction>
#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace mw {

StatusHints::StatusHints(QLabel* sizePanel, QLabel* hintPanel, QAction* flyoverItem)
    : m_sizePanel(sizePanel), m_hintPanel(hintPanel), m_flyoverItem(flyoverItem)
{
    // The click handler inverts the check mark itself; keep Qt from doing it first.
    QObject::connect(m_flyoverItem, &QAction::triggered, m_flyoverItem,
                     [item = m_flyoverItem] { item->setChecked(!item->isChecked()); });
}

void StatusHints::showSize(const QString& text)
{
    m_sizePanel->setText(text);
    // The panel keeps its 100 pixels for a size alone and grows for the size on paper beside it.
    const int needed = m_sizePanel->fontMetrics().horizontalAdvance(text) + 2 * m_sizePanel->frameWidth() + 8;
    m_sizePanel->setFixedWidth(std::max(kSizePanelWidth, needed));
}

void StatusHints::display(const QString& hint)
{
    m_hintPanel->setText(hint);
}

void StatusHints::clearIf(const QString& hint)
{
    if (m_hintPanel->text() == hint)
        display(QString());
}

QString StatusHints::panelText(int panel) const
{
    return panel == 0 ? m_sizePanel->text() : m_hintPanel->text();
}

void StatusHints::toggleFlyover()
{
    m_flyoverItem->setChecked(!m_flyoverItem->isChecked());
    m_flyoverShown = m_flyoverItem->isChecked();
}

bool StatusHints::holdsBackToolTip(const QObject* watched, const QWidget* window) const
{
    if (m_flyoverShown)
        return false;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget && widget->window() == window;
}

} // namespace mw
