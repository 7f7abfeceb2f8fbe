#pragma once
// The "Print Size" window: the photo's size on paper, the framed picture's outer size (a frame
// or paper size the mat fills to), and whether sizes are shown in millimetres or inches. It
// only holds values; framing reads them when a frame is applied.
#include "compose/framing_choice.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QDoubleSpinBox;

namespace mw {

enum class LengthUnits { Millimetres, Inches };

// Inches where the locale measures in them (the United States), millimetres elsewhere.
LengthUnits localeLengthUnits();

// "254 x 203 mm" or "10.0 x 8.0 in": a picture of width x height pixels printed at dotsPerInch.
QString printSizeText(int width, int height, double dotsPerInch, LengthUnits units);

class PrintSizeForm : public QDialog {
    Q_OBJECT
public:
    explicit PrintSizeForm(QWidget* parent = nullptr);

    // Unset: "Original", the photo's pixels as they are.
    PrintSize photoSize() const;
    void setPhotoSize(const PrintSize& size);
    // Unset: "None".
    PrintSize outerSize() const;
    void setOuterSize(const PrintSize& size);
    LengthUnits units() const;
    void setUnits(LengthUnits units);
    // Any value differs from the defaults: from then on they are stored.
    bool anySet() const;

    QComboBox* photoSizeBox() const { return m_photo; }
    QComboBox* outerSizeBox() const { return m_outer; }
    QComboBox* unitsBox() const { return m_units; }
    QDoubleSpinBox* photoWidthField() const { return m_photoW; }
    QDoubleSpinBox* photoHeightField() const { return m_photoH; }
    QDoubleSpinBox* outerWidthField() const { return m_outerW; }
    QDoubleSpinBox* outerHeightField() const { return m_outerH; }

signals:
    // Any value changed, by the user or from outside (the status bar's units follow).
    void changed();

private:
    void showCustomFields();
    PrintSize sizeOf(const QComboBox* box, const QDoubleSpinBox* w, const QDoubleSpinBox* h) const;
    void select(QComboBox* box, QDoubleSpinBox* w, QDoubleSpinBox* h, const PrintSize& size);

    QComboBox* m_photo = nullptr;
    QComboBox* m_outer = nullptr;
    QComboBox* m_units = nullptr;
    QDoubleSpinBox* m_photoW = nullptr;
    QDoubleSpinBox* m_photoH = nullptr;
    QDoubleSpinBox* m_outerW = nullptr;
    QDoubleSpinBox* m_outerH = nullptr;
    LengthUnits m_shownUnits = LengthUnits::Millimetres;
};

} // namespace mw
