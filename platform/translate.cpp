/*
 * Rewrites a dialog's title and the shown text of each direct widget child with what LookupText
 * returns for it. TextProperty finds which property to rewrite by name through the Qt meta-object,
 * so no control class needs to be known.
 */
#include "platform/translate.h"

#include <QLineEdit>
#include <QMetaProperty>
#include <QWidget>

#include "base/settings.h"

namespace {

QString Translated(const QString& text) {
    return QString::fromStdString(LookupText(text.toStdString()));
}

// The property that holds the text a control shows, if it has a writable one.
QMetaProperty TextProperty(const QObject* control) {
    const QMetaObject* meta = control->metaObject();
    // "text" is tried before "title". A property counts only if it is writable and holds a
    // QString, so a widget offering neither is left as it is.
    for (const char* name : {"text", "title"}) {
        int index = meta->indexOfProperty(name);
        if (index >= 0 && meta->property(index).isWritable() &&
            meta->property(index).metaType().id() == QMetaType::QString)
            return meta->property(index);
    }
    return {};
}

}  // namespace

void TranslateWindowTexts(QWidget* dialog) {
    if (!dialog) return;
    if (!dialog->windowTitle().isEmpty()) dialog->setWindowTitle(Translated(dialog->windowTitle()));
    for (QObject* child : dialog->children()) {
        if (!child->isWidgetType() || qobject_cast<QLineEdit*>(child)) continue;
        QMetaProperty text = TextProperty(child);
        if (text.isValid()) text.write(child, Translated(text.read(child).toString()));
    }
}
