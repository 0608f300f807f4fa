#pragma once
// A frame that keeps whether Next is enabled, fake adapters and the device list page inside it,
// for the page's widget tests and its benchmark.

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>

#include <memory>
#include <vector>

#include "controls/MyListCtrl.h"
#include "discovery/DlgSearchIP.h"
#include "net/network_sources.h"
#include "pages/wizard_frame.h"
#include "platform/dialog_builder.h"

class PageTestFrame : public CWizardFrame {
public:
    PageTestFrame() { resize(774, 453); }
    void ShowWifiPage(bool) override {}
    void ForwardApplyResult(const ApplyOutcome&) override {}
    int GetDisplayScalePercent() const override { return 100; }
    void EnableNext(bool enable) override { m_bNextEnabled = enable; }
    bool NextEnabled() const { return m_bNextEnabled; }
    VeskorHandle Channel(int slot) const { return GetChannel(slot); }

private:
    bool m_bNextEnabled = true;
};

class FakeAdapters : public AdapterSource {
public:
    std::optional<std::vector<AdapterInfo>> ReadAdapters() const override { return adapters; }
    std::vector<AdapterInfo> adapters;
};

inline CMyListCtrl* DeviceList(CDlgSearchIP* page) {
    return qobject_cast<CMyListCtrl*>(ControlById(page, 1004));
}

// The centre of `row`'s address cell, where a user points at the row.
inline QPoint RowCentre(CMyListCtrl* list, int row) {
    return list->visualRect(list->model()->index(row, 1)).center();
}

// The tooltip a user gets when the mouse rests on `row`, as the toolkit shows it.
inline QString ToolTipOver(CMyListCtrl* list, int row) {
    QToolTip::hideText();
    const QPoint at = RowCentre(list, row);
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The colour painted at the left edge of `row`'s first cell: its mark.
inline QColor MarkPixel(CMyListCtrl* list, int row) {
    const QImage image = list->viewport()->grab().toImage();
    return image.pixelColor(1, RowCentre(list, row).y());
}
