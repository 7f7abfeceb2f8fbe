/*
 * Builds two stacked, auto-repeating arrow buttons and keeps an integer position clamped to a
 * range; each press moves the position by one, wrapping to the other end when wrap is on, and then
 * emits clicked.
 */
#include "framelib/ui/up_down.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mw {

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setIconSize(QSize(7, 7));
        layout->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { step(Button::Up); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(Button::Down); });
}

void UpDownArrows::setRange(int minimum, int maximum)
{
    // Kept as given: an empty list gives the range 0 to -1, where the position rests at 0.
    m_min = minimum;
    m_max = maximum;
    setPosition(m_position);
}

void UpDownArrows::setPosition(int position)
{
    // The upper limit is applied first and the lower one last, so when the range is inverted the
    // position ends at minimum.
    m_position = std::max(m_min, std::min(position, m_max));
}

void UpDownArrows::step(Button button)
{
    // Without wrap, setPosition clamps a step past a limit, so the signal still fires with the
    // position unchanged: in range 0..3 at 3, Up gives 4, which is clamped back to 3; with wrap
    // on, it gives 0.
    int next = m_position + (button == Button::Up ? 1 : -1);
    if (m_wrap && next > m_max)
        next = m_min;
    else if (m_wrap && next < m_min)
        next = m_max;
    setPosition(next);
    emit clicked(button);
}

QSize UpDownArrows::sizeHint() const
{
    return {15, 23};
}

} // namespace mw
