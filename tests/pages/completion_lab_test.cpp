// The completion page against a real camera in a lab of network namespaces: a camera whose
// web port answers gets its link; an address where nothing answers gets the failure text.

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

#include "controls/HyperLink.h"
#include "net/icmp_echo.h"
#include "net/system_sources.h"
#include "pages/CompleteInstall.h"
#include "platform/dialog_builder.h"
#include "test_frame.h"
#include "tests/lab/lab_env.h"

namespace {

// In the PC's subnet of the lab, where no host lives.
constexpr const char* kSilentAddress = "10.77.3.3";

CCompleteInstall::ConnectTest RealConnectTest() {
    return [](const std::string& address, std::uint16_t port) {
        return GetIcmpEcho().TryConnect(address.c_str(), port);
    };
}

}  // namespace

class CompletionLabTest : public QObject {
    Q_OBJECT

private:
    std::optional<labtest::LabInfo> m_lab;
    // The user-interface thread, and every worker it starts, sit in the lab's PC namespace.
    std::unique_ptr<labtest::NetnsScope> m_inLab;

private slots:
    void initTestCase() {
        m_lab = labtest::CurrentLab();
        if (!m_lab || m_lab->cameras.empty()) QSKIP("no lab (run through run_in_lab.sh)");
        m_inLab = std::make_unique<labtest::NetnsScope>(m_lab->pcNetns);
        QVERIFY(m_inLab->ok());
    }

    void reachableCameraGetsItsLink() {
        const labtest::LabCamera& camera = m_lab->cameras.front();
        TestFrame frame;
        auto* page = new CCompleteInstall(&frame, RealConnectTest());
        frame.show();
        page->show();
        ApplyOutcome outcome;
        outcome.kind = ApplyOutcome::kDone;
        outcome.address = camera.ip;
        outcome.port = camera.port;
        page->SetResult(outcome);
        auto* link = qobject_cast<CHyperLink*>(ControlById(page, 1010));
        QTRY_VERIFY_WITH_TIMEOUT(!link->isHidden(), 4000);
        const QString expected =
            camera.port == 80 ? QString("http://%1").arg(camera.ip.c_str())
                              : QString("http://%1:%2").arg(camera.ip.c_str()).arg(camera.port);
        QCOMPARE(link->text(), expected);
    }

    void silentAddressGetsTheFailureText() {
        TestFrame frame;
        auto* page = new CCompleteInstall(&frame, RealConnectTest());
        frame.show();
        page->show();
        QElapsedTimer clock;
        clock.start();
        ApplyOutcome outcome;
        outcome.kind = ApplyOutcome::kDone;
        outcome.address = kSilentAddress;
        outcome.port = 80;
        page->SetResult(outcome);
        auto* link = qobject_cast<CHyperLink*>(ControlById(page, 1010));
        QTRY_VERIFY_WITH_TIMEOUT(!link->isHidden(), 12000);
        QVERIFY(clock.elapsed() >= 5000);  // tried until 5 seconds had passed
        QCOMPARE(link->text(), QString("失败"));
    }
};

QTEST_MAIN(CompletionLabTest)
#include "completion_lab_test.moc"
