/*
 * Builds the mat controls (millimetre spin boxes, two colour drop-downs and a check box) and
 * places them by hand in one column. matSpec() reads the controls back into a MatSpec in
 * millimetres, and setMatSpec() writes one into them. Each spin box and colour change is forwarded
 * as matChanged(). anySet() compares the read-back values with a default MatSpec.
 */
#include "workspace/ui/mat_options_panel.h"

#include "workspace/qimage_convert.h"

#include "workspace/ui/color_combo_box.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>

#include <algorithm>

namespace mw {

namespace {


// The range starts at 0, so a special-value text set later shows at 0, for example "None" for
// width and reveal.
QDoubleSpinBox* millimetres(QWidget* parent, const char* name, double maximum, double value, double step = 0.5)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0.0, maximum);
    box->setDecimals(1);
    box->setSingleStep(step);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}

} // namespace

MatOptionsPanel::MatOptionsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MatPanel"));
    const MatSpec defaults;
    // Width, inner reveal and bottom weighting start at 0, while the colours and bevel take
    // MatSpec's defaults.
    m_width = millimetres(this, "MatWidthSP", 1000.0, 0.0, 5.0);
    m_width->setSpecialValueText(QStringLiteral("None"));
    m_colour = new ColorComboBox(this);
    m_colour->setObjectName(QStringLiteral("MatColorCBx"));
    m_colour->setColor(toQColor(defaults.colour));
    m_bevel = millimetres(this, "MatBevelSP", 20.0, defaults.bevel.value);
    m_inner = millimetres(this, "InnerMatSP", 200.0, 0.0);
    m_inner->setSpecialValueText(QStringLiteral("None"));
    m_innerColour = new ColorComboBox(this);
    m_innerColour->setObjectName(QStringLiteral("InnerMatColorCBx"));
    m_innerColour->setColor(toQColor(defaults.innerColour));
    m_bottom = millimetres(this, "MatBottomSP", 500.0, 0.0);
    m_keep = new QCheckBox(QStringLiteral("Keep Photo Proportions"), this);
    m_keep->setObjectName(QStringLiteral("KeepProportionsChk"));
    m_keep->setToolTip(QStringLiteral("Under a frame with inset offsets, scale the photo evenly and crop the excess "
                                      "instead of squeezing it"));

    // Label above, control below and indented, as the colour drop-downs above it are.
    const int comboWidth = std::max(95, m_colour->sizeHint().width() + 12);
    int y = 0;
    // Each call puts a label at x 8 and the control 4 pixels under it at x 19, then moves y to 8
    // pixels below the control, so the order of calls is the order on screen.
    auto place = [&](const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, this);
        label->adjustSize();
        label->move(8, y);
        const int h = control->sizeHint().height();
        control->setGeometry(19, label->geometry().bottom() + 4, comboWidth, h);
        y = control->geometry().bottom() + 8;
    };
    place(QStringLiteral("Mat Width:"), m_width);
    place(QStringLiteral("Mat Color:"), m_colour);
    place(QStringLiteral("Mat Bevel:"), m_bevel);
    place(QStringLiteral("Inner Mat Reveal:"), m_inner);
    place(QStringLiteral("Inner Mat Color:"), m_innerColour);
    place(QStringLiteral("Bottom Weighting:"), m_bottom);
    m_keep->adjustSize();
    m_keep->move(8, y);
    for (QDoubleSpinBox* box : {m_width, m_bevel, m_inner, m_bottom})
        connect(box, &QDoubleSpinBox::valueChanged, this, &MatOptionsPanel::matChanged);
    for (ColorComboBox* box : {m_colour, m_innerColour})
        box->setCustomShowsColor(true);
    for (ColorComboBox* box : {m_colour, m_innerColour})
        connect(box, &ColorComboBox::colorChanged, this, &MatOptionsPanel::matChanged);
    // The 31 is the 19-pixel indent plus a 12-pixel right margin: with a 95-pixel combo the panel
    // is at least 126 wide.
    setFixedSize(std::max(comboWidth + 31, m_keep->geometry().right() + 12), m_keep->geometry().bottom() + 2);
}

MatSpec MatOptionsPanel::matSpec() const
{
    MatSpec mat;
    mat.width = {m_width->value(), MatLength::Unit::Millimetres};
    mat.colour = toColor(m_colour->color());
    mat.bevel = {m_bevel->value(), MatLength::Unit::Millimetres};
    mat.innerReveal = {m_inner->value(), MatLength::Unit::Millimetres};
    mat.innerColour = toColor(m_innerColour->color());
    mat.bottomExtra = {m_bottom->value(), MatLength::Unit::Millimetres};
    return mat;
}

void MatOptionsPanel::setMatSpec(const MatSpec& mat)
{
    m_width->setValue(mat.width.value);
    m_colour->setColor(toQColor(mat.colour));
    m_bevel->setValue(mat.bevel.value);
    m_inner->setValue(mat.innerReveal.value);
    m_innerColour->setColor(toQColor(mat.innerColour));
    m_bottom->setValue(mat.bottomExtra.value);
    // The spin boxes above already emit matChanged() through valueChanged when their values
    // change, so one call can bring several signals.
    emit matChanged();  // the colours set from outside say nothing themselves
}

bool MatOptionsPanel::keepProportions() const
{
    return m_keep->isChecked();
}

void MatOptionsPanel::setKeepProportions(bool keep)
{
    m_keep->setChecked(keep);
}

bool MatOptionsPanel::anySet() const
{
    // A checked box counts even when the mat equals the defaults.
    return !(matSpec() == MatSpec{}) || keepProportions();
}

} // namespace mw
