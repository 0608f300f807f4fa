#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "platform/dialog_builder.h"
#include "platform/message_box.h"
#include "platform/ui_map.h"

// The map is what a driving script sees: the tests read it as a script would and click where it
// says, through the window (as real input hit-tests), never straight on a widget.

namespace {

constexpr uint32_t kVis = ControlStyle::kVisible;
constexpr ControlTemplate kPageControls[] = {
    {1003, ControlKind::PushButton, "Refresh", kVis, 10, 5, 40, 14},
    {1041, ControlKind::Edit, "", kVis, 10, 25, 80, 12},
    {1042, ControlKind::Edit, "", kVis | ControlStyle::kPassword, 10, 40, 80, 12},
    {1052, ControlKind::CheckBox, "DHCP", kVis, 100, 25, 40, 10},
    {1014, ControlKind::StaticText, "", kVis | ControlStyle::kDisabled, 100, 40, 100, 20},
    {1060, ControlKind::PushButton, "Hidden", 0, 150, 5, 40, 14},
    {1070, ControlKind::PushButton, "Covered", kVis, 60, 5, 30, 14},
    {1004, ControlKind::ListView, "", kVis, 10, 70, 200, 60},
};
const DialogTemplate kPage{999, 240, 140, "System", 9, "", DialogStyle::kChild, kPageControls};
constexpr ControlTemplate kFrameControls[] = {
    {1001, ControlKind::PushButton, "Next", kVis, 10, 150, 40, 14},
};
const DialogTemplate kFrame{998,           250, 170, "System", 9, "Wizard", DialogStyle::kPopup,
                            kFrameControls};

QString g_mapFile;

QString Unescaped(const QString& field) {
    QString out;
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const QChar c = field[++i];
        out += c == 't' ? QChar('\t') : c == 'n' ? QChar('\n') : c == 'r' ? QChar('\r') : c;
    }
    return out;
}

QList<QStringList> ReadMap() {
    QFile file(g_mapFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QStringList> records;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        QStringList fields;
        for (const QString& field : line.split('\t')) fields << Unescaped(field);
        records << fields;
    }
    return records;
}

// The first record of `kind` whose field `at` is `value`; empty when there is none.
QStringList Find(const QList<QStringList>& map, const QString& kind, int at, const QString& value) {
    for (const QStringList& r : map)
        if (r[0] == kind && r.size() > at && r[at] == value) return r;
    return {};
}
QStringList Control(const QList<QStringList>& map, int id) {
    return Find(map, "control", 2, QString::number(id));
}

// The map on disk once `ready` holds for it, or after 3 seconds as it is then.
QList<QStringList> WaitForMap(const std::function<bool(const QList<QStringList>&)>& ready) {
    QDeadlineTimer deadline(3000);
    QList<QStringList> map;
    while (!ready(map = ReadMap()) && !deadline.hasExpired()) QTest::qWait(20);
    return map;
}

// The centre of a mapped rectangle (fields at..at+3) in `window`'s own coordinates.
QPoint Centre(const QStringList& record, int at, const QWidget* window) {
    const QRect screen(record[at].toInt(), record[at + 1].toInt(), record[at + 2].toInt(),
                       record[at + 3].toInt());
    return window->mapFromGlobal(screen.center());
}

void ClickAt(QWidget* window, QPoint point) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
}

}  // namespace

class UiMapTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        g_mapFile = m_dir.filePath("ui.map");
        qputenv("ORVANE_UI_MAP", g_mapFile.toUtf8());
    }

    // Every visible control with its kind, state and text, at a rectangle where a click reaches
    // it; a control under another widget is marked unreachable; a password is never written.
    void controlsAreMappedWhereClicksReachThem() {
        QWidget window;
        ApplyDialogTemplate(&window, kFrame);
        BuildDialogControls(&window, kFrame);
        auto* page = new QWidget(&window);
        ApplyDialogTemplate(page, kPage);
        BuildDialogControls(page, kPage);
        page->move(0, 0);
        qobject_cast<QLineEdit*>(ControlById(page, 1041))->setText("admin");
        qobject_cast<QLineEdit*>(ControlById(page, 1042))->setText("secret-word");
        ControlById(page, 1014)->setProperty("text", "line one\n\tcamera \\ 客厅摄像机");
        auto* list = qobject_cast<QTreeWidget*>(ControlById(page, 1004));
        list->setColumnCount(2);
        for (const char* ip : {"192.168.1.100", "10.77.0.2"})
            list->addTopLevelItem(new QTreeWidgetItem(QStringList{ip, "Camera"}));
        auto* cover = new QWidget(page);  // lies above button 1070 and takes its clicks
        cover->setGeometry(ControlById(page, 1070)->geometry().adjusted(-2, -2, 2, 2));
        cover->show();

        int refreshClicks = 0, nextClicks = 0;
        connect(qobject_cast<QAbstractButton*>(ControlById(page, 1003)), &QAbstractButton::clicked,
                [&] { ++refreshClicks; });
        connect(qobject_cast<QAbstractButton*>(ControlById(&window, 1001)),
                &QAbstractButton::clicked, [&] { ++nextClicks; });

        window.move(130, 70);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        UiMapPageShown(page, 2);
        QList<QStringList> map =
            WaitForMap([](const auto& m) { return !Control(m, 1004).isEmpty(); });

        QCOMPARE(Find(map, "page", 1, "2").value(2), QString("QWidget"));
        QCOMPARE(Find(map, "window", 0, "window").value(6), QString("Wizard"));
        QVERIFY(Control(map, 1060).isEmpty());  // hidden
        struct Expected {
            int id;
            const char* owner;
            const char* kind;
            const char* enabled;
            const char* hit;
            QString text;
        };
        const Expected expected[] = {
            {1001, "frame", "button", "1", "1", "Next"},
            {1003, "page", "button", "1", "1", "Refresh"},
            {1041, "page", "edit", "1", "1", "admin"},
            {1042, "page", "password", "1", "1", ""},
            {1052, "page", "check", "1", "1", "DHCP"},
            {1014, "page", "static", "0", "1", "line one\n\tcamera \\ 客厅摄像机"},
            {1070, "page", "button", "1", "0", "Covered"},
            {1004, "page", "list", "1", "1", ""},
        };
        for (const Expected& e : expected) {
            const QStringList c = Control(map, e.id);
            QVERIFY2(c.size() == 14, qPrintable(QString::number(e.id)));
            QCOMPARE(c[1], QString(e.owner));
            QCOMPARE(c[4], QString(e.kind));
            QCOMPARE(c[9], QString(e.enabled));
            QCOMPARE(c[12], QString(e.hit));
            QCOMPARE(c[13], e.text);
        }
        QFile raw(g_mapFile);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.readAll().contains("secret-word"));

        // Clicks at the mapped centres: buttons of the page and the frame, the check box, a row.
        ClickAt(&window, Centre(Control(map, 1003), 5, &window));
        ClickAt(&window, Centre(Control(map, 1001), 5, &window));
        ClickAt(&window, Centre(Control(map, 1052), 5, &window));
        const QStringList row = Find(map, "row", 2, "1");
        QCOMPARE(row.mid(8), QStringList({"10.77.0.2", "Camera"}));
        ClickAt(&window, Centre(row, 3, &window));
        QCOMPARE(refreshClicks, 1);
        QCOMPARE(nextClicks, 1);

        // What changed without a hook reaches the map too.
        map = WaitForMap([](const auto& m) {
            return Control(m, 1052).value(10) == "1" && Find(m, "row", 2, "1").value(7) == "1";
        });
        QCOMPARE(Find(map, "row", 2, "0").value(7), QString("0"));
    }

    // A box is mapped while it is open, with its caption, text and buttons, and clicking where
    // the map puts a button answers the box; once closed it leaves the map.
    void messageBoxButtonsAreMappedWhileItIsOpen() {
        QStringList seenBox;
        QTimer::singleShot(0, [&seenBox] {
            const QList<QStringList> map = WaitForMap(
                [](const auto& m) { return !Find(m, "boxbutton", 1, "Cancel").isEmpty(); });
            seenBox = Find(map, "box", 0, "box");
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            ClickAt(box, Centre(Find(map, "boxbutton", 1, "Cancel"), 2, box));
            // A click that missed must not leave the box waiting: OK fails the test instead.
            QTimer::singleShot(1000, box, [box] { box->button(QMessageBox::Ok)->click(); });
        });
        QCOMPARE(ShowMessageBox(nullptr, "Modify the port device will restart!",
                                "Installation Wizard", MessageBoxButtons::OkCancel),
                 kMessageBoxCancel);
        QCOMPARE(seenBox.mid(6),
                 QStringList({"Installation Wizard", "Modify the port device will restart!"}));
        QVERIFY(Find(WaitForMap([](const auto& m) { return Find(m, "box", 0, "box").isEmpty(); }),
                     "box", 0, "box")
                    .isEmpty());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(UiMapTest)
#include "ui_map_test.moc"
