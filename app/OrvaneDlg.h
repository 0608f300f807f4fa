#pragma once
// The wizard frame: the program's only top-level window. It paints its own caption bar and
// borders, holds the five pages and moves through them with Back, Next and Cancel.

#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <atomic>
#include <functional>
#include <string>

#include "base/settings.h"
#include "pages/wizard_frame.h"

class CxSkinButton;
class QToolButton;

// The page that Back shows and the page that Next shows or acts on.
extern int g_nBackPage;
extern int g_nNextPage;

// The wizard's pages as the program has them.
WizardPageFactory StandardWizardPages();

// The "SCALE" factor (at least 1) reduced to the largest one at which a window of `design` size
// fits into `available`, the screen's area less its panels; never below 1.
float FittingScaleFactor(float factor, QSize design, QSize available);

// 100, or on a screen wider than 1920 pixels the dots per inch / 96 (whole) times 100.
int DisplayScalePercent(int screenWidthPixels, int dotsPerInch);

// The fixed measures of the painted frame (a frameless window has no system metrics): those of
// the classic dialog frame at 96 dots per inch.
struct FrameMetrics {
    int dialogFrameHeight = 3;
    int borderHeight = 1;
    int dialogFrameWidth = 3;
    int borderWidth = 1;
    int captionHeight = 23;
};

// What the frame works with; tests replace the pages, the channel closing and the settings.
struct FrameServices {
    WizardPageFactory pages = StandardWizardPages();
    // Closes a search-library channel at the frame's end.
    std::function<void(VeskorHandle)> closeChannel = VeskorDestroy;
    // A value of settings.ini ("SCALE").
    std::function<std::string(std::string key)> readSetting = ReadSetting;
};

class COrvaneDlg : public CWizardFrame {
    Q_OBJECT

public:
    explicit COrvaneDlg(FrameServices services = {});
    ~COrvaneDlg() override;

    void ShowWifiPage(bool show) override;
    void ForwardApplyResult(const ApplyOutcome& outcome) override;
    void BatchPassEnded(std::vector<BatchCameraOutcome> outcomes) override;
    int GetDisplayScalePercent() const override;
    void EnableNext(bool enable) override;

    void OnBack();
    void OnNext();
    // Cancel, Escape and closing the window: the wizard ends, after the user agrees where
    // quitting loses something (see MayQuit).
    void OnCancel();

    QDialog* Page(int index) const { return m_pages[index]; }
    // The area inside the painted caption and borders that holds the pages and the buttons.
    QWidget* ClientArea() const { return m_client; }
    // The close button in the painted caption.
    QToolButton* CloseButton() const { return m_btnClose; }

    // The page rectangle in the client area's coordinates; every page is moved onto it.
    QRect m_rcPage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnInitDialog();
    void PlaceButtons();
    void SkinButtons();
    void ShowPage(int index);
    void HidePage(int index);
    // Enter: the focused push button, else Next when it can be pressed.
    void OnEnter();
    // Asks before the wizard ends in the middle of its road, and always while a change sent to
    // the camera has not been answered; true when the wizard may end.
    bool MayQuit();
    // The tab chain: each page's controls in the order of their places, then Back, Next, Cancel.
    void OrderTabChain();
    // A shown page starts with the focus on its first control that is not a push button (or
    // where the page put it itself), else on Next.
    void FocusPage(int index);
    void CopyChannelsToSettingsPage();
    // Next on the device list page: the settings page for one chosen device, the batch page
    // for several.
    void LeaveDeviceList();
    void OnDestroy();
    QRect CaptionRect() const;

    std::array<QDialog*, kWizardPageCount> m_pages{};
    IDeviceListPage* m_pSearchPage = nullptr;
    ISettingsPage* m_pSettingsPage = nullptr;
    ICompletionPage* m_pCompletionPage = nullptr;
    IWifiPage* m_pWifiPage = nullptr;
    IBatchPage* m_pBatchPage = nullptr;
    IBatchCompletionPage* m_pBatchCompletionPage = nullptr;

    QWidget* m_client = nullptr;  // the client area: the window less caption and borders
    CxSkinButton* m_btnBack = nullptr;
    CxSkinButton* m_btnNext = nullptr;
    CxSkinButton* m_btnCancel = nullptr;
    QToolButton* m_btnClose = nullptr;
    FrameMetrics m_metrics;
    std::string m_strTitle = "Installation Wizard";
    QColor m_crTitle = QColor(255, 255, 255);
    QIcon m_hIcon;
    FrameServices m_services;
    // The page shown now (the WiFi page included).
    int m_nShownPage = kWelcomePage;
    // Between sending new settings and the camera's answer; written on the thread that
    // delivers command replies.
    std::atomic<bool> m_bCommandInFlight{false};
    // From the start of a batch pass until its end.
    bool m_bBatchRunning = false;

    // Dragging the caption where the platform moves no windows itself.
    bool m_bDragging = false;
    QPoint m_dragOffset;
};
