/*
 * Qt Test suite for the Options window (TOptionsForm), its ColorComboBox drop-downs and the mat
 * panel kept in a separate dialog. Each slot builds a fresh form or box and drives it the way a
 * user would: it picks entries, triggers menu actions and clicks the split button's face. It then
 * checks the values, the signals counted by QSignalSpy, and the child widgets found by object
 * name. The colour picker and glyph provider are replaced by lambdas, so no dialog opens and icons
 * can be told apart by their colour. The slots share no state and can run in any order.
 */
#include "workspace/ui/color_combo_box.h"
#include "workspace/ui/mat_options_panel.h"
#include "workspace/ui/options_form.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace mw {

// Because Q_OBJECT is declared in a .cpp, the moc include at the end is required. Each private
// slot runs as one test, and a slot ending in _data supplies the rows for the slot of the same
// name.
class OptionsFormTest : public QObject {
    Q_OBJECT
private slots:
    void initialValues();
    void shadowMenuItemSetsCodeAndGlyph_data();
    void shadowMenuItemSetsCodeAndGlyph();
    void depthIsLimited();
    void colorEntriesInOrder_data();
    void colorEntriesInOrder();
    void storedColorSelectsItsEntry_data();
    void storedColorSelectsItsEntry();
    void customCancelReturnsToCustomColor();
    void customOkMakesPickedColorTheValue();
    void eitherDropDownSendsTheBackgroundColor();
    void matControlsHaveAWindowOfTheirOwn();
    void matControlsGiveTheMat();
};

namespace {

// Renders at 16×16 with device pixel ratio 1 into ARGB32, so pixelColor(8, 8) reads the centre as
// filled, whatever the screen scaling.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The user picks entry `index` from the list.
void pick(ColorComboBox* box, int index)
{
    // Qt emits activated only for user interaction, not for setCurrentIndex. It is emitted here by
    // hand so the box reacts as it would to a click.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

// Checks the defaults: no shadow (position 0, glyph 23), depth 5, and a black shadow on a white
// background. The menu's five actions match the five rows of the shadow-menu data.
void OptionsFormTest::initialValues()
{
    TOptionsForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Options"));
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(form.shadowPosition(), 0);
    QCOMPARE(form.shadowGlyphIndex(), 23);
    QCOMPARE(form.shadowDepth(), 5);
    QCOMPARE(form.shadowColor(), QColor(Qt::black));
    QCOMPARE(form.backgroundColor(), QColor(Qt::white));
    // Controls are reachable by their names.
    QVERIFY(form.findChild<QToolButton*>(QStringLiteral("ShadowBtn")));
    QVERIFY(form.findChild<QMenu*>(QStringLiteral("ShadowMenu")));
    QVERIFY(form.findChild<QSpinBox*>(QStringLiteral("ShadowDepthSP")));
    QVERIFY(form.findChild<ColorComboBox*>(QStringLiteral("ShadowColorcbx")));
    QVERIFY(form.findChild<ColorComboBox*>(QStringLiteral("BackgroundColorCBx")));
    QCOMPARE(form.shadowMenu()->actions().size(), 5);
}

void OptionsFormTest::shadowMenuItemSetsCodeAndGlyph_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("glyph");
    // Position codes 0 to 4 pair with glyph indices 23 to 27, so each glyph is the code plus 23.
    QTest::newRow("none") << "NoShadowMenu" << "None" << 0 << 23;
    QTest::newRow("upper left") << "UpperLeft1" << "Upper Left" << 1 << 24;
    QTest::newRow("upper right") << "UpperRight1" << "Upper Right" << 2 << 25;
    QTest::newRow("lower left") << "LowerLeft1" << "Lower Left" << 3 << 26;
    QTest::newRow("lower right") << "LowerRight1" << "Lower Right" << 4 << 27;
}

// Picking an item from the arrow's menu takes its code and glyph; a click on the button's
// face then switches the shadow off again.
void OptionsFormTest::shadowMenuItemSetsCodeAndGlyph()
{
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(int, code);
    QFETCH(int, glyph);

    TOptionsForm form;
    // A provider that tells the glyphs apart by colour shows which one the button took.
    form.setGlyphProvider([](int index) {
        QPixmap p(16, 16);
        p.fill(QColor(index * 9, 0, 0));
        return QIcon(p);
    });
    // The form is shown and exposed first, so the mouse click below lands on a laid-out button
    // with its real height.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QAction* action = form.shadowMenu()->findChild<QAction*>(item);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(iconImage(action->icon()).pixelColor(8, 8), QColor(glyph * 9, 0, 0));
    action->trigger();
    QCOMPARE(form.shadowPosition(), code);
    QCOMPARE(form.shadowGlyphIndex(), glyph);
    QCOMPARE(iconImage(form.shadowButton()->icon()).pixelColor(8, 8), QColor(glyph * 9, 0, 0));

    // The face is the part left of the arrow.
    QToolButton* btn = form.shadowButton();
    // x = 6 lies on the face of the split tool button, left of the arrow. A click there resets the
    // shadow to position 0 and glyph 23, whose icon is red 207.
    QTest::mouseClick(btn, Qt::LeftButton, {}, QPoint(6, btn->height() / 2));
    QCOMPARE(form.shadowPosition(), 0);
    QCOMPARE(form.shadowGlyphIndex(), 23);
    QCOMPARE(iconImage(btn->icon()).pixelColor(8, 8), QColor(23 * 9, 0, 0));
}

void OptionsFormTest::depthIsLimited()
{
    TOptionsForm form;
    // Depth is clamped to 1..25: 40 becomes 25 and 0 becomes 1. An in-range value also reaches the
    // spin box.
    form.setShadowDepth(40);
    QCOMPARE(form.shadowDepth(), 25);
    form.setShadowDepth(0);
    QCOMPARE(form.shadowDepth(), 1);
    form.setShadowDepth(12);
    QCOMPARE(form.shadowDepthField()->value(), 12);
}

void OptionsFormTest::colorEntriesInOrder_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("color");
    // Entries 0–9 and 10–19 are the standard colours in two columns, entries from 20 on are the
    // additional ones, and index 54 is "Custom Color...", for 55 entries in all.
    QTest::newRow("first standard") << 0 << "Black" << QColor(0, 0, 0);
    QTest::newRow("red") << 9 << "Red" << QColor(0xFF, 0, 0);
    QTest::newRow("right column starts") << 10 << "Lime green" << QColor(0, 0xFF, 0);
    QTest::newRow("last standard") << 19 << "Medium Gray" << QColor(0xA0, 0xA0, 0xA4);
    QTest::newRow("first additional") << 20 << "Pink" << QColor(0xFF, 0x80, 0x80);
    QTest::newRow("tick green") << 31 << "Tick Green" << QColor(0x21, 0xA1, 0x21);
    QTest::newRow("forest green") << 35 << "Forest Green" << QColor(0, 0x40, 0x40);
    QTest::newRow("pale blue") << 36 << "Pale Blue" << QColor(0xF0, 0xFF, 0xFF);
    QTest::newRow("steel") << 53 << "Steel" << QColor(0xB5, 0xBD, 0xCC);
}

void OptionsFormTest::colorEntriesInOrder()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QColor, color);
    ColorComboBox box;
    QCOMPARE(box.count(), 55);
    QCOMPARE(box.itemText(54), QStringLiteral("Custom Color..."));
    QCOMPARE(box.itemText(index), name);
    QVERIFY(!box.itemIcon(index).isNull());
    // Picking an entry must make its listed colour the box's value.
    pick(&box, index);
    QCOMPARE(box.color(), color);
}

void OptionsFormTest::storedColorSelectsItsEntry_data()
{
    QTest::addColumn<QColor>("stored");
    QTest::addColumn<int>("entry");
    // A listed colour selects its entry, and one in no list selects the custom entry at 54. In
    // every row the stored colour also becomes customColor, and setColor sends no colorChanged.
    QTest::newRow("named") << QColor(0xFF, 0, 0) << 9;
    QTest::newRow("additional") << QColor(0x80, 0xFF, 0xFF) << 37;
    QTest::newRow("in no list") << QColor(0x12, 0x34, 0x56) << 54;
}

void OptionsFormTest::storedColorSelectsItsEntry()
{
    QFETCH(QColor, stored);
    QFETCH(int, entry);
    ColorComboBox box;
    QSignalSpy changed(&box, &ColorComboBox::colorChanged);
    box.setColor(stored);
    QCOMPARE(box.currentIndex(), entry);
    QCOMPARE(box.color(), stored);
    QCOMPARE(box.customColor(), stored);
    QCOMPARE(changed.count(), 0);
}

// A stored #123456, then Red, then "Custom Color..." and Cancel: the value is #123456 again.
void OptionsFormTest::customCancelReturnsToCustomColor()
{
    ColorComboBox box;
    QColor offered;
    // The picker records the colour it opens on and answers Cancel by returning nullopt, so no
    // dialog appears.
    box.setColorPicker([&](const QColor& initial, QWidget*) -> std::optional<QColor> {
        offered = initial;
        return std::nullopt;
    });
    QSignalSpy changed(&box, &ColorComboBox::colorChanged);
    box.setColor(QColor(0x12, 0x34, 0x56));
    pick(&box, 9);
    QCOMPARE(box.color(), QColor(Qt::red));
    pick(&box, ColorComboBox::customIndex());
    QCOMPARE(offered, QColor(Qt::red));  // the picker opens on the current value
    QCOMPARE(box.color(), QColor(0x12, 0x34, 0x56));
    QCOMPARE(box.currentIndex(), ColorComboBox::customIndex());
    // Two signals: one to Red and one back to #123456. The earlier setColor sent none.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).value<QColor>(), QColor(0x12, 0x34, 0x56));
}

void OptionsFormTest::customOkMakesPickedColorTheValue()
{
    ColorComboBox box;
    std::optional<QColor> answer = QColor(10, 11, 12);
    // answer is captured by reference, so resetting it below turns the next custom pick into a
    // Cancel.
    box.setColorPicker([&](const QColor&, QWidget*) { return answer; });
    pick(&box, ColorComboBox::customIndex());
    QCOMPARE(box.color(), QColor(10, 11, 12));
    QCOMPARE(box.currentIndex(), ColorComboBox::customIndex());
    pick(&box, 0);
    answer.reset();
    pick(&box, ColorComboBox::customIndex());
    // Cancel returns to the last picked custom colour, not to entry 0's black, which was current
    // when the picker opened.
    QCOMPARE(box.color(), QColor(10, 11, 12));  // Cancel returns to the colour picked before
}

// Changing the shadow colour re-sends the unchanged background; changing the background sends
// the new one.
void OptionsFormTest::eitherDropDownSendsTheBackgroundColor()
{
    TOptionsForm form;
    form.setBackgroundColor(QColor(0x80, 0x80, 0x80));
    QSignalSpy spy(&form, &TOptionsForm::backgroundColorChanged);
    // A shadow-colour pick also sends backgroundColorChanged, carrying the unchanged grey.
    pick(form.shadowColorBox(), 9);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).value<QColor>(), QColor(0x80, 0x80, 0x80));
    QCOMPARE(form.shadowColor(), QColor(Qt::red));
    pick(form.backgroundColorBox(), 10);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).value<QColor>(), QColor(0, 0xFF, 0));
}

void OptionsFormTest::matControlsHaveAWindowOfTheirOwn()
{
    TOptionsForm form;
    const QWidget* background = form.findChild<ColorComboBox*>(QStringLiteral("BackgroundColorCBx"));
    QVERIFY(background);
    // The Options window holds its four choices and ends below the last one.
    QCOMPARE(form.height(), std::max(156, background->geometry().bottom() + 10));
    QVERIFY(form.width() < 2 * 182);
    // The mat controls live in a separate dialog named "MatForm", hidden until shown, and the mat
    // panel sits inside it.
    QDialog* mat = form.matWindow();
    QVERIFY(mat);
    QCOMPARE(mat->objectName(), QStringLiteral("MatForm"));
    QCOMPARE(form.matPanel()->window(), mat);
    QVERIFY(!mat->isVisible());
    QList<QWidget*> controls = {form.findChild<QDoubleSpinBox*>(QStringLiteral("MatWidthSP")),
                                form.findChild<ColorComboBox*>(QStringLiteral("MatColorCBx")),
                                form.findChild<QDoubleSpinBox*>(QStringLiteral("MatBevelSP")),
                                form.findChild<QDoubleSpinBox*>(QStringLiteral("InnerMatSP")),
                                form.findChild<ColorComboBox*>(QStringLiteral("InnerMatColorCBx")),
                                form.findChild<QDoubleSpinBox*>(QStringLiteral("MatBottomSP")),
                                form.findChild<QCheckBox*>(QStringLiteral("KeepProportionsChk"))};
    // Starts at -1 so the first control passes. Each later control's top must be at or below the
    // previous one's bottom.
    int previousBottom = -1;
    for (QWidget* control : controls) {
        QVERIFY(control);
        // mapTo(mat) gives the control's position in dialog coordinates, however deeply it is
        // nested.
        const QRect r(control->mapTo(mat, QPoint(0, 0)), control->size());
        // In order, one under the other, indented alike, all inside the mat's window.
        QVERIFY2(r.top() >= previousBottom, qPrintable(control->objectName()));
        QVERIFY(QRect(QPoint(0, 0), mat->size()).contains(r));
        // The checkbox is exempt from the indent check. All the other controls must start at the
        // first control's x.
        if (control->objectName() != QStringLiteral("KeepProportionsChk"))
            QCOMPARE(r.left(), controls[0]->mapTo(mat, QPoint(0, 0)).x());
        previousBottom = r.bottom();
    }
}

void OptionsFormTest::matControlsGiveTheMat()
{
    TOptionsForm form;
    MatOptionsPanel* panel = form.matPanel();
    // A fresh panel has the mat off, keep-proportions unchecked and no value set.
    QVERIFY(!panel->matSpec().enabled());
    QVERIFY(!panel->keepProportions());
    QVERIFY(!panel->anySet());
    QSignalSpy changed(panel, &MatOptionsPanel::matChanged);

    form.findChild<QDoubleSpinBox*>(QStringLiteral("MatWidthSP"))->setValue(50);
    form.findChild<QDoubleSpinBox*>(QStringLiteral("InnerMatSP"))->setValue(4);
    pick(form.findChild<ColorComboBox*>(QStringLiteral("MatColorCBx")), 0);
    form.findChild<QDoubleSpinBox*>(QStringLiteral("MatBottomSP"))->setValue(12.5);
    // At least one signal per change is required. More are allowed, since a single change may emit
    // more than once.
    QVERIFY(changed.count() >= 4);
    const MatSpec mat = panel->matSpec();
    QVERIFY(mat.enabled());
    QCOMPARE(mat.width.value, 50.0);
    QVERIFY(mat.width.unit == MatLength::Unit::Millimetres);
    QCOMPARE(mat.innerReveal.value, 4.0);
    QCOMPARE(mat.bottomExtra.value, 12.5);
    // Bevel was never touched, so 1.5 is the panel's starting bevel.
    QCOMPARE(mat.bevel.value, 1.5);
    const QColor first = form.findChild<ColorComboBox*>(QStringLiteral("MatColorCBx"))->itemData(0).value<QColor>();
    // Only red, green and blue are compared against the first entry's colour.
    QCOMPARE(QColor(mat.colour.r, mat.colour.g, mat.colour.b), first);
    QVERIFY(panel->anySet());

    form.findChild<QCheckBox*>(QStringLiteral("KeepProportionsChk"))->setChecked(true);
    QVERIFY(panel->keepProportions());

    // Values put in from outside show in the controls.
    MatSpec stored;
    stored.width = {20, MatLength::Unit::Millimetres};
    stored.innerColour = {1, 2, 3};
    panel->setMatSpec(stored);
    QCOMPARE(form.findChild<QDoubleSpinBox*>(QStringLiteral("MatWidthSP"))->value(), 20.0);
    QCOMPARE(form.findChild<ColorComboBox*>(QStringLiteral("InnerMatColorCBx"))->color(), QColor(1, 2, 3));
    QVERIFY(panel->matSpec() == stored);
}

} // namespace mw

// QTEST_MAIN creates the application object that the widgets need and runs every private slot.
QTEST_MAIN(mw::OptionsFormTest)
#include "options_form_test.moc"
