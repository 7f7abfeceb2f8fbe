/*
 * A fixed-size dialog with two spin boxes, 0 to 500, for a frame's left and top inset offsets,
 * laid out at absolute positions. insetTarget picks what the offsets belong to: the selected
 * frame's folder and name, or the shown group with the kNoFrameSection name when nothing is
 * selected. runInsetSettings reads the stored offsets into the form, runs it modally and writes
 * the offsets back only when OK is chosen.
 */
#include "framelib/ui/inset_form.h"

#include "framelib/frame_library.h"
#include "framelib/ui/frame_browser.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace mw {

namespace {

QSpinBox* offsetField(QWidget* parent, const char* name, QRect at)
{
    auto* field = new QSpinBox(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setRange(0, 500);
    field->setValue(0);
    field->setGeometry(at);
    return field;
}

void placeLabel(QWidget* parent, const QString& text, QPoint at)
{
    auto* label = new QLabel(text, parent);
    // With no layout, each label is sized to its text before it is moved into place.
    label->adjustSize();
    label->move(at);
}

} // namespace

TInsetForm::TInsetForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InsetForm"));
    setWindowTitle(QStringLiteral("Inset Values"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    // The dialog has a fixed size because all of its children are placed by absolute geometry.
    setFixedSize(300, 194);

    placeLabel(this, QStringLiteral("Left Offset:"), {8, 16});
    m_seLOffset = offsetField(this, "seLOffset", {32, 32, 57, 22});
    placeLabel(this, QStringLiteral("Top Offset:"), {8, 72});
    m_seTOffset = offsetField(this, "seTOffset", {32, 88, 57, 22});

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(103, 16, 3, 105);

    auto* text = new QLabel(QStringLiteral("This will adjust the left and top offsets so that the frame will appear in "
                                           "the frame rather than the frame be overlayed on top of the photograph."),
                            this);
    text->setObjectName(QStringLiteral("Label3"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setGeometry(128, 16, 161, 105);

    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_cancel->setGeometry(52, 144, 75, 25);
    // Cancel does not become the default when it has focus, so Enter always presses OK.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("OkBtn"));
    m_ok->setGeometry(172, 144, 75, 25);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TInsetForm::setOffsets(InsetOffsets offsets)
{
    m_seLOffset->setValue(offsets.left);
    m_seTOffset->setValue(offsets.top);
}

InsetOffsets TInsetForm::offsets() const
{
    return {m_seLOffset->value(), m_seTOffset->value()};
}

InsetTarget insetTarget(const FrameBrowser& browser)
{
    if (browser.selectedIndex() < 0)
        return {browser.shownGroupFolder() + u'/', QString::fromLatin1(kNoFrameSection)};
    return {folderOf(browser.selectedFileName()), browser.selectedNameCaption()};
}

void runInsetSettings(QWidget* parent, const FrameBrowser& browser)
{
    const InsetTarget target = insetTarget(browser);
    TInsetForm form(parent);
    // Read now and again at OK: another program may change the file while the dialog is open.
    form.setOffsets(readInsetOffsets(browser.library(), target.groupFolder, target.frameName));
    // Cancel or closing the dialog leaves the stored offsets untouched.
    if (form.exec() != QDialog::Accepted)
        return;
    // What the dialog shows is written back even when the values were not changed.
    writeInsetOffsets(browser.library(), target.groupFolder, target.frameName, form.offsets());
}

} // namespace mw
