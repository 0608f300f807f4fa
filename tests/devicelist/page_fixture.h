#pragma once
// A frame with a Next button, fake adapters and the device list page inside it, for the page's
// widget tests and its benchmark.

#include <QPushButton>

#include <memory>
#include <vector>

#include "app/wizard_frame.h"
#include "controls/MyListCtrl.h"
#include "discovery/DlgSearchIP.h"
#include "discovery/network_sources.h"
#include "platform/dialog_builder.h"

class PageTestFrame : public CWizardFrame {
public:
    PageTestFrame() {
        resize(774, 453);
        m_next = new QPushButton("Next", this);
        SetControlId(m_next, 1001);
    }
    void ShowWifiPage(bool) override {}
    void ForwardApplyResult(int) override {}
    int GetDisplayScalePercent() const override { return 100; }
    bool NextEnabled() const { return m_next->isEnabled(); }
    VeskorHandle Channel(int slot) const { return GetChannel(slot); }

private:
    QPushButton* m_next;
};

class FakeAdapters : public AdapterSource {
public:
    std::optional<std::vector<AdapterInfo>> ReadAdapters() const override { return adapters; }
    std::vector<AdapterInfo> adapters;
};

inline CMyListCtrl* DeviceList(CDlgSearchIP* page) {
    return qobject_cast<CMyListCtrl*>(ControlById(page, 1004));
}
