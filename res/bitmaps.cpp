#include "res/bitmaps.h"

#include <QFile>
#include <QString>
#include <array>

// The resources live in a static library, so nothing references their registration and the
// linker would drop it: register them explicitly on first use. Q_INIT_RESOURCE declares its
// function in the enclosing namespace, so this must stay at global scope.
static void EnsureResourcesRegistered() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)registered;
}

QPixmap LoadBitmap(int id) {
    EnsureResourcesRegistered();
    const QString path = QStringLiteral(":/bitmaps/%1.png").arg(id);
    if (id <= 0 || !QFile::exists(path)) return QPixmap();
    return QPixmap(path);
}

QIcon LoadAppIcon() {
    EnsureResourcesRegistered();
    static constexpr std::array kSizes = {16, 24, 32, 48, 64, 128, 256};
    QIcon icon;
    for (int size : kSizes) {
        icon.addFile(QStringLiteral(":/icons/128-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
