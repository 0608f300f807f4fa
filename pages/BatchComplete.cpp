/*
 * Fills a report list with one row per batch camera and marks each row green or red by whether
 * that camera took its settings. One worker thread then tries the new address of each successful
 * camera in row order. Each result is posted back to the page as a WM_WEB_CHECKED event, which
 * updates the Web page column and enables the open button once a row has answered. StopChecks
 * joins the worker before the rows are replaced and when the page is destroyed, because the worker
 * calls m_tryConnect and posts to the page.
 */
#include "pages/BatchComplete.h"

#include <algorithm>

#include "base/settings.h"
#include "controls/MyListCtrl.h"
#include "controls/MyStatic.h"
#include "controls/XPGroupBox.h"
#include "controls/xSkinButton.h"
#include "pages/page_address.h"
#include "platform/desktop.h"
#include "platform/dialog_builder.h"
#include "platform/messages.h"
#include "platform/window_text.h"

namespace {

constexpr int kTemplateId = 137;
constexpr int kGroupBox = 1130;
constexpr int kHeadline = 1131;
constexpr int kList = 1132;
constexpr int kOpenButton = 1133;
constexpr int kNote = 1134;

constexpr LayoutEntry kLayout[] = {
    {kGroupBox, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {kHeadline, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
    {kList, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {kOpenButton, LAYOUT_LEFT | LAYOUT_BOTTOM},
    {kNote, LAYOUT_LEFT | LAYOUT_RIGHT | LAYOUT_BOTTOM},
};

// Column indices, in the order the columns are set up in the constructor.
enum Column { kCameraColumn, kIdColumn, kAddressColumn, kOutcomeColumn, kWebColumn };

QString Translated(const char* english) {
    return QString::fromStdString(LookupText(english));
}

}  // namespace

CBatchComplete::CBatchComplete(QWidget* parent, ConnectTest tryConnect)
    : CWizardPage(parent, kTemplateId, kLayout, ListControls), m_tryConnect(std::move(tryConnect)) {
    UseTiledBackground();
    StyleGroupBox(qobject_cast<CXPGroupBox*>(ControlById(this, kGroupBox)));
    m_list = qobject_cast<CMyListCtrl*>(ControlById(this, kList));
    constexpr ListColumn kColumns[] = {{TextKey("Camera"), 95},
                                       {TextKey("Camera ID"), 75},
                                       {TextKey("Address"), 110},
                                       {TextKey("Outcome"), 260},
                                       {TextKey("Web page"), 150}};
    SetupReportList(m_list, kColumns);
    // A double click and the button both go through OpenWebPage, which refuses rows that did not
    // answer.
    connect(m_list, &CMyListCtrl::ItemDoubleClicked, this, &CBatchComplete::OpenWebPage);
    m_openButton = qobject_cast<CxSkinButton*>(ControlById(this, kOpenButton));
    m_openButton->ApplySkinInPlace(138);
    connect(m_openButton, &QAbstractButton::clicked, this,
            [this] { OpenWebPage(m_list->GetSelectionMark()); });
    hide();
}

CBatchComplete::~CBatchComplete() {
    OnDestroy();
}

void CBatchComplete::OnDestroy() {
    StopChecks();
    CWizardPage::OnDestroy();
}

void CBatchComplete::StopChecks() {
    // The worker checks m_stop between cameras, so join waits at most for the attempt in progress.
    // m_stop is then cleared so that the next SetOutcomes can start a new worker.
    m_stop = true;
    if (m_checks.joinable()) m_checks.join();
    m_stop = false;
}

void CBatchComplete::SetOutcomes(std::vector<BatchCameraOutcome> outcomes) {
    StopChecks();
    m_outcomes = std::move(outcomes);
    m_answers.assign(m_outcomes.size(), false);
    m_list->DeleteAllItems();
    std::size_t done = 0;
    for (std::size_t i = 0; i < m_outcomes.size(); ++i) {
        const BatchCameraOutcome& outcome = m_outcomes[i];
        const int row =
            m_list->InsertItem(static_cast<int>(i), QString::fromStdString(outcome.name));
        m_list->SetItemText(row, kIdColumn, QString::fromStdString(outcome.id));
        m_list->SetItemText(row, kAddressColumn, QString::fromStdString(outcome.address));
        m_list->SetItemText(row, kOutcomeColumn, QString::fromStdString(outcome.outcome));
        // Rows of cameras that took their settings show Checking... until the worker reports; the
        // other rows stay blank and are never tried.
        m_list->SetItemText(row, kWebColumn, outcome.done ? Translated("Checking...") : QString());
        m_list->SetItemMark(row, outcome.done ? QColor(60, 180, 75) : QColor(230, 60, 60),
                            QString::fromStdString(outcome.outcome));
        done += outcome.done ? 1 : 0;
    }
    SetWindowText(
        ControlById(this, kHeadline),
        Translated("%1 of %2 cameras have their new settings.").arg(done).arg(m_outcomes.size()));
    m_openButton->setEnabled(false);
    // Each camera that took its settings is tried at its new address, one after the other.
    std::vector<std::pair<std::string, int>> targets;
    for (const BatchCameraOutcome& outcome : m_outcomes)
        targets.emplace_back(outcome.done ? outcome.address : std::string(), outcome.port);
    // targets is copied into the thread, so the worker never reads m_outcomes, which the page
    // thread owns.
    m_checks = std::thread([this, targets] {
        for (std::size_t i = 0; i < targets.size() && !m_stop; ++i) {
            if (targets[i].first.empty()) continue;
            // A port outside 1-65535 counts as not answering instead of being cut to 16 bits.
            const bool answers =
                targets[i].second > 0 && targets[i].second <= 65535 &&
                m_tryConnect(targets[i].first, static_cast<std::uint16_t>(targets[i].second));
            // The result is posted rather than applied here, because the list belongs to the
            // page's thread; the row index travels as wParam.
            PostPrivateMessage(this, WM_WEB_CHECKED, i, answers ? 1 : 0);
        }
    });
}

bool CBatchComplete::event(QEvent* e) {
    if (e->type() == WM_WEB_CHECKED) {
        const auto& message = static_cast<PrivateMessageEvent&>(*e);
        OnChecked(message.wParam(), message.lParam() != 0);
        return true;
    }
    return CWizardPage::event(e);
}

void CBatchComplete::OnChecked(std::size_t row, bool answers) {
    if (row >= m_outcomes.size()) return;
    m_answers[row] = answers;
    const BatchCameraOutcome& outcome = m_outcomes[row];
    m_list->SetItemText(static_cast<int>(row), kWebColumn,
                        answers ? QString::fromStdString(PageAddress(outcome.address, outcome.port))
                                : Translated("does not answer"));
    // The button is enabled while at least one row has answered.
    m_openButton->setEnabled(std::find(m_answers.begin(), m_answers.end(), true) !=
                             m_answers.end());
}

void CBatchComplete::OpenWebPage(int row) {
    // Only a row whose web page answered opens; negative or too large indices are ignored.
    if (row < 0 || static_cast<std::size_t>(row) >= m_outcomes.size() || !m_answers[row]) return;
    OpenUrl(PageAddress(m_outcomes[row].address, m_outcomes[row].port));
}
