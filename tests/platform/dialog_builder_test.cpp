/*
 * Checks that dialog templates, looked up by number, become Qt widgets. ApplyDialogTemplate sizes,
 * titles and styles the container, and BuildDialogControls adds one child per template control,
 * tagged with its id. ControlById and ControlId map between ids and widgets. The tests cover the
 * two-pixel dialog unit, the stacking and click-through of decorations, the widget and flags
 * chosen for each kind, an optional factory that may substitute controls, window-text access for
 * each kind and the sorted combo rule.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "platform/combo_items.h"
#include "platform/dialog_builder.h"
#include "platform/dialog_units.h"
#include "platform/window_text.h"

namespace {

// A distinct QPushButton subclass, so qobject_cast can tell a factory-made control from one the
// builder made itself.
class SubstituteButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

// The template pointer is dereferenced unchecked, so only ids known to FindDialogTemplate may be
// passed. An empty factory leaves every control to the builder, and the container is styled before
// its controls are added.
std::unique_ptr<QWidget> BuildPage(int templateId, const ControlFactory& factory = {}) {
    const DialogTemplate* dialogTemplate = FindDialogTemplate(templateId);
    auto page = std::make_unique<QWidget>();
    ApplyDialogTemplate(page.get(), *dialogTemplate);
    BuildDialogControls(page.get(), *dialogTemplate, factory);
    return page;
}

}  // namespace

class DialogBuilderTest : public QObject {
    Q_OBJECT
private slots:
    void dialogUnitsAreTwoPixels() {
        // One dialog unit is two pixels on each axis: x 70 becomes 140, y 114 becomes 228, width
        // 100 becomes 200 and height 12 becomes 24.
        QCOMPARE(DialogRectToPixels(70, 114, 100, 12), QRect(140, 228, 200, 24));
        QCOMPARE(DialogSizeToPixels(371, 220), QSize(742, 440));
    }

    // A page becomes a plain child of the frame; the frame stays a window without a close box.
    void dialogTakesTemplateSizeAndKind() {
        QDialog frame;
        ApplyDialogTemplate(&frame, *FindDialogTemplate(102));
        // At two pixels per unit this is a template of 391 by 242 units.
        QCOMPARE(frame.size(), QSize(782, 484));
        QVERIFY(frame.isWindow());
        QVERIFY(!(frame.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(frame.windowTitle(), QString("Installation Wizard"));

        auto* page = new QDialog(&frame);
        ApplyDialogTemplate(page, *FindDialogTemplate(131));
        QCOMPARE(page->size(), QSize(742, 440));
        QVERIFY(!page->isWindow());
    }

    // Every control is a direct child with its identifier. They stack in template order, except
    // that group boxes and bitmaps lie below all the rest (in template order among themselves)
    // and let clicks through: templates list a group box after the controls it frames.
    void everyControlIsFoundByIdAndDecorationsLieBelow() {
        // Each template is built on a fresh page, so an id found on one page cannot satisfy the
        // lookup on another.
        for (int id : {102, 129, 130, 131, 135, 151}) {
            const DialogTemplate* dialogTemplate = FindDialogTemplate(id);
            auto page = BuildPage(id);
            QList<QWidget*> expected, controls;
            for (const ControlTemplate& control : dialogTemplate->controls) {
                QWidget* widget = ControlById(page.get(), control.id);
                QVERIFY2(widget != nullptr, qPrintable(QString::number(control.id)));
                QCOMPARE(ControlId(widget), control.id);
                const bool decoration = control.kind == ControlKind::GroupBox ||
                                        control.kind == ControlKind::StaticBitmap;
                QCOMPARE(widget->testAttribute(Qt::WA_TransparentForMouseEvents), decoration);
                (decoration ? expected : controls).append(widget);
            }
            // Expected child order is all decorations first, then the other controls, each group
            // in template order. Direct-children-only findChildren lists widgets in stacking
            // order, bottom first.
            expected += controls;
            QCOMPARE(page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly), expected);
        }
    }

    // A click on a control that a group box frames reaches the control, not the box.
    void clickInsideAGroupBoxReachesTheFramedControl() {
        auto page = BuildPage(130);
        page->show();
        // The click below is sent through the window handle so Qt hit-tests it as real input,
        // which needs the page shown and exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QWidget* refresh = ControlById(page.get(), 1003);
        int clicks = 0;
        connect(qobject_cast<QPushButton*>(refresh), &QPushButton::clicked, [&] { ++clicks; });
        // If the group box took the event instead of letting it through, the click count would
        // stay at 0.
        QTest::mouseClick(page->windowHandle(), Qt::LeftButton, {}, refresh->geometry().center());
        QCOMPARE(clicks, 1);
    }

    void unknownIdFindsNothing() {
        auto page = BuildPage(129);
        QCOMPARE(ControlById(page.get(), 4242), nullptr);
        // ControlId gives 0 both for a widget that carries no id, such as the page itself, and for
        // null.
        QCOMPARE(ControlId(page.get()), 0);
        QCOMPARE(ControlId(nullptr), 0);
    }

    void controlsOfTheNetworkSettingsPage() {
        auto page = BuildPage(131);
        QWidget* page131 = page.get();

        auto* current = qobject_cast<QLineEdit*>(ControlById(page131, 1002));
        QVERIFY(current);
        // The template rectangle 70,114,100,12 in dialog units, doubled.
        QCOMPARE(current->geometry(), QRect(140, 228, 200, 24));
        QVERIFY(current->isReadOnly());

        auto* password = qobject_cast<QLineEdit*>(ControlById(page131, 1042));
        QVERIFY(password && !password->isReadOnly());
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        // An address field takes what is typed, never dropping a key: the page checks it.
        auto* address = qobject_cast<QLineEdit*>(ControlById(page131, 1005));
        // With no validator installed, nothing typed is rejected at the widget itself.
        QVERIFY(address && !address->validator() && !address->isReadOnly());

        // Hidden controls are still created, so they can be found by id.
        QVERIFY(ControlById(page131, 1051)->isHidden());
        QVERIFY(!ControlById(page131, 1053)->isHidden());
        auto* currentDhcp = qobject_cast<QCheckBox*>(ControlById(page131, 1072));
        // The check box is built disabled, and its text is taken from the template exactly as
        // written.
        QVERIFY(currentDhcp && !currentDhcp->isEnabled());
        QCOMPARE(currentDhcp->text(), QString("DCHP"));
        QVERIFY(qobject_cast<QGroupBox*>(ControlById(page131, 1030)));
    }

    void kindsOfTheOtherPages() {
        auto welcome = BuildPage(129);
        auto* picture = qobject_cast<QLabel*>(ControlById(welcome.get(), 1007));
        QVERIFY(picture && !picture->pixmap().isNull());
        // 389 is odd, so this width cannot come from doubling dialog units.
        QCOMPARE(picture->geometry(), QRect(170, 98, 389, 144));  // the bitmap's own size

        auto completion = BuildPage(135);
        auto* link = qobject_cast<QLabel*>(ControlById(completion.get(), 1010));
        QVERIFY(link && (link->alignment() & Qt::AlignHCenter));
        QVERIFY(qobject_cast<QProgressBar*>(ControlById(completion.get(), 1009)));
        // A progress bar shows no text, yet WindowText still returns the text from its template.
        QCOMPARE(WindowText(ControlById(completion.get(), 1009)), QString("Progress1"));

        auto wifi = BuildPage(151);
        auto* apply = qobject_cast<QPushButton*>(ControlById(wifi.get(), 1070));
        // Only one push button on the page is the default; 1069 on the same page is not.
        QVERIFY(apply && apply->isDefault());
        QVERIFY(!qobject_cast<QPushButton*>(ControlById(wifi.get(), 1069))->isDefault());
        auto* label = qobject_cast<QLabel*>(ControlById(wifi.get(), 1065));
        QVERIFY(label->alignment() & Qt::AlignRight);
        auto* safeType = qobject_cast<QComboBox*>(ControlById(wifi.get(), 1056));
        // IsSortedCombo reports the sort flag the builder set: 1056 is a fixed list without
        // sorting, while 1058 is editable and sorted.
        QVERIFY(safeType && !safeType->isEditable() && !IsSortedCombo(safeType));
        auto* networkMode = qobject_cast<QComboBox*>(ControlById(wifi.get(), 1058));
        QVERIFY(networkMode && networkMode->isEditable() && IsSortedCombo(networkMode));
        QVERIFY(qobject_cast<QTreeWidget*>(ControlById(wifi.get(), 1061)));
    }

    // A combo box's template height is its open list; closed, it stays one line high.
    void comboBoxIsOneLineHigh() {
        auto page = BuildPage(130);
        QWidget* combo = ControlById(page.get(), 1045);
        // Position 59,9 and width 173 in units, doubled. Only the height departs from the
        // template.
        QCOMPARE(combo->pos(), QPoint(118, 18));
        QCOMPARE(combo->width(), 346);
        // The template height of 69 units would be 138 pixels, which describes the open list
        // rather than the closed box.
        QVERIFY(combo->height() < DialogUnitsToPixelsY(69));
    }

    void factoryReplacesChosenControls() {
        QList<int> asked;
        auto page = BuildPage(130, [&asked](const ControlTemplate& control, QWidget* parent) {
            asked.append(control.id);
            return control.kind == ControlKind::PushButton ? new SubstituteButton(parent) : nullptr;
        });
        // The factory is asked once per control, in template order, including for the controls it
        // declines by returning null.
        QCOMPARE(asked, (QList<int>{1003, 1014, 1004, 1015, 1046, 1045, 1005}));
        auto* refresh = qobject_cast<SubstituteButton*>(ControlById(page.get(), 1003));
        QVERIFY(refresh);
        // A substituted widget still receives the template's text and geometry: 642,16,72,28 is
        // 321,8,36,14 units doubled.
        QCOMPARE(refresh->text(), QString("Refresh"));
        QCOMPARE(refresh->geometry(), QRect(642, 16, 72, 28));
        // The factory substitutes every push button, so 1004 not being a SubstituteButton means it
        // is another kind and the builder made it.
        QVERIFY(!qobject_cast<SubstituteButton*>(ControlById(page.get(), 1004)));
    }

    void windowTextOfEachKind() {
        auto page = BuildPage(131);
        for (int id : {1025, 1030, 1052, 1053, 1049}) {
            QWidget* control = ControlById(page.get(), id);
            // The ids span several control kinds. For each one, SetWindowText and WindowText must
            // agree, whichever property that kind keeps its text in.
            SetWindowText(control, "translated");
            QCOMPARE(WindowText(control), QString("translated"));
        }
        // A group box keeps its text in its title.
        QCOMPARE(qobject_cast<QGroupBox*>(ControlById(page.get(), 1030))->title(),
                 QString("translated"));
    }

    // Added items take their alphabetical place in a sorted box; inserted ones stay put.
    void sortedComboBoxOrdersAddedItemsOnly() {
        QComboBox combo;
        // The sort flag only affects AddComboItem; Qt's own insertItem ignores it, as the second
        // box shows.
        SetSortedCombo(&combo, true);
        for (const char* name : {"wlan0", "eth1", "lo", "Eth0", "LO"}) AddComboItem(&combo, name);
        QStringList order;
        for (int i = 0; i < combo.count(); ++i) order << combo.itemText(i);
        // Case is ignored, and an item equal to one already there goes after it.
        QCOMPARE(order, (QStringList{"Eth0", "eth1", "lo", "LO", "wlan0"}));

        QComboBox choices;
        SetSortedCombo(&choices, true);
        choices.insertItem(0, "TKIP");
        choices.insertItem(1, "AES");
        // TKIP stays first although AES would sort before it, because inserted items keep the
        // index they were given.
        QCOMPARE(choices.itemText(0), QString("TKIP"));

        QComboBox unsorted;
        AddComboItem(&unsorted, "b");
        // In an unsorted box AddComboItem appends and returns the new index, so "a" lands at 1
        // after "b".
        QCOMPARE(AddComboItem(&unsorted, "a"), 1);
    }
};

QTEST_MAIN(DialogBuilderTest)
#include "dialog_builder_test.moc"
