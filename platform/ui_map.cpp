/*
 * Builds a tab-separated picture of what is on screen and writes it to the file named in
 * ORVANE_UI_MAP, but only when it differs from the last one written. The picture covers the wizard
 * window, the current page's controls with their list rows, and every open message box. A single
 * UiMapWriter, owned by the application object, keeps the current page and the last body.
 * UiMapPageShown and BoxWatch queue writes on a zero-delay timer, and a 100 ms poll catches every
 * other change. QSaveFile makes a reader see either the old map or the complete new one.
 */
#include "platform/ui_map.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "platform/dialog_builder.h"
#include "platform/window_text.h"

namespace {

constexpr int kPollMs = 100;
constexpr int kMaxRows = 500;

// Read once: the map costs nothing but this look-up when the variable is unset.
const QString& MapFile() {
    // A local static is initialised only once, even with several threads. An empty value and an
    // unset variable both leave the map off, since Instance tests isEmpty.
    static const QString file = qEnvironmentVariable("ORVANE_UI_MAP");
    return file;
}

// Backslashes are doubled first. Done after the others, this step would also double the backslash
// just written for a tab, turning it into \\t, which reads back as a backslash followed by t.
QString Escaped(QString text) {
    text.replace('\\', "\\\\");
    text.replace('\t', "\\t");
    text.replace('\n', "\\n");
    text.replace('\r', "\\r");
    return text;
}

// Escaping each field before joining keeps a tab inside a text from splitting the record. For
// example, {"map", "3", "page"} gives map, 3 and page joined by tabs, then a newline.
QString Line(const QStringList& fields) {
    QStringList escaped;
    for (const QString& field : fields) escaped << Escaped(field);
    return escaped.join('\t') + '\n';
}

QString Number(qint64 n) {
    return QString::number(n);
}

// `rect` of `window`'s own coordinates in root-window pixels: X, Y, W, H.
QStringList ScreenRect(const QWidget* window, const QRect& rect) {
    if (rect.isEmpty()) return {"0", "0", "0", "0"};
    // mapToGlobal gives logical pixels; multiplying by the device pixel ratio and rounding gives
    // device pixels. An origin of (100, 50) and a size of 80×20 at ratio 1.5 become 150 75 120 30.
    const qreal ratio = window->devicePixelRatioF();
    const QPoint origin = window->mapToGlobal(rect.topLeft());
    return {Number(qRound(origin.x() * ratio)), Number(qRound(origin.y() * ratio)),
            Number(qRound(rect.width() * ratio)), Number(qRound(rect.height() * ratio))};
}

// The part of `widget` that its ancestors leave visible, in its window's coordinates.
QRect RectInWindow(const QWidget* widget) {
    const QWidget* window = widget->window();
    QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // Each ancestor below the window cuts the rectangle to its own area. An edit 200 wide at x
    // 300, inside a group box that ends at x 400, keeps a width of 100.
    for (const QWidget* p = widget->parentWidget(); p && p != window; p = p->parentWidget())
        rect &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return rect & window->rect();
}

bool IsPassword(const QWidget* widget) {
    const auto* edit = qobject_cast<const QLineEdit*>(widget);
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) edit = combo->lineEdit();
    return edit && edit->echoMode() != QLineEdit::Normal;
}

// Subclasses are tested before their bases. Radio buttons and check boxes are both
// QAbstractButton, so that test must come after them, and a checkable push button also reports
// check.
QString Kind(const QWidget* w) {
    if (qobject_cast<const QLineEdit*>(w)) return IsPassword(w) ? "password" : "edit";
    if (qobject_cast<const QRadioButton*>(w)) return "radio";
    if (qobject_cast<const QCheckBox*>(w)) return "check";
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->isCheckable() ? "check" : "button";
    if (qobject_cast<const QComboBox*>(w)) return "combo";
    if (qobject_cast<const QAbstractItemView*>(w)) return "list";
    if (qobject_cast<const QProgressBar*>(w)) return "progress";
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->text().isEmpty() && !label->pixmap().isNull() ? "bitmap" : "static";
    return "other";
}

QString Text(const QWidget* w) {
    if (IsPassword(w)) return {};
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->currentText();
    if (qobject_cast<const QAbstractItemView*>(w)) return {};  // its rows carry the texts
    return WindowText(w);
}

QString Checked(const QWidget* w) {
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button || !button->isCheckable()) return "-";
    return button->isChecked() ? "1" : "0";
}

// Whether a click on the centre of `rect` (window coordinates) reaches `w`: nothing that takes
// mouse input lies above it there.
bool ReachedByClick(const QWidget* window, const QWidget* w, const QRect& rect) {
    // childAt gives the deepest widget under the centre. A hit on a child of w, such as a combo
    // box's line edit, still counts as reaching w.
    if (rect.isEmpty()) return false;
    const QWidget* at = window->childAt(rect.center());
    return at && (at == w || w->isAncestorOf(at));
}

void AppendRows(QString& out, const QWidget* window, const QAbstractItemView* view, int id) {
    const QAbstractItemModel* model = view->model();
    if (!model) return;
    const QWidget* viewport = view->viewport();
    // visualRect is in viewport coordinates. So each row's union of cells is moved by the
    // viewport's offset in the window, then cut to the viewport's visible part.
    const QPoint offset = viewport->mapTo(window, QPoint(0, 0));
    const QRect visible = RectInWindow(viewport);
    // Rows past kMaxRows are not listed at all, so a 600-row list gives rows 0 to 499.
    const int rows = std::min(model->rowCount(), kMaxRows);
    for (int row = 0; row < rows; ++row) {
        QRect cells;
        QStringList texts;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            cells |= view->visualRect(index);
            texts << model->data(index, Qt::DisplayRole).toString();
        }
        const bool selected =
            view->selectionModel() && view->selectionModel()->isRowSelected(row, QModelIndex());
        out += Line(QStringList{"row", Number(id), Number(row)} +
                    ScreenRect(window, cells.translated(offset) & visible) +
                    QStringList{selected ? "1" : "0"} + texts);
    }
}

void AppendControls(QString& out, const QWidget* window, const QWidget* page) {
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        const int id = ControlId(w);
        // findChildren searches the whole tree. It drops widgets without an id (ControlId 0),
        // hidden ones, and those belonging to another top-level window.
        if (id == 0 || !w->isVisible() || w->window() != window) continue;
        const QRect rect = RectInWindow(w);
        // OWNER separates clashing ids: 1002 is a frame button and also an edit on two page
        // templates.
        const QString owner = page && page->isAncestorOf(w) ? "page" : "frame";
        out +=
            Line(QStringList{"control", owner, Number(id), w->metaObject()->className(), Kind(w)} +
                 ScreenRect(window, rect) +
                 QStringList{w->isEnabled() ? "1" : "0", Checked(w), w->hasFocus() ? "1" : "0",
                             ReachedByClick(window, w, rect) ? "1" : "0", Text(w)});
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w))
            AppendRows(out, window, view, id);
    }
}

QString ButtonName(const QMessageBox* box, QAbstractButton* button) {
    // OK and Cancel get fixed names whatever their translated caption. Other buttons give their
    // text with every & removed, so "&Yes" is written as Yes.
    switch (box->standardButton(button)) {
        case QMessageBox::Ok:
            return "OK";
        case QMessageBox::Cancel:
            return "Cancel";
        default:
            return button->text().remove('&');
    }
}

void AppendBox(QString& out, const QMessageBox* box) {
    out += Line(QStringList{"box", Number(static_cast<qint64>(box->winId()))} +
                ScreenRect(box, box->rect()) + QStringList{box->windowTitle(), box->text()});
    for (QAbstractButton* button : box->buttons()) {
        if (!button->isVisible()) continue;
        out += Line(QStringList{"boxbutton", ButtonName(box, button)} +
                    ScreenRect(box, RectInWindow(button)) +
                    QStringList{button->isEnabled() ? "1" : "0"});
    }
}

class UiMapWriter : public QObject {
public:
    // The writer of the process, made on first use; null when the map is off.
    static UiMapWriter* Instance() {
        // Without a map file or an application object there is no writer. The static QPointer
        // clears itself when the application, the writer's parent, deletes the writer.
        if (MapFile().isEmpty() || !QCoreApplication::instance()) return nullptr;
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        static QPointer<UiMapWriter> writer;
        if (!writer) writer = new UiMapWriter(QCoreApplication::instance());
        return writer;
    }

    void SetPage(QWidget* page, int index) {
        m_page = page;
        m_nPage = index;
    }

    // Writes the map if it differs from the last one written.
    void WriteIfChanged(const QString& reason) {
        const QString body = Snapshot();
        // The header line is outside the comparison, so SEQ moves only when the content changes.
        // An empty snapshot at the start equals the empty m_lastBody, so nothing is written until
        // something is shown.
        if (body == m_lastBody) return;
        QSaveFile file(MapFile());
        if (!file.open(QIODevice::WriteOnly)) return;
        // SEQ is counted before the commit, so a failed commit uses up a number and the next map
        // skips it.
        file.write(Line({"map", Number(++m_nSeq), reason}).toUtf8());
        file.write(body.toUtf8());
        file.write("end\n");
        // m_lastBody changes only after a successful commit, so a failed open or commit is retried
        // by the next poll.
        if (file.commit()) m_lastBody = body;
    }

    void WriteSoon(const QString& reason) {
        // The writer is the timer's context object, so a queued write is dropped if the writer is
        // gone by then.
        QTimer::singleShot(0, this, [this, reason] { WriteIfChanged(reason); });
    }

private:
    explicit UiMapWriter(QObject* parent) : QObject(parent) {
        // Texts, rows and enabled states change without a hook (a search filling the list, a
        // check ending on the completion page): a cheap look every so often catches them.
        connect(&m_poll, &QTimer::timeout, this, [this] { WriteIfChanged("change"); });
        m_poll.start(kPollMs);
    }

    QString Snapshot() const {
        QString out;
        // Without a page, or while its window is hidden, only message boxes are listed.
        if (QWidget* window = m_page ? m_page->window() : nullptr; window && window->isVisible()) {
            out += Line(QStringList{"window", Number(static_cast<qint64>(window->winId()))} +
                        ScreenRect(window, window->rect()) + QStringList{window->windowTitle()});
            if (m_page->isVisible())
                out += Line({"page", Number(m_nPage), m_page->metaObject()->className()});
            AppendControls(out, window, m_page->isVisible() ? m_page.data() : nullptr);
        }
        for (const QWidget* top : QApplication::topLevelWidgets()) {
            const auto* box = qobject_cast<const QMessageBox*>(top);
            if (box && box->isVisible()) AppendBox(out, box);
        }
        return out;
    }

    QPointer<QWidget> m_page;
    int m_nPage = -1;
    qint64 m_nSeq = 0;
    QString m_lastBody;
    QTimer m_poll;
};

// Writes the map once the box is on screen (the show event comes before the window is mapped)
// and once it has gone.
class BoxWatch : public QObject {
public:
    // Parented to the box, the filter is deleted with it. m_writer is a QPointer because the
    // writer may be deleted first.
    BoxWatch(QObject* box, UiMapWriter* writer) : QObject(box), m_writer(writer) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!m_writer) return false;
        if (event->type() == QEvent::Show) m_writer->WriteSoon("box-shown");
        if (event->type() == QEvent::Hide) m_writer->WriteSoon("box-closed");
        return false;
    }

private:
    QPointer<UiMapWriter> m_writer;
};

}  // namespace

void UiMapPageShown(QWidget* page, int index) {
    UiMapWriter* writer = UiMapWriter::Instance();
    if (!writer) return;
    // The page is set before the queued write runs, so several pages shown in one event produce a
    // map of the last one only.
    writer->SetPage(page, index);
    writer->WriteSoon("page");
}

void UiMapWatchBox(QMessageBox* box) {
    UiMapWriter* writer = UiMapWriter::Instance();
    if (!writer) return;
    box->installEventFilter(new BoxWatch(box, writer));
}
