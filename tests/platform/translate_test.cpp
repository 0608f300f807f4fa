/*
 * Tests TranslateWindowTexts, which replaces a window's title and the texts of its direct children
 * with entries from the [String] section of config.ini in g_strModuleDir. Keys match regardless of
 * case. Line edits, grandchildren, empty texts and texts without an entry are left as they are.
 */
#include "platform/translate.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "base/settings.h"
#include "tests/base/temp_dir.h"

// Stands in for a skinned control: a widget of its own with a text property.
class TextControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    using QWidget::QWidget;
    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

private:
    QString m_text;
};

class TranslateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The last two lines are an entry with an empty key and one whose key is non-ASCII UTF-8.
        m_dir.Write("config.ini",
                    "[String]\nInstallation Wizard=Assistent\nNext=Weiter\nGroup=Gruppe\n"
                    "Skin=Haut\n=Oops\n\xE5\xA4\xB1\xE8\xB4\xA5=Fehler\n");
        // Translation reads the file from this directory, so it is set before any test runs and
        // cleared after all of them.
        g_strModuleDir = m_dir.Path();
    }
    void cleanupTestCase() { g_strModuleDir.clear(); }

    void translatesTitleAndDirectChildrenButNotEdits() {
        QDialog dialog;
        dialog.setWindowTitle("Installation Wizard");
        auto* button = new QPushButton("Next", &dialog);
        auto* check = new QCheckBox("next", &dialog);
        auto* empty = new QLabel("", &dialog);
        auto* failure = new QLabel(QString::fromUtf8("\xE5\xA4\xB1\xE8\xB4\xA5"), &dialog);
        auto* group = new QGroupBox("Group", &dialog);
        auto* grandchild = new QLabel("Next", group);
        auto* edit = new QLineEdit("Next", &dialog);
        // A widget reachable only through its text property, to show that such controls are
        // translated too.
        auto* skinned = new TextControl(&dialog);
        skinned->setText("Skin");
        auto* unknown = new QLabel("Untranslated", &dialog);

        TranslateWindowTexts(&dialog);

        QCOMPARE(dialog.windowTitle(), QString("Assistent"));
        QCOMPARE(button->text(), QString("Weiter"));
        QCOMPARE(check->text(), QString("Weiter"));  // keys ignore case
        QCOMPARE(empty->text(), QString(""));        // a line "=text" must not fill empties
        QCOMPARE(failure->text(), QString("Fehler"));
        QCOMPARE(group->title(), QString("Gruppe"));
        // Only direct children are translated, so the label inside the group box keeps its text.
        QCOMPARE(grandchild->text(), QString("Next"));
        QCOMPARE(edit->text(), QString("Next"));
        QCOMPARE(skinned->text(), QString("Haut"));
        QCOMPARE(unknown->text(), QString("Untranslated"));
    }

    void leavesAnEmptyTitleEmpty() {
        QDialog dialog;
        TranslateWindowTexts(&dialog);
        QVERIFY(dialog.windowTitle().isEmpty());
        // A null window must be accepted without effect.
        TranslateWindowTexts(nullptr);
    }

private:
    TempDir m_dir;
};

QTEST_MAIN(TranslateTest)
#include "translate_test.moc"
