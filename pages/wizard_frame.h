#pragma once
// What the pages of the wizard need of its frame, and what the frame needs of its pages.
//
// The frame (COrvaneDlg) derives from CWizardFrame; a page finds it with FindWizardFrame(this)
// (its nearest ancestor that is a frame). Page tests can derive a small frame of their own from
// CWizardFrame. The frame builds its five pages through a WizardPageFactory, in index order, each
// inside the frame, and reaches the page-specific operations through the interfaces below (a page
// class derives from QDialog and from the interface of its index).

#include <QDialog>

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "onvif/onvif_message.h"
#include "veskor.h"

enum WizardPageIndex {
    kWelcomePage = 0,
    kDeviceListPage = 1,
    kSettingsPage = 2,
    kCompletionPage = 3,
    kWifiPage = 4,
    kBatchPage = 5,            // new settings for several cameras in one pass
    kBatchCompletionPage = 6,  // every camera of the pass with its outcome
    kWizardPageCount = 7,
};

// Every page may have destroy handling: the frame runs it for all pages in index order at its
// end, before it closes the channels and frees the pages. Stop and wait for workers here.
// The interfaces below derive from it virtually, so a page's own base class may implement it.
class IWizardPage {
public:
    virtual ~IWizardPage() = default;
    virtual void OnDestroy() {}
};

// A device chosen on the device list page.
struct ChosenDevice {
    // Our camera's latest record; for an ONVIF device alone its address, web port and name, as
    // the frame's m_device holds them.
    DeviceRecord record{};
    OnvifDevice onvif{};              // the ONVIF device alone; empty endpoint for our cameras
    std::vector<std::string> macs{};  // the MAC addresses seen answering to the camera's id
};

// Device list page (index 1): the channels its search opened; the frame reads them.
class IDeviceListPage : public virtual IWizardPage {
public:
    std::atomic<VeskorHandle> m_hBroadcastChannel{nullptr};
    std::atomic<VeskorHandle> m_hMulticastChannel{nullptr};
    // Asked when Next would leave for the network settings page: false keeps the user here,
    // after the page has said why (a device whose settings this wizard cannot change).
    virtual bool MayGoToSettings() { return true; }
    // The devices chosen, in row order: one for the road of a single camera, several (Ctrl- and
    // Shift-click, Shift+arrows, Ctrl+A) for a batch.
    virtual std::vector<ChosenDevice> ChosenDevices() { return {}; }
    // The address of every listed device, ours and ONVIF devices alike: a batch plan gives none
    // of them to another camera.
    virtual std::vector<std::string> ListedAddresses() { return {}; }
};

// Network settings page (index 2): the frame fills the channels before it calls ApplySettings.
class ISettingsPage : public virtual IWizardPage {
public:
    VeskorHandle m_hBroadcastChannel = nullptr;
    VeskorHandle m_hMulticastChannel = nullptr;
    // Non-zero when the new settings were sent and the wizard may go on; 0 keeps the user here.
    virtual int ApplySettings() = 0;
};

// Where an apply of new settings stands, as the settings page hands it to the completion page.
struct ApplyOutcome {
    enum Kind {
        kWaiting,   // sent; the camera's reply is awaited for `waitSeconds`
        kDone,      // the camera confirmed: check that it answers at address:port
        kRefused,   // wrong user or password
        kRejected,  // the camera could not take a value: `reason` says which
        kNoReply,   // no reply in time: nothing is known to have changed
    };
    Kind kind = kWaiting;
    std::string address{};  // the camera's address after the change (the address sent)
    int port = 0;           // its web port after the change (the port sent)
    std::string reason{};   // translated: the camera's status and the settings not taken
    int waitSeconds = 0;
};

// Completion page (index 3). SetResult may be called on any thread.
class ICompletionPage : public virtual IWizardPage {
public:
    virtual void SetResult(ApplyOutcome outcome) = 0;
};

// WiFi page (index 4).
class IWifiPage : public virtual IWizardPage {
public:
    virtual void ClearNetworkList() = 0;
};

// One camera's outcome at the end of a batch pass, as the batch completion page lists it.
struct BatchCameraOutcome {
    std::string name{}, id{};
    std::string address{};  // its planned address when done, else where it was last seen
    int port = 0;           // its web port there
    bool done = false;      // it shows its planned settings: its web page is worth a link
    std::string outcome{};  // translated: the row's state and its detail
};

// Batch page (index 5): new settings for the devices chosen on the device list page. The frame
// fills the channels before it calls StartPass.
class IBatchPage : public virtual IWizardPage {
public:
    VeskorHandle m_hBroadcastChannel = nullptr;
    VeskorHandle m_hMulticastChannel = nullptr;
    // The devices to change, in the list's order, and every address the list shows (none of
    // which a plan gives away). Called each time the page is entered from the device list.
    virtual void SetChosen(std::vector<ChosenDevice> chosen,
                           std::vector<std::string> listedAddresses) = 0;
    // Checks the entries, asks for confirmation and starts the pass: true when it started (the
    // page tells the frame its end through BatchPassEnded); false keeps the user here.
    virtual bool StartPass() = 0;
};

// Batch completion page (index 6).
class IBatchCompletionPage : public virtual IWizardPage {
public:
    virtual void SetOutcomes(std::vector<BatchCameraOutcome> outcomes) = 0;
};

class CWizardFrame : public QDialog {
public:
    using QDialog::QDialog;

    // Slot 1 holds the broadcast channel, slot 0 the multicast channel; other slots are
    // ignored. Called on the search thread right after the channels are opened.
    void SetChannel(VeskorHandle handle, int slot) {
        if (slot == 0 || slot == 1) m_hChannel[slot].store(handle);
    }
    VeskorHandle GetChannel(int slot) const {
        return (slot == 0 || slot == 1) ? m_hChannel[slot].load() : nullptr;
    }

    // true: the WiFi page takes the place of the network settings page and the frame's
    // buttons hide; false: the reverse. The navigation state is not touched.
    virtual void ShowWifiPage(bool show) = 0;
    // Hands where a settings change stands to the completion page.
    virtual void ForwardApplyResult(const ApplyOutcome& outcome) = 0;
    // A batch pass has ended (run through, or stopped): the batch completion page lists it.
    // On the user-interface thread.
    virtual void BatchPassEnded(std::vector<BatchCameraOutcome> /*outcomes*/) {}
    // 100, or on a screen wider than 1920 pixels the horizontal dots per inch / 96 * 100.
    virtual int GetDisplayScalePercent() const = 0;
    // Enables or disables the Next button; the device list page keeps it disabled until the
    // user chooses a camera.
    virtual void EnableNext(bool enable) = 0;

    DeviceRecord m_device{};  // the camera chosen on the device list page
    // The ONVIF device chosen, when the row is an ONVIF device that does not answer our search
    // (m_device then holds its address, web port and name); empty endpoint otherwise.
    OnvifDevice m_onvifDevice{};
    // m_device as it was when the settings page last sent it new settings: where to look for a
    // camera that does not answer at its new address. Empty id until then.
    DeviceRecord m_devicePrevious{};
    // The MAC addresses seen answering to m_device's id; more than one: devices share the id
    // and a command to it reaches them all.
    std::vector<std::string> m_deviceMacs;
    std::string m_strTargetAddress;  // the four fields the WiFi page reads
    std::string m_strTargetPort;
    std::string m_strTargetUser;
    std::string m_strTargetPassword;

protected:
    std::array<std::atomic<VeskorHandle>, 2> m_hChannel{};
};

// The frame of a page: its nearest ancestor that is a wizard frame, or null.
inline CWizardFrame* FindWizardFrame(const QWidget* page) {
    for (QWidget* w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CWizardFrame*>(w)) return frame;
    return nullptr;
}

// Where a page places itself when it is created: its parent's client area less 40 pixels at
// the bottom. The frame moves it onto its page rectangle whenever it shows it.
inline QRect InitialPageRect(const QWidget* page) {
    const QWidget* parent = page->parentWidget();
    return (parent ? parent->rect() : page->rect()).adjusted(0, 0, 0, -40);
}

// Builds the page of one index, created hidden. `parent` is the frame's client area, a child of
// the frame below its painted caption; the page finds the frame with FindWizardFrame. The page
// object must derive from the interface of its index (IDeviceListPage for 1, ...).
using WizardPageFactory = std::function<QDialog*(int index, QWidget* parent)>;
