/*
 * Provides the print-size dialog. It has two drop-downs of preset sizes, each with a first entry
 * for no size, a last Custom entry and a pair of length fields, plus a units choice. Preset
 * entries carry their size in millimetres as item data, and the kCustom sentinel marks the Custom
 * entry. sizeOf() reads a preset's data or, for Custom, the fields converted from the shown units.
 * select() finds the entry for a given size, showCustomFields() enables the fields only under
 * Custom, and setUnits() reformats them. Every change is forwarded as changed().
 */
#include "workspace/ui/print_size_form.h"

#include "imaging/print_size.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSizeF>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>

namespace mw {

namespace {

constexpr double kMmPerInch = 25.4;

struct Named {
    const char* name;
    double widthMm, heightMm;
};

// Sizes as shops sell them; the photo's the usual print sizes, the outer ones the usual frames.
constexpr Named kPhotoSizes[] = {
    {"6 x 4 in", 6 * kMmPerInch, 4 * kMmPerInch},     {"7 x 5 in", 7 * kMmPerInch, 5 * kMmPerInch},
    {"10 x 8 in", 10 * kMmPerInch, 8 * kMmPerInch},   {"12 x 8 in", 12 * kMmPerInch, 8 * kMmPerInch},
    {"A5", 210, 148},                                 {"A4", 297, 210},
    {"A3", 420, 297},                                 {"30 x 20 cm", 300, 200},
    {"45 x 30 cm", 450, 300},
};
constexpr Named kOuterSizes[] = {
    {"5 x 7 in", 5 * kMmPerInch, 7 * kMmPerInch},     {"8 x 10 in", 8 * kMmPerInch, 10 * kMmPerInch},
    {"11 x 14 in", 11 * kMmPerInch, 14 * kMmPerInch}, {"16 x 20 in", 16 * kMmPerInch, 20 * kMmPerInch},
    {"A5", 148, 210},                                 {"A4", 210, 297},
    {"A3", 297, 420},                                 {"30 x 40 cm", 300, 400},
    {"40 x 50 cm", 400, 500},
};

// A negative size, which neither a preset nor the none entry uses, marks the Custom entry in item
// data.
const QSizeF kCustom(-1, -1);

void fill(QComboBox* box, const QString& none, const Named* sizes, size_t count)
{
    // The first entry carries 0 x 0 and the last carries the Custom sentinel; select() relies on
    // that order.
    box->addItem(none, QSizeF(0, 0));
    for (size_t i = 0; i < count; ++i)
        box->addItem(QString::fromLatin1(sizes[i].name), QSizeF(sizes[i].widthMm, sizes[i].heightMm));
    box->addItem(QStringLiteral("Custom"), kCustom);
}

QDoubleSpinBox* lengthField(const QString& name, double minimum)
{
    auto* field = new QDoubleSpinBox;
    field->setObjectName(name);
    field->setDecimals(1);
    // The upper bound is kMaxPrintSideMm in millimetres here; setUnits() resets it for each unit.
    field->setRange(minimum, kMaxPrintSideMm);
    field->setSingleStep(1.0);
    return field;
}

bool sameSize(QSizeF preset, const PrintSize& size)
{
    // Either way round: a preset names a size, not its orientation.
    auto near = [](double a, double b) { return std::abs(a - b) < 0.05; };
    return (near(preset.width(), size.widthMm) && near(preset.height(), size.heightMm)) ||
           (near(preset.width(), size.heightMm) && near(preset.height(), size.widthMm));
}

} // namespace

LengthUnits localeLengthUnits()
{
    return QLocale().measurementSystem() == QLocale::ImperialUSSystem ? LengthUnits::Inches
                                                                      : LengthUnits::Millimetres;
}

QString printSizeText(int width, int height, double dotsPerInch, LengthUnits units)
{
    // The test is written negated, so a zero, negative or NaN resolution gives an empty string.
    if (!(dotsPerInch > 0.0))
        return {};
    const double w = width / dotsPerInch, h = height / dotsPerInch;  // inches
    if (units == LengthUnits::Inches)
        return QStringLiteral("%1 x %2 in").arg(w, 0, 'f', 1).arg(h, 0, 'f', 1);
    // Millimetres are rounded to whole numbers: 3000 x 2000 pixels at 300 dpi give 10.0 x 6.7 in
    // or 254 x 169 mm.
    return QStringLiteral("%1 x %2 mm").arg(std::lround(w * kMmPerInch)).arg(std::lround(h * kMmPerInch));
}

PrintSizeForm::PrintSizeForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintSizeForm"));
    setWindowTitle(QStringLiteral("Print Size"));

    m_photo = new QComboBox;
    m_photo->setObjectName(QStringLiteral("PhotoSizeCBx"));
    fill(m_photo, QStringLiteral("Original"), kPhotoSizes, std::size(kPhotoSizes));
    m_photo->setToolTip(QStringLiteral("The photo's size on paper: it is resampled to it before framing"));
    m_photoW = lengthField(QStringLiteral("PhotoWidthEdt"), 0.0);
    m_photoH = lengthField(QStringLiteral("PhotoHeightEdt"), 0.0);
    m_photoH->setSpecialValueText(QStringLiteral("any"));  // 0: the long side only

    m_outer = new QComboBox;
    m_outer->setObjectName(QStringLiteral("OuterSizeCBx"));
    fill(m_outer, QStringLiteral("None"), kOuterSizes, std::size(kOuterSizes));
    m_outer->setToolTip(QStringLiteral("The framed picture's size on paper: the mat grows to fill it"));
    m_outerW = lengthField(QStringLiteral("OuterWidthEdt"), 1.0);
    m_outerH = lengthField(QStringLiteral("OuterHeightEdt"), 1.0);

    m_units = new QComboBox;
    m_units->setObjectName(QStringLiteral("UnitsCBx"));
    m_units->addItem(QStringLiteral("Millimetres"));
    m_units->addItem(QStringLiteral("Inches"));

    auto pair = [](QDoubleSpinBox* w, QDoubleSpinBox* h) {
        auto* row = new QHBoxLayout;
        row->addWidget(w);
        row->addWidget(new QLabel(QStringLiteral("x")));
        row->addWidget(h);
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Photo size:"), m_photo);
    form->addRow(QString(), pair(m_photoW, m_photoH));
    form->addRow(QStringLiteral("Outer size:"), m_outer);
    form->addRow(QString(), pair(m_outerW, m_outerH));
    form->addRow(QStringLiteral("Units:"), m_units);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Units come from the locale before any size is chosen; both drop-downs still show their first
    // entry, so no custom value is converted.
    setUnits(localeLengthUnits());
    showCustomFields();
    for (QComboBox* box : {m_photo, m_outer})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            showCustomFields();
            emit changed();
        });
    for (QDoubleSpinBox* field : {m_photoW, m_photoH, m_outerW, m_outerH})
        connect(field, &QDoubleSpinBox::valueChanged, this, &PrintSizeForm::changed);
    connect(m_units, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 1 is Inches, matching the order in which the items were added.
        setUnits(index == 1 ? LengthUnits::Inches : LengthUnits::Millimetres);
        emit changed();
    });
}

void PrintSizeForm::showCustomFields()
{
    const bool photoCustom = m_photo->currentData().toSizeF() == kCustom;
    const bool outerCustom = m_outer->currentData().toSizeF() == kCustom;
    m_photoW->setEnabled(photoCustom);
    m_photoH->setEnabled(photoCustom);
    m_outerW->setEnabled(outerCustom);
    m_outerH->setEnabled(outerCustom);
    // A preset shows its sizes in the fields, in the units shown.
    const double per = m_shownUnits == LengthUnits::Inches ? kMmPerInch : 1.0;
    auto show = [per](const QComboBox* box, QDoubleSpinBox* w, QDoubleSpinBox* h) {
        const QSizeF s = box->currentData().toSizeF();
        if (s == kCustom)
            return;
        // Signals are blocked, so filling the fields from a preset does not emit changed().
        const QSignalBlocker bw(w), bh(h);
        w->setValue(s.width() / per);
        h->setValue(s.height() / per);
    };
    show(m_photo, m_photoW, m_photoH);
    show(m_outer, m_outerW, m_outerH);
}

PrintSize PrintSizeForm::sizeOf(const QComboBox* box, const QDoubleSpinBox* w, const QDoubleSpinBox* h) const
{
    const QSizeF s = box->currentData().toSizeF();
    // A preset's size is returned as stored, whatever the fields show.
    if (s != kCustom)
        return PrintSize{s.width(), s.height()};
    const double per = m_shownUnits == LengthUnits::Inches ? kMmPerInch : 1.0;
    return PrintSize{w->value() * per, h->value() * per};
}

void PrintSizeForm::select(QComboBox* box, QDoubleSpinBox* w, QDoubleSpinBox* h, const PrintSize& size)
{
    // The search starts at Custom, so a set size that matches no preset is kept in the fields as a
    // custom size.
    int found = box->count() - 1;  // Custom
    if (!size.isSet()) {
        found = 0;
    } else {
        // Only entries between the first and the last are compared; when two match, the later one
        // wins.
        for (int i = 1; i + 1 < box->count(); ++i)
            if (sameSize(box->itemData(i).toSizeF(), size))
                found = i;
    }
    if (found == box->count() - 1) {
        const double per = m_shownUnits == LengthUnits::Inches ? kMmPerInch : 1.0;
        const QSignalBlocker bw(w), bh(h);
        // The size goes into the fields in the shown units before the index changes, so the signal
        // from setCurrentIndex already sees the custom value.
        w->setValue(size.widthMm / per);
        h->setValue(size.heightMm / per);
    }
    box->setCurrentIndex(found);
    showCustomFields();
}

PrintSize PrintSizeForm::photoSize() const { return sizeOf(m_photo, m_photoW, m_photoH); }
void PrintSizeForm::setPhotoSize(const PrintSize& size) { select(m_photo, m_photoW, m_photoH, size); }
PrintSize PrintSizeForm::outerSize() const { return sizeOf(m_outer, m_outerW, m_outerH); }
void PrintSizeForm::setOuterSize(const PrintSize& size) { select(m_outer, m_outerW, m_outerH, size); }
LengthUnits PrintSizeForm::units() const { return m_shownUnits; }

void PrintSizeForm::setUnits(LengthUnits units)
{
    // The custom sizes stay the same lengths, shown in the new units.
    const PrintSize photo = photoSize(), outer = outerSize();
    m_shownUnits = units;
    const bool inches = units == LengthUnits::Inches;
    for (QDoubleSpinBox* field : {m_photoW, m_photoH, m_outerW, m_outerH}) {
        const QSignalBlocker block(field);
        field->setSuffix(inches ? QStringLiteral(" in") : QStringLiteral(" mm"));
        field->setDecimals(inches ? 2 : 1);
        field->setMaximum(inches ? kMaxPrintSideMm / kMmPerInch : kMaxPrintSideMm);
        // Outer fields keep a minimum of about 1 mm: 0.04 in is 1.016 mm.
        field->setMinimum(field == m_outerW || field == m_outerH ? (inches ? 0.04 : 1.0) : 0.0);
    }
    {
        // Blocked, so this call does not re-enter itself through the units drop-down's handler.
        const QSignalBlocker block(m_units);
        m_units->setCurrentIndex(inches ? 1 : 0);
    }
    const double per = inches ? kMmPerInch : 1.0;
    // Preset fields are also refilled here, with the same values showCustomFields() would give
    // them.
    for (auto [w, h, size] : {std::tuple{m_photoW, m_photoH, photo}, std::tuple{m_outerW, m_outerH, outer}}) {
        const QSignalBlocker bw(w), bh(h);
        w->setValue(size.widthMm / per);
        h->setValue(size.heightMm / per);
    }
}

bool PrintSizeForm::anySet() const
{
    // Choosing units other than the locale's counts as a setting.
    return photoSize().isSet() || outerSize().isSet() || m_shownUnits != localeLengthUnits();
}

} // namespace mw
