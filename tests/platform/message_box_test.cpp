/*
 * Tests ShowMessageBox. While a MessageBoxRecorder exists, every box, from any thread, is answered
 * with a set answer and its owner, text, caption and buttons are recorded, without anything being
 * shown. With no recorder, a real QMessageBox appears, which AnswerNextBox drives by scheduling a
 * check that runs inside the box's own modal event loop.
 */
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <thread>

#include "platform/message_box.h"

namespace {

// Presses `key` in the next modal box that opens, or the button with `buttonText` in it.
void AnswerNextBox(std::function<void(QMessageBox*)> answer) {
    // A zero-delay timer fires once an event loop runs again, which for a modal box is the box's
    // own loop. Until a QMessageBox is the active modal widget, the check re-arms itself instead
    // of acting.
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return AnswerNextBox(answer);
        answer(box);
    });
}

}  // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void recorderAnswersAndRecordsEveryBox() {
        QWidget owner;
        // The recorder's answer applies to every box until SetAnswer changes it.
        MessageBoxRecorder recorder(kMessageBoxCancel);
        QCOMPARE(
            ShowMessageBox(&owner, "Delete?", "Installation Wizard", MessageBoxButtons::OkCancel),
            kMessageBoxCancel);
        recorder.SetAnswer(kMessageBoxOk);
        QCOMPARE(ShowMessageBox(nullptr, "Done", "Orvane", MessageBoxButtons::Ok), kMessageBoxOk);

        const auto boxes = recorder.Boxes();
        QCOMPARE(boxes.size(), size_t(2));
        QCOMPARE(boxes[0].owner, &owner);
        QCOMPARE(boxes[0].text, std::string("Delete?"));
        QCOMPARE(boxes[0].caption, std::string("Installation Wizard"));
        QVERIFY(boxes[0].buttons == MessageBoxButtons::OkCancel);
        QCOMPARE(boxes[1].owner, nullptr);
        QVERIFY(boxes[1].buttons == MessageBoxButtons::Ok);
    }

    void workerThreadBoxReachesTheHandler() {
        // With no answer given, the recorder replies OK. The box is asked for off the UI thread
        // and is still recorded.
        MessageBoxRecorder recorder;
        int answer = 0;
        std::thread worker(
            [&answer] { answer = ShowMessageBox(nullptr, "x", "y", MessageBoxButtons::Ok); });
        worker.join();
        QCOMPARE(answer, kMessageBoxOk);
        QCOMPARE(recorder.Boxes().size(), size_t(1));
    }

    // The real box: no icon, plain text, the buttons asked for, and Escape means Cancel.
    void realBoxShowsButtonsAndMapsEscape() {
        QStringList buttonTexts;
        AnswerNextBox([&buttonTexts](QMessageBox* box) {
            QCOMPARE(box->icon(), QMessageBox::NoIcon);
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QCOMPARE(box->windowTitle(), QString("Installation Wizard"));
            for (QAbstractButton* button : box->buttons()) buttonTexts << button->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        // The text contains markup, but the box must show it as plain text.
        QCOMPARE(ShowMessageBox(nullptr, "<b>not bold</b>", "Installation Wizard",
                                MessageBoxButtons::OkCancel),
                 kMessageBoxCancel);
        QCOMPARE(buttonTexts.size(), 2);

        AnswerNextBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        // With only OK offered, Escape still closes the box and the result is OK.
        QCOMPARE(ShowMessageBox(nullptr, "only OK", "c", MessageBoxButtons::Ok), kMessageBoxOk);

        AnswerNextBox([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        QCOMPARE(ShowMessageBox(nullptr, "q", "c", MessageBoxButtons::OkCancel), kMessageBoxOk);
    }

    // A box without an owner stands centred over the program's open window.
    void aBoxWithoutOwnerIsCentredOverTheOpenWindow() {
        QDialog wizard;
        wizard.setGeometry(200, 150, 700, 450);
        QPoint boxCentre, wizardCentre;
        // The box is opened from inside wizard.exec(), so the wizard is the open window it centres
        // over. accept then ends exec.
        QTimer::singleShot(0, [&] {
            AnswerNextBox([&](QMessageBox* box) {
                boxCentre = box->frameGeometry().center();
                wizardCentre = wizard.frameGeometry().center();
                box->button(QMessageBox::Ok)->click();
            });
            ShowMessageBox(nullptr, "centred?", "c", MessageBoxButtons::Ok);
            wizard.accept();
        });
        wizard.exec();
        // Up to 4 pixels of difference between the two centres is tolerated.
        QVERIFY((boxCentre - wizardCentre).manhattanLength() <= 4);
    }
};

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
