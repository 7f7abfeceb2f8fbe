#pragma once
// The mat's part of the Options window: the mat's width, colour and bevel, the inner mat's
// reveal and colour, the bottom weighting (millimetres at the frame set's resolution), and
// whether the photo keeps its proportions under a frame's insets. Laid out below the shadow
// and background controls in their style; it only holds values, framing reads them.
#include "compose/mat.h"

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;

namespace mw {

class ColorComboBox;

class MatOptionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit MatOptionsPanel(QWidget* parent = nullptr);

    // Width 0: no mat.
    MatSpec matSpec() const;
    void setMatSpec(const MatSpec& mat);  // lengths in millimetres; pixels are taken as they are
    bool keepProportions() const;
    void setKeepProportions(bool keep);
    // The user has set a mat or the proportions option at some time (values that differ from
    // the defaults): from then on they are stored.
    bool anySet() const;

    QDoubleSpinBox* widthField() const { return m_width; }
    ColorComboBox* colourBox() const { return m_colour; }
    QDoubleSpinBox* bevelField() const { return m_bevel; }
    QDoubleSpinBox* innerField() const { return m_inner; }
    ColorComboBox* innerColourBox() const { return m_innerColour; }
    QDoubleSpinBox* bottomField() const { return m_bottom; }
    QCheckBox* keepProportionsBox() const { return m_keep; }

signals:
    // Any of the mat's values changed, by the user or from outside (the previews follow).
    void matChanged();

private:
    QDoubleSpinBox* m_width = nullptr;
    ColorComboBox* m_colour = nullptr;
    QDoubleSpinBox* m_bevel = nullptr;
    QDoubleSpinBox* m_inner = nullptr;
    ColorComboBox* m_innerColour = nullptr;
    QDoubleSpinBox* m_bottom = nullptr;
    QCheckBox* m_keep = nullptr;
};

} // namespace mw
