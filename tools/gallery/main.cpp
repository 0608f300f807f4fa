// orvane-gallery OUTDIR: renders every skinned control in its main states, on the wizard's page
// background, to one PNG per control family and a combined gallery.png, for review.

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <climits>
#include <cstdio>
#include <vector>

#include "controls/HyperLink.h"
#include "controls/MyListCtrl.h"
#include "controls/MyStatic.h"
#include "controls/XPGroupBox.h"
#include "controls/xSkinButton.h"
#include "pages/wizard_page.h"
#include "platform/desktop.h"
#include "tools/gallery/gallery_page.h"

namespace {

// One rendered page and the file name, relative to OUTDIR, it is saved under.
struct Section {
    QString file;
    QImage image;
};

// A move event carries NoButton as its triggering button and any other type carries LeftButton,
// while `buttons` is the held-button mask. The position is local to the widget and mapped to
// global coordinates for the event.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Shows the page as the active window, so that focus can be given, and lets it settle.
void Activate(QWidget* page) {
    page->show();
    page->activateWindow();
    QApplication::processEvents();
}

// Pending events are processed first, so layout and the effects of the synthetic mouse events are
// in place before the grab.
QImage Render(QWidget* page) {
    QApplication::processEvents();
    return page->grab().toImage();
}

// The state text becomes the caption under the button; margin is passed on to ApplySkinInPlace
// along with the skin number.
CxSkinButton* SkinnedButton(GalleryPage& page, const QString& caption, QRect geometry,
                            const QString& state, short margin = 0) {
    auto* button = page.Place(new CxSkinButton, geometry, state);
    button->setText(caption);
    button->ApplySkinInPlace(138, margin);
    return button;
}

// The page is activated before its buttons are placed so that setFocus on the last one can take
// effect. Columns start at x = 10 + 125·column, so the five buttons sit at 10, 135, 260, 385 and
// 510, and the last ends at 600 inside the 640-pixel page.
Section Buttons() {
    GalleryPage page("CxSkinButton", QSize(640, 100));
    Activate(&page);
    auto at = [](int column) { return QRect(10 + column * 125, 34, 90, 28); };
    SkinnedButton(page, "Next", at(0), "normal");
    CxSkinButton* hover = SkinnedButton(page, "Next", at(1), "hover");
    // (10, 10) lies inside the 90×28 button, so the move enters it.
    SendMouse(hover, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    CxSkinButton* pressed = SkinnedButton(page, "Next", at(2), "pressed");
    pressed->setFocusPolicy(Qt::NoFocus);  // keeps the focus on the focused one
    SendMouse(pressed, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    // No release follows, so the button is still held down when the page is grabbed.
    SendMouse(pressed, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    SkinnedButton(page, "Back", at(3), "disabled")->setEnabled(false);
    // The only button given focus, with a margin of 3 instead of 0.
    SkinnedButton(page, "Cancel", at(4), "focused, margin 3", 3)->setFocus();
    return {"buttons.png", Render(&page)};
}

CXPGroupBox* DarkGroupBox(GalleryPage& page, const QString& text, QRect geometry,
                          const QString& state) {
    auto* box = page.Place(new CXPGroupBox, geometry, state);
    box->setText(text);
    StyleGroupBox(box);  // the pages' own look, so the gallery shows what the wizard shows
    return box;
}

// No Activate here, since nothing takes focus. Boxes start at 10 + 157·column and are 145 wide, so
// the fourth spans 481 to 626.
Section GroupBoxes() {
    GalleryPage page("CXPGroupBox", QSize(640, 140));
    auto at = [](int column) { return QRect(10 + column * 157, 34, 145, 70); };
    DarkGroupBox(page, "Camera", at(0), "titled");
    DarkGroupBox(page, "", at(1), "untitled");
    DarkGroupBox(page, "Camera", at(2), "title centred")->SetTitleAlign(CXPGroupBox::kAlignCentre);
    // SetBackColors returns a reference, so the band style is chained with '.'.
    DarkGroupBox(page, "Camera", at(3), "banded")
        ->SetBackColors(QColor(41, 41, 41), QColor(55, 55, 55))
        .SetBandStyle(true);
    return {"group_boxes.png", Render(&page)};
}

Section StaticTexts() {
    GalleryPage page("CMyStatic", QSize(640, 100));
    // A sentence longer than the 300-pixel box, so the caption's word wrapping shows.
    page.Place(new CMyStatic, QRect(10, 34, 300, 36), "wrapped at word boundaries")
        ->SetText("Please select the device list, and then click Next to modify the device");
    auto* right = page.Place(new CMyStatic, QRect(330, 34, 300, 36), "right-aligned template");
    right->setAlignment(Qt::AlignRight);
    right->SetText("Network Card");
    return {"static_texts.png", Render(&page)};
}

CHyperLink* Link(GalleryPage& page, QRect geometry, const QString& state) {
    // Text and alignment first, as the dialog layer gives them: the link fits itself to them
    // when it is first shown.
    auto* link = new CHyperLink;
    link->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    link->setText("http://192.168.1.88:80");
    return page.Place(link, geometry, state);
}

// Activated for the third link's setFocus. Links start at 10 + 210·column and are 200 wide, ending
// at 630.
Section Links() {
    GalleryPage page("CHyperLink", QSize(640, 90));
    Activate(&page);
    auto at = [](int column) { return QRect(10 + column * 210, 34, 200, 20); };
    Link(page, at(0), "before opening");
    Link(page, at(1), "after opening")->SetVisited(true);
    Link(page, at(2), "focused or pressed")->setFocus();
    return {"links.png", Render(&page)};
}

// Activated before placing, as for the buttons, so the list's selection is drawn as on an active
// window.
Section List() {
    GalleryPage page("CMyListCtrl and CSkinHeaderCtrl", QSize(640, 250));
    Activate(&page);
    auto* list =
        page.Place(new CMyListCtrl, QRect(10, 34, 620, 180), "rows, a selected row, a long title");
    list->SetExtendedStyle(CMyListCtrl::kGridLines | CMyListCtrl::kFullRowSelect);
    list->SetBkColor(QColor(69, 69, 69));
    list->SetTextBkColor(QColor(69, 69, 69));
    list->SetTextColor(QColor(255, 255, 255));
    // The widths sum to 598, inside the 620-pixel list. The 100-pixel "Firmware version of the
    // camera" column is the long title named in the caption.
    const std::vector<std::pair<QString, int>> columns = {
        {"NO", 27},           {"IP Address", 110}, {"Name", 72},
        {"MAC Address", 130}, {"UID", 110},        {"Firmware version of the camera", 100},
        {"port", 49}};
    for (const auto& [title, width] : columns)
        list->InsertColumn(INT_MAX, title, Qt::AlignHCenter, width);
    for (int i = 0; i < 5; ++i) {
        const int row = list->InsertItem(i, QString::number(i + 1));
        const QStringList cells = {QString("192.168.1.%1").arg(80 + i),
                                   QString("Camera %1").arg(i + 1),
                                   QString("00:1A:2B:3C:4D:%1").arg(10 + i),
                                   QString("VSK-00%1-AB").arg(i),
                                   "V1.0.2",
                                   "80"};
        for (int column = 1; column <= cells.size(); ++column)
            list->SetItemText(row, column, cells[column - 1]);
    }
    // Index 1, the second row, is the selected row that the caption names.
    list->SetSelectionMark(1);
    return {"list.png", Render(&page)};
}

// All sections one under the other.
QImage Combined(const std::vector<Section>& sections) {
    // Height is the sum of the sections and width the widest one. Pages of 100, 140, 100, 90 and
    // 250 rows give 680 × 640.
    int height = 0, width = 0;
    for (const Section& section : sections) {
        height += section.image.height();
        width = std::max(width, section.image.width());
    }
    QImage all(width, height, QImage::Format_RGB32);
    // The fill shows only to the right of a section narrower than the widest.
    all.fill(QColor(32, 48, 60));
    QPainter painter(&all);
    int y = 0;
    for (const Section& section : sections) {
        painter.drawImage(0, y, section.image);
        y += section.image.height();
    }
    return all;
}

}  // namespace

// The platform variable must be set before QApplication is constructed, which is when the platform
// is chosen. A value the user already set is kept.
int main(int argc, char** argv) {
    // The gallery renders off screen: it needs no display and opens no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A usage error exits with 2, and failures to create or write files exit with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane-gallery OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates OUTDIR and any missing parents, and succeeds when it already exists.
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "orvane-gallery: cannot create %s\n", argv[1]);
        return 1;
    }
    // A link never starts a browser from here.
    SetOpenUrlHandler([](const std::string&) { return false; });

    // The sections render in this order, and gallery.png stacks them top to bottom in the same
    // order.
    const std::vector<Section> sections = {Buttons(), GroupBoxes(), StaticTexts(), Links(), List()};
    bool saved = true;
    // With &= every file is still attempted after a failed save, and any single failure makes the
    // run exit with 1.
    for (const Section& section : sections) saved &= section.image.save(out.filePath(section.file));
    saved &= Combined(sections).save(out.filePath("gallery.png"));
    if (!saved) {
        std::fprintf(stderr, "orvane-gallery: cannot write to %s\n", argv[1]);
        return 1;
    }
    return 0;
}
